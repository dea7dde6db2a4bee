package com.vesk.tessary.monitor;

import com.vesk.tessary.DirName;

/**
 * Makes alerts and events about directory objects; both give null until the host has set up
 * alerting.
 */
public final class AlertFactory {
  private AlertFactory() {}

  public static native Alert createEvent(DirName about);

  public static native Alert createAlert(DirName about);
}
