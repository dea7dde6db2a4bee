package com.vesk.tessary.sel;

import com.vesk.tessary.Any;
import com.vesk.tessary.AnyArray;

/** An array of values held by the native library. */
public class CAnyArray implements AnyArray, AutoCloseable {
  private long _nativePtr;

  /** A new empty array. */
  public CAnyArray() {
    create();
  }

  public CAnyArray(long nativePtr) {
    this._nativePtr = nativePtr;
  }

  private native void create();

  /**
   * Appends a copy of {@code value}, a {@link CAny} or an {@link com.vesk.tessary.Attribute}, or
   * null.
   */
  @Override public native boolean add(Any value);

  /** Appends a reference to {@code array}, which it shares. */
  public native void add(CAnyArray array);

  /** A copy of the element. */
  @Override public native Any get(int index);

  @Override public native Any set(int index, Any value);

  @Override public native void clear();

  @Override public native int size();

  public native String toJSON();

  /** A deep copy. */
  @Override public native Object clone();

  @Override public native boolean equals(Object other);

  @Override
  public int hashCode() {
    return size();
  }

  public static native void close(long nativePtr);

  @Override
  public synchronized void close() {
    long handle = _nativePtr;
    _nativePtr = 0;
    if (handle != 0) {
      close(handle);
    }
  }

  @Override
  public String toString() {
    return toJSON();
  }
}
