package com.vesk.tessary.sel;

/** A scope held by the native library. */
public class CVariableSet extends AbstractVariableSet implements AutoCloseable {
  /** A handle on the native scope, which keeps the scope alive until {@link #close()}. */
  private long _nativePtr;

  /** Takes over the handle on a native scope at {@code nativePtr}. */
  public CVariableSet(long nativePtr) {
    this._nativePtr = nativePtr;
  }

  /** A new empty scope whose lookups continue in {@code parent} (may be null). */
  public CVariableSet(CVariableSet parent) {
    open(parent);
  }

  private native void open(CVariableSet parent);

  @Override public native boolean isDefined(String name);

  @Override public native void defineVariable(String name);

  @Override public native void defineVariable(String name, Object value);

  @Override public native void setVariable(String name, Object value);

  @Override public native Object getVariable(String name);

  @Override public native void unsetVariable(String name);

  @Override public native AbstractVariableSet getSubSet(String name);

  @Override public native void setSubSet(String name, AbstractVariableSet subSet);

  @Override public native void defineSubSet(String name, AbstractVariableSet subSet);

  /** The local names, newest first. */
  @Override public native String[] getLocalVariables();

  @Override public native void clear();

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
