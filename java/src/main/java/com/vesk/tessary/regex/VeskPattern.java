package com.vesk.tessary.regex;

/** A compiled regular expression, matched against whole strings. */
public class VeskPattern implements AutoCloseable {
  public static final int IGNORE_CASE = 1;
  /** Lets '.' match a newline. */
  public static final int MULTI_LINE = 2;
  public static final int GLOBAL = 4;

  private long _nativePtr;

  public VeskPattern(long nativePtr) {
    this._nativePtr = nativePtr;
  }

  /** Compiles {@code pattern}; a pattern that does not compile reports {@link #isError()}. */
  public static native VeskPattern createPattern(String pattern, int flags);

  public native boolean isError();

  /** Why the pattern did not compile, or null. */
  public native String getErrorMessage();

  /** Whether the whole of {@code text} matches. */
  public native boolean matches(String text);

  public static native void close(long nativePtr);

  @Override
  public synchronized void close() {
    long handle = _nativePtr;
    _nativePtr = 0;
    if (handle != 0) {
      close(handle);
    }
  }
}
