package com.vesk.tessary;

import java.util.Arrays;

/** Running of local processes. */
public final class Execute {
  private Execute() {}

  /** A process described by its command line. */
  public static class ExecProcess {
    private final String[] command;

    public ExecProcess(String... command) {
      this.command = command.clone();
    }

    public String[] getCommand() {
      return command.clone();
    }

    public native void start();

    /** Waits for the process to end. */
    public native void waitProcess();

    @Override
    public String toString() {
      return Arrays.toString(command);
    }
  }
}
