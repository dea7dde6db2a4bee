package com.vesk.tessary.checks;

import com.vesk.tessary.TesLibrary;
import com.vesk.tessary.TessaryImpl;

import java.nio.file.Files;
import java.nio.file.Path;

/** Loads the library by name, starts it and calls a native: exits 0 when all works. */
public final class LoadAndLog {
  public static void main(String[] args) throws Exception {
    Path logFile = Path.of(args[0]);
    TesLibrary.load();
    if (TesLibrary.start() != 0) fail("start did not return 0");
    TesLibrary.setLog(logFile.toString());
    TessaryImpl tessary = new TessaryImpl();
    tessary.log("smoke entry " + ProcessHandle.current().pid());
    tessary.log("");  // empty texts are not logged
    String text = Files.readString(logFile);
    if (!text.matches("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: smoke entry \\d+\n")) fail("log holds: " + text);
    // Starting twice is harmless.
    if (TesLibrary.start() != 0) fail("second start did not return 0");
    System.out.println("1 passed, 0 failed");
  }

  private static void fail(String why) {
    System.out.println("0 passed, 1 failed: " + why);
    System.exit(1);
  }

  private LoadAndLog() {}
}
