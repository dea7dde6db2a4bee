package com.vesk.tessary;

/** The operation would violate data integrity. */
public class IntegrityException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 72;

  public IntegrityException() {
    super(CODE);
  }
}
