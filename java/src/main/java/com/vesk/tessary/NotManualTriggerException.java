package com.vesk.tessary;

/** The trigger cannot be fired by hand. */
public class NotManualTriggerException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 58;

  public NotManualTriggerException() {
    super(CODE);
  }
}
