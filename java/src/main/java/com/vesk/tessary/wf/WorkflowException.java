package com.vesk.tessary.wf;

import com.vesk.tessary.DirectoryException;

/** A workflow failed. */
public class WorkflowException extends DirectoryException {
  private static final long serialVersionUID = 1L;

  public static final int CODE = 102;

  public WorkflowException() {
    super(CODE);
  }
}
