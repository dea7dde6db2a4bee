package com.vesk.tessary;

/**
 * A system event: something happened to an asset, a workflow trigger fired, or
 * a lengthy operation made progress. The native library fills the fields in
 * declaration order from its event record, so their order and types must not change.
 */
public class TesEvent {
  public static final int objectID = 4987;

  public static final int UPDATE = 1;
  public static final int COMPLETE = 2;
  public static final int FAILED = 3;
  public static final int CANCELED = 4;

  private String domain;
  private String guid;
  private String className;
  private String asset;
  private String workflowName;
  private String triggerName;
  private Object principal;
  private Object variables;
  private String dirClass;
  private String operation;
  private int updateType;
  private String description;
  private int dirError;
  private boolean important = true;
  private int objectType;
  private Object object;
  private Attributes attributes;
  private String assetId;

  public TesEvent() {}

  public String getDomain() {
    return domain;
  }

  public String getGuid() {
    return guid;
  }

  public String getClassName() {
    return className;
  }

  public String getAsset() {
    return asset;
  }

  public String getWorkflowName() {
    return workflowName;
  }

  public String getTriggerName() {
    return triggerName;
  }

  /** The principal the event concerns, as its registered Java class decodes it. */
  public Object getPrincipal() {
    return principal;
  }

  /** The event's variables, as their registered Java class decodes them. */
  public Object getVariables() {
    return variables;
  }

  public String getDirClass() {
    return dirClass;
  }

  public String getOperation() {
    return operation;
  }

  /** One of {@link #UPDATE}, {@link #COMPLETE}, {@link #FAILED}, {@link #CANCELED}, or 0. */
  public int getUpdateType() {
    return updateType;
  }

  public String getDescription() {
    return description;
  }

  public int getDirError() {
    return dirError;
  }

  public boolean isImportant() {
    return important;
  }

  /** The native type code of the attached object; 0 when there is none. */
  public int getObjectType() {
    return objectType;
  }

  public Object getObject() {
    return object;
  }

  public Attributes getAttributes() {
    return attributes;
  }

  public String getAssetId() {
    return assetId;
  }

  @Override
  public String toString() {
    return "TesEvent[" + guid + ", " + className + ", " + operation + ", " + description + "]";
  }
}
