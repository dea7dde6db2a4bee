package com.vesk.tessary;

/** The object to create already exists; the message is its name when one is known. */
public class AlreadyExistsException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 33;

  public AlreadyExistsException() {
    super(CODE);
  }

  public AlreadyExistsException(String message) {
    super(CODE, message);
  }
}
