package com.vesk.tessary.sel;

import com.vesk.tessary.Principal;

/** Expansion of texts with embedded expressions. */
public final class Strings {
  private Strings() {}

  /**
   * Replaces each {@code <? expression ?>} block of {@code input} (each
   * {@code <?? expression ?>} block with {@code doubleMarker}) by its value in
   * the scope {@code vs}; {@code checkOnly} only parses the blocks. {@code source}
   * names the text in error reports; a non-zero {@code logLevel} collects the
   * parser's trace in the result. Null when {@code source} or {@code input} is null.
   */
  public static native Result expand(Principal principal, String source, String input,
      AbstractVariableSet vs, boolean checkOnly, boolean doubleMarker, int logLevel);

  /**
   * Runs the script blocks of a scriptlet; the result's output is the text it
   * produces. The two flags are accepted for symmetry with {@link #expand} and ignored.
   */
  public static native Result expandScriptlet(Principal principal, String source, String input,
      AbstractVariableSet vs, boolean checkOnly, boolean doubleMarker, int logLevel);

  /** Whether a text would expand; always false, since no text is checked this way. */
  public static native boolean testExpand(String text);
}
