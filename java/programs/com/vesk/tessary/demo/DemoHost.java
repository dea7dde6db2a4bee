package com.vesk.tessary.demo;

/**
 * The demo's host program: native code in the same process that drives the
 * library through the calls a host makes (naming the properties file and
 * asking for it to be re-read). It lives in its own small library, linked
 * against libtessary-native.so.
 */
final class DemoHost {
  static final String LIBRARY_NAME = "tessary-demo-host";

  static void load() {
    System.loadLibrary(LIBRARY_NAME);
  }

  /** Names the properties file the library reads. */
  static native void setPropertiesPath(String path);

  /** Re-reads the file when it changed; false when it failed to parse. */
  static native boolean testProperties();

  /**
   * Whether a principal of that identity string and domain has the permission
   * under the ACL text, as the host's own access checks ask the library.
   */
  static native boolean checkAcl(String identity, String domain, String acl, String permission);

  /**
   * Builds a small directory tree in the host, served by the library, and
   * returns each name resolved through it with its attributes, one per line.
   */
  static native String directoryTour();

  /**
   * Starts a client session to a directory server with a session certificate
   * and key (PEM files), trusting the CA file for the server; a handle, or 0
   * when no session could start.
   */
  static native long remoteOpen(String host, String port, String certFile, String keyFile,
      String caFile);

  /** Names read and searched through the session, one per line. */
  static native String remoteTour(long handle);

  /** Whether the session's link to the server is up now. */
  static native boolean remoteConnected(long handle);

  /** Ends the session. */
  static native void remoteClose(long handle);

  private DemoHost() {}
}
