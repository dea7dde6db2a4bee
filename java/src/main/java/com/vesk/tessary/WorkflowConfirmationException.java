package com.vesk.tessary;

/** The workflow could not be confirmed yet; the caller should try again later. */
public class WorkflowConfirmationException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 70;

  public WorkflowConfirmationException() {
    super(CODE);
  }
}
