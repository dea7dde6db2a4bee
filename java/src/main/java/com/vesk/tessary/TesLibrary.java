package com.vesk.tessary;

/** Loading and start of the native library, and its log settings. */
public final class TesLibrary {
  /** Found as libtessary-native.so on java.library.path. */
  public static final String LIBRARY_NAME = "tessary-native";

  private static boolean loaded;

  private TesLibrary() {}

  /** Loads the native library; later calls do nothing. */
  public static synchronized void load() {
    if (!loaded) {
      System.loadLibrary(LIBRARY_NAME);
      loaded = true;
    }
  }

  /**
   * Starts the library; call once, after {@link #load()} and before any other native. Returns 0.
   */
  public static native int start();

  /** Copies every log entry to standard output from now on. */
  public static native void logToStdout();

  /** Writes the log to {@code path}; null sends it to standard output. */
  public static native void setLog(String path);
}
