package com.vesk.tessary;

/** Hears the progress of a login. */
public interface AuthUpdateListener {
  /** {@code text} describes the step (may be null); {@code finished} marks the last report. */
  void authUpdate(String text, boolean failed, boolean finished);
}
