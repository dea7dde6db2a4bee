package com.vesk.tessary.bench;

import com.vesk.tessary.MultiTypeString;
import com.vesk.tessary.TesLibrary;
import com.vesk.tessary.sel.CVariableSet;
import com.vesk.tessary.sel.Parser;
import com.vesk.tessary.sel.Result;
import com.vesk.tessary.sel.Strings;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Strings.expand called from a Java loop: a text without blocks (the fixed
 * cost of crossing into the library) and a 1 KB template of 20 blocks. Prints
 * microseconds per call, one "name value" line each, for scripts/bench-expand.
 */
public final class ExpandBench {
  public static void main(String[] args) throws Exception {
    Path data = Path.of(args.length > 0 ? args[0] : "bench/sel/scripts");
    TesLibrary.load();
    TesLibrary.start();
    TesLibrary.setLog("/dev/null");
    CVariableSet vars = Parser.buildRootVarSet();
    String[][] values = {
      {"host", "web1"}, {"port", "8443"}, {"user", "ops"}, {"role", "db"}, {"site", "lab"}
    };
    for (String[] v : values) {
      Parser.defineMtsString(vars, v[0], new MultiTypeString(1, v[1]));
    }
    report("BM_ExpandNoBlocks", Files.readString(data.resolve("expand_plain.txt")), vars);
    report("BM_ExpandTemplate1K", Files.readString(data.resolve("expand.tpl")), vars);
  }

  private static void report(String name, String text, CVariableSet vars) {
    Result first = Strings.expand(null, "bench", text, vars, false, false, 0);
    if (first == null || !first.isSuccess()) {
      throw new IllegalStateException(name + ": expansion failed: " + first.getError());
    }
    // Enough calls for the JIT to settle, then the best of five timed rounds.
    int calls = 20000;
    run(text, vars, calls);
    double best = Double.MAX_VALUE;
    for (int round = 0; round < 5; round++) {
      long start = System.nanoTime();
      run(text, vars, calls);
      best = Math.min(best, (System.nanoTime() - start) / 1000.0 / calls);
    }
    System.out.printf("%s %.3f%n", name, best);
  }

  private static void run(String text, CVariableSet vars, int calls) {
    for (int i = 0; i < calls; i++) {
      Result r = Strings.expand(null, "bench", text, vars, false, false, 0);
      if (r == null) {
        throw new IllegalStateException("no result");
      }
    }
  }

  private ExpandBench() {}
}
