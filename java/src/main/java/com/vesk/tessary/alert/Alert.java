package com.vesk.tessary.alert;

import com.vesk.tessary.Acl;
import com.vesk.tessary.Attributes;
import com.vesk.tessary.DirName;

/** A read-only view of an alert or event raised about a directory object. */
public class Alert implements AutoCloseable {
  private long nativePtr;
  /** True when the native alert belongs to someone else and must not be freed here. */
  private final boolean borrowed;

  public Alert(long nativePtr, boolean borrowed) {
    this.nativePtr = nativePtr;
    this.borrowed = borrowed;
  }

  public native String getGuid();

  /** Counts the updates of the alert. */
  public native int getGeneration();

  /** True for an event, which is reported once and not kept. */
  public native boolean isEvent();

  public native int getLevel();

  public native int getErrorCode();

  /** When the alert was raised, in milliseconds since the epoch. */
  public native long getTime();

  /** The message id of the alert's text. */
  public native String getId();

  /** The values to fill into the alert's text. */
  public native Object[] getArgs();

  public native String getExceptionMesg();

  public native String getExceptionTrace();

  public native Acl getAcl();

  public native DirName getCreatedAbout();

  public native DirName getCreatedBy();

  public native Attributes getAttributes();

  public static native void close(long nativePtr);

  @Override
  public synchronized void close() {
    long handle = nativePtr;
    nativePtr = 0;
    if (handle != 0 && !borrowed) {
      close(handle);
    }
  }
}
