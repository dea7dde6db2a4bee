package com.vesk.tessary;

/** The class names of a listing, walked with {@link #next()}. */
public class ClassEnumeration implements AutoCloseable {
  private long _nativePtr;

  public ClassEnumeration(long nativePtr) {
    this._nativePtr = nativePtr;
  }

  /** Moves to the next class name; false at the end. */
  public native boolean next();

  /** The current class name, or null. */
  public native String get();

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
