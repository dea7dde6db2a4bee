package com.vesk.tessary.demo;

import com.vesk.tessary.TesLibrary;
import com.vesk.tessary.TessaryImpl;

import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Loads the native library the way the framework does, starts it and logs
 * through it, then shows what reached the log file.
 */
public final class Demo {
  public static void main(String[] args) throws Exception {
    Path logFile = args.length > 0 ? Path.of(args[0]) : Files.createTempFile("tessary-demo", ".log");

    System.out.println("java.library.path = " + System.getProperty("java.library.path"));
    TesLibrary.load();
    System.out.println("loaded libtessary-native.so");

    int rc = TesLibrary.start();
    System.out.println("TesLibrary.start() returned " + rc);

    TesLibrary.setLog(logFile.toString());
    System.out.println("log file set to " + logFile);

    TessaryImpl tessary = new TessaryImpl();
    tessary.log("demo: hello from Java through the native log");
    tessary.log("demo: a second entry, written with one append");

    System.out.println();
    System.out.println("--- " + logFile + " ---");
    System.out.print(Files.readString(logFile));

    System.out.println();
    System.out.println("--- with the copy on standard output turned on ---");
    TesLibrary.logToStdout();
    tessary.log("demo: this entry goes to the file and to standard output");
  }

  private Demo() {}
}
