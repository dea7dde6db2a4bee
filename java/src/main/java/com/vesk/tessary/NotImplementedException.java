package com.vesk.tessary;

/** The operation is not implemented by the provider that was asked. */
public class NotImplementedException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 21;

  public NotImplementedException() {
    super(CODE);
  }
}
