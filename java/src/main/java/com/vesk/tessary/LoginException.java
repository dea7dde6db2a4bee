package com.vesk.tessary;

/** The login was refused. */
public class LoginException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 20;

  public LoginException() {
    super(CODE);
  }
}
