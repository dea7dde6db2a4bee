package com.vesk.tessary.sel;

import com.vesk.tessary.MultiTypeString;
import com.vesk.tessary.Principal;

/**
 * A script or expression compiled by the native library. Build it over the
 * source text, {@link #open(boolean)} it, then parse and run it; errors come
 * back inside the {@link Result}, they are not thrown.
 */
public class Parser implements AutoCloseable {
  private long _nativePtr;
  private long _nativePtrStdout;
  private long _nativePtrTraceout;

  private final String code;
  private final String source;
  private final AbstractVariableSet vs;

  /**
   * @param code   the source text
   * @param source the name of the source in error reports
   * @param vs     the initial scope; only a {@link CVariableSet} is used
   */
  public Parser(String code, String source, AbstractVariableSet vs) {
    this.code = code;
    this.source = source;
    this.vs = vs;
  }

  /**
   * Builds the native parser; {@code scriptlet} reads the source as text with embedded script
   * blocks.
   */
  public native void open(boolean scriptlet);

  public native Result parse();

  public native Result parseScript();

  public native Result parseJSON();

  /** Runs the parsed script; the result's value is all output produced so far. */
  public native Result executeScript(Principal principal, AbstractVariableSet vs);

  /** Evaluates the parsed expression; the result's value is the expression's value. */
  public native Result executeExpression(Principal principal, AbstractVariableSet vs);

  /** Sets how much the parser traces; the trace comes back in each result's debug output. */
  public native void setLogLevel(int level);

  /** Frees a native parser and its output buffers. */
  public static native void close(long nativePtr);

  /**
   * Makes the members of scripts' objects of {@code prototype} answer through {@link #callHelper}.
   */
  public static native void registerPrototype(Class<?> prototype);

  /** A new root scope with the built-in variables. */
  public static native CVariableSet buildRootVarSet();

  /** Defines {@code name} in {@code vs} as a string of the type {@code value} carries. */
  public static native void defineMtsString(
      AbstractVariableSet vs, String name, MultiTypeString value);

  /**
   * Answers a script's call of {@code member} on a Java object, or on a
   * registered class when {@code target} is that class.
   */
  public static Object callHelper(Object target, Principal principal, String member, Object[] args)
      throws Exception {
    return InvocationHelper.invoke(target, args, member);
  }

  public String getCode() {
    return code;
  }

  public String getSource() {
    return source;
  }

  public AbstractVariableSet getVariableSet() {
    return vs;
  }

  @Override
  public synchronized void close() {
    long handle = _nativePtr;
    _nativePtr = 0;
    _nativePtrStdout = 0;
    _nativePtrTraceout = 0;
    if (handle != 0) {
      close(handle);
    }
  }
}
