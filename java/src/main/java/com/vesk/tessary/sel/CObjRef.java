package com.vesk.tessary.sel;

/** A reference to a native object that scripts handed to Java; Java only carries it back. */
public class CObjRef implements AutoCloseable {
  private long _nativePtr;

  public CObjRef(long nativePtr) {
    this._nativePtr = nativePtr;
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
}
