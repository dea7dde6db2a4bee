package com.vesk.tessary.sel;

import java.util.Arrays;

/** A parse or run-time error of a script. */
public class Error {
  private final int type;
  private final int code;
  private final String message;
  private final Location[] traceback;

  public Error(int type, int code, String message, Location[] traceback) {
    this.type = type;
    this.code = code;
    this.message = message;
    this.traceback = traceback == null ? new Location[0] : traceback.clone();
  }

  /** The kind of error, such as a syntax error or an evaluation error. */
  public int getType() {
    return type;
  }

  /** The directory error code of the failure. */
  public int getCode() {
    return code;
  }

  public String getMessage() {
    return message;
  }

  /** Where the error happened, innermost first. */
  public Location[] getTraceback() {
    return traceback.clone();
  }

  @Override
  public String toString() {
    return message + " (" + code + ") " + Arrays.toString(traceback);
  }
}
