package com.vesk.tessary.monitor;

import com.vesk.tessary.Acl;
import com.vesk.tessary.Attribute;
import com.vesk.tessary.Attributes;

/** An alert or event being built, made by {@link AlertFactory}. */
public class Alert implements AutoCloseable {
  private long nativePtr;

  public Alert(long nativePtr) {
    this.nativePtr = nativePtr;
  }

  /** Sets level, error code, message id and message arguments. */
  public native void update(int level, int errorCode, String id, Attribute[] args);

  public native void setException(Throwable exception);

  public native void setAcl(Acl acl);

  public native void setAttributes(Attributes attributes);

  public native void addAttribute(String name, Attribute value);

  /** Frees the native alert at {@code nativePtr} and clears this peer's handle. */
  public native void close(long nativePtr);

  @Override
  public synchronized void close() {
    long handle = nativePtr;
    nativePtr = 0;
    if (handle != 0) {
      close(handle);
    }
  }
}
