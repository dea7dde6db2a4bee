package com.vesk.tessary;

/** File helpers backed by the native library. */
public final class TesFile {
  private TesFile() {}

  /** The names of the character sets that file content can be converted from. */
  public static native String[] getEncodings();
}
