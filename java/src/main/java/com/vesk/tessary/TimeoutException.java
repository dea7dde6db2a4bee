package com.vesk.tessary;

/** An operation or a login timed out. */
public class TimeoutException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 13;

  public TimeoutException() {
    super(CODE);
  }
}
