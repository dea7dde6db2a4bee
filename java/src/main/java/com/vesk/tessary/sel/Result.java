package com.vesk.tessary.sel;

import com.vesk.tessary.Any;

/** The outcome of parsing or running a script or expression. */
public class Result {
  private final boolean success;
  private final Any value;
  private final Error error;
  private final String output;
  private final String debugOutput;

  public Result(boolean success, Any value, Error error, String output, String debugOutput) {
    this.success = success;
    this.value = value;
    this.error = error;
    this.output = output;
    this.debugOutput = debugOutput;
  }

  public boolean isSuccess() {
    return success;
  }

  /** The value computed, or null. */
  public Any getValue() {
    return value;
  }

  /** The error when not successful, else null. */
  public Error getError() {
    return error;
  }

  /** What the script printed. */
  public String getOutput() {
    return output;
  }

  /** The parser's trace, when a log level was set. */
  public String getDebugOutput() {
    return debugOutput;
  }
}
