package com.vesk.tessary;

/**
 * The entries of a search result, walked with {@link #next()}. Java providers
 * also receive one to fill with {@link #append}.
 */
public class DirectoryEnumeration implements AutoCloseable {
  private long _nativePtr;

  public DirectoryEnumeration(long nativePtr) {
    this._nativePtr = nativePtr;
  }

  /** Moves to the next entry; false at the end. */
  public native boolean next();

  public native DirNameEntry getName();

  public native Attributes getAttributes();

  public native Acl getAcl();

  /**
   * Adds an entry to a result being built by a provider; entries the search filter rejects are
   * dropped.
   */
  public native void append(DirNameEntry name, Attributes attributes, Acl acl);

  public static native void close(long nativePtr);

  @Override
  public synchronized void close() {
    long handle = _nativePtr;
    _nativePtr = 0;
    if (handle != 0) {
      close(handle);
    }
  }

  /** Lets go of an enumeration that the native side lent to a provider, without freeing it. */
  public synchronized void nativeClose() {
    _nativePtr = 0;
  }
}
