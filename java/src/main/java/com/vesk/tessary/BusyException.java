package com.vesk.tessary;

/** The operation is still executing. */
public class BusyException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 71;

  public BusyException() {
    super(CODE);
  }
}
