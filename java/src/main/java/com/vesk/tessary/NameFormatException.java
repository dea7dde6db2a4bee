package com.vesk.tessary;

/** A directory name or name component could not be parsed; the code tells why. */
public class NameFormatException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public NameFormatException(int errorCode, String message) {
    super(errorCode, message);
  }
}
