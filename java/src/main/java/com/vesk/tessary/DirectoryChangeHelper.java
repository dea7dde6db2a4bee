package com.vesk.tessary;

/** Reports changes of a provider's objects to the directory's listeners. */
public class DirectoryChangeHelper implements AutoCloseable {
  private long nativePtr;

  public DirectoryChangeHelper(long nativePtr) {
    this.nativePtr = nativePtr;
  }

  public native void notifyDirectoryAdd(DirNameEntry name, Attributes attributes, Acl acl);

  public native void notifyDirectoryModify(DirNameEntry name, Attributes attributes, Acl acl);

  public native void notifyDirectoryDelete(DirNameEntry name, Attributes attributes);

  /** Reports a batch; the arrays must be of equal length, or nothing is reported. */
  public native void notifyDirectoryAddMulti(
      DirNameEntry[] names, Attributes[] attributes, Acl[] acls);

  public native void notifyDirectoryModifyMulti(
      DirNameEntry[] names, Attributes[] attributes, Acl[] acls);

  public native void notifyDirectoryDeleteMulti(DirNameEntry[] names, Attributes[] attributes);

  public static native void close(long nativePtr);

  @Override
  public synchronized void close() {
    long handle = nativePtr;
    nativePtr = 0;
    if (handle != 0) {
      close(handle);
    }
  }
}
