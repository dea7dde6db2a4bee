package com.vesk.tessary.sel;

import java.util.ArrayList;
import java.util.List;

/** Runs scripts on Java threads of their own, as a server's workers would. */
public final class ScriptThreads {
  private ScriptThreads() {}

  /** Runs an already parsed script on a new thread. */
  public static Result executeOnNewThread(Parser parser) throws InterruptedException {
    Result[] result = new Result[1];
    Thread worker = new Thread(() -> result[0] = parser.executeScript(null, null), "script-worker");
    worker.start();
    worker.join();
    return result[0];
  }

  /** Parses and runs code on each of n threads at once; true when every run succeeded. */
  public static boolean runOnThreads(int n, String code) throws InterruptedException {
    boolean[] ok = new boolean[n];
    List<Thread> workers = new ArrayList<>();
    for (int i = 0; i < n; i++) {
      int slot = i;
      workers.add(new Thread(() -> {
        try (Parser parser = new Parser(code, "worker" + slot, null)) {
          parser.open(false);
          ok[slot] = parser.parseScript().isSuccess()
              && parser.executeScript(null, null).isSuccess();
        }
      }));
    }
    workers.forEach(Thread::start);
    for (Thread worker : workers) {
      worker.join();
    }
    for (boolean b : ok) {
      if (!b) {
        return false;
      }
    }
    return true;
  }
}
