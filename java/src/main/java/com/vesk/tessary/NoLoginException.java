package com.vesk.tessary;

/** The session was logged out, or never logged in. */
public class NoLoginException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 96;

  public NoLoginException() {
    super(CODE);
  }
}
