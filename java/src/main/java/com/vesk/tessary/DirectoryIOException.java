package com.vesk.tessary;

/** A protocol, conversion or input/output failure; the code tells which. */
public class DirectoryIOException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public DirectoryIOException(int errorCode, String message) {
    super(errorCode, message);
  }
}
