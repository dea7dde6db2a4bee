package com.vesk.tessary.checks;

import com.vesk.tessary.TesLibrary;

/** Sets a log file, then starts the library; the start may end the process. */
public final class StartWithLog {
  public static void main(String[] args) {
    TesLibrary.load();
    TesLibrary.setLog(args[0]);
    TesLibrary.start();
    System.out.println("start returned");
  }

  private StartWithLog() {}
}
