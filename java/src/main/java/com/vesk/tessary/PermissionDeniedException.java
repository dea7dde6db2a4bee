package com.vesk.tessary;

/** The principal lacks the permission the operation needs. */
public class PermissionDeniedException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 23;

  public PermissionDeniedException() {
    super(CODE);
  }
}
