package com.vesk.tessary;

/**
 * A failed directory operation, carrying the directory error code. The native
 * library turns error codes into this class or one of its subclasses, and turns
 * these exceptions thrown by Java providers back into their codes.
 */
public class DirectoryException extends Exception {
  private static final long serialVersionUID = 1L;

  private final int errorCode;
  private String userMessageKey;
  private Object[] userObjects;

  public DirectoryException(int errorCode, String message) {
    super(message != null ? message : DirectoryErrors.describe(errorCode));
    this.errorCode = errorCode;
  }

  public DirectoryException(int errorCode) {
    this(errorCode, null);
  }

  public int getErrorCode() {
    return errorCode;
  }

  /** Key of a message text for the user, set by the peer that raised the error. */
  public String getUserMessageKey() {
    return userMessageKey;
  }

  public void setUserMessageKey(String userMessageKey) {
    this.userMessageKey = userMessageKey;
  }

  /** Values to fill into the user message, or null when none were given. */
  public Object[] getUserObjects() {
    return userObjects == null ? null : userObjects.clone();
  }

  public void setUserObjects(Attribute[] userObjects) {
    this.userObjects = userObjects == null ? null : userObjects.clone();
  }
}
