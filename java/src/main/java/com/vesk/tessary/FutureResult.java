package com.vesk.tessary;

/** The pending or finished result of a remote execution. */
public class FutureResult implements AutoCloseable {
  private long _nativePtr;
  private volatile FutureResultListener listener;

  public FutureResult(long nativePtr) {
    this._nativePtr = nativePtr;
  }

  public native boolean isComplete();

  public native boolean isError();

  /** The result; null until complete, when in error, or when the execution returned nothing. */
  public native Object getResult() throws DirectoryException;

  /** The failure when in error, else null; it is returned, not thrown. */
  public native Exception getException();

  /** Fails the execution if it does not complete within {@code seconds}. */
  public native void setTimeout(int seconds);

  /** Takes the future's own lock; waits with {@link #internalWait()} must hold it. */
  public native void lock();

  public native void unlock();

  /** Waits for a change of the future; the caller holds the lock. */
  public native void internalWait();

  public static native void close(long nativePtr);

  public void setListener(FutureResultListener listener) {
    this.listener = listener;
  }

  public FutureResultListener getListener() {
    return listener;
  }

  /** Blocks until the execution completes, in error or not. */
  public void waitForCompletion() {
    lock();
    try {
      while (!isComplete()) {
        internalWait();
      }
    } finally {
      unlock();
    }
  }

  /** Tells the listener, if any, that the future is complete. */
  public void fireListener() {
    FutureResultListener current = listener;
    if (current != null) {
      current.onComplete(this);
    }
  }

  @Override
  public synchronized void close() {
    long handle = _nativePtr;
    _nativePtr = 0;
    if (handle != 0) {
      close(handle);
    }
  }
}
