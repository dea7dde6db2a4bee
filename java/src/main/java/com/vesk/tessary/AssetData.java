package com.vesk.tessary;

/**
 * A managed machine as the directory server describes it. The native library
 * fills the fields in declaration order from its asset record, so their order
 * and types must not change.
 */
public class AssetData {
  public static final int objectID = 4000;

  private String name;
  private String description;
  private String hostname;
  private int port;
  private int ftport;
  private String key;
  private String sysname;
  private String release;
  private String version;
  private String machine;
  private String distro;
  private String agentVersion;
  private String auth;
  private String archTag;
  private String reserved15;
  private boolean masq;
  private String id;
  private String reserved18;
  private String reserved19;
  private String agentId;
  private boolean reserved21;

  public AssetData() {}

  public String getName() {
    return name;
  }

  public String getDescription() {
    return description;
  }

  public String getHostname() {
    return hostname;
  }

  /** Directory port of the asset's agent. */
  public int getPort() {
    return port;
  }

  /** File-transfer port of the asset's agent. */
  public int getFtport() {
    return ftport;
  }

  /** The agent's public key, PEM text. */
  public String getKey() {
    return key;
  }

  public String getSysname() {
    return sysname;
  }

  public String getRelease() {
    return release;
  }

  public String getVersion() {
    return version;
  }

  public String getMachine() {
    return machine;
  }

  public String getDistro() {
    return distro;
  }

  public String getAgentVersion() {
    return agentVersion;
  }

  public String getAuth() {
    return auth;
  }

  public String getArchTag() {
    return archTag;
  }

  /** Whether the asset is reached through the session's own connection. */
  public boolean isMasq() {
    return masq;
  }

  public String getId() {
    return id;
  }

  public String getAgentId() {
    return agentId;
  }

  @Override
  public String toString() {
    return "AssetData[" + id + ", " + name + ", " + hostname + ":" + port + "]";
  }
}
