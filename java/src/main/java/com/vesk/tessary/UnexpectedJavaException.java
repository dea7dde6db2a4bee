package com.vesk.tessary;

/** Java code called by the directory failed with an exception that was not a directory error. */
public class UnexpectedJavaException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 25;

  public UnexpectedJavaException() {
    super(CODE);
  }
}
