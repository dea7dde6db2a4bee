package com.vesk.tessary.grouping.exceptions;

import com.vesk.tessary.DirectoryException;

/** A group operation failed. */
public class GroupException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 112;

  public GroupException() {
    super(CODE);
  }
}
