package com.vesk.tessary;

/** An endpoint failed. */
public class EndpointException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 103;

  public EndpointException() {
    super(CODE);
  }
}
