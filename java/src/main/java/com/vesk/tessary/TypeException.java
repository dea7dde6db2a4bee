package com.vesk.tessary;

/** A value was read as a type it does not hold. */
public class TypeException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 16;

  public TypeException() {
    super(CODE);
  }
}
