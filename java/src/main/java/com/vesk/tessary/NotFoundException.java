package com.vesk.tessary;

/** The named object does not exist; the message is the name when one is known. */
public class NotFoundException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 15;

  public NotFoundException() {
    super(CODE);
  }

  public NotFoundException(String message) {
    super(CODE, message);
  }
}
