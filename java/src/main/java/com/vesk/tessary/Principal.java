package com.vesk.tessary;

/** The identity on whose behalf directory operations run; a copy of a native principal. */
public class Principal implements AutoCloseable {
  private long nativePtr;
  /** True when the native principal belongs to someone else and must not be freed here. */
  private final boolean borrowed;

  public Principal(long nativePtr, boolean borrowed) {
    this.nativePtr = nativePtr;
    this.borrowed = borrowed;
  }

  public native boolean containsTessaryGroup(String group);

  public native String getLoginUserS();

  public native String getTessaryDomain();

  public native String getTessaryUserS();

  public native boolean containsPrincipalName(PrincipalName name);

  public native String getDefaultGroup();

  public native String[] getTessaryGroups();

  public native int getSessionId();

  public native String[] getNativeUsers();

  public native String[] getNativeGroups(String user);

  public native String[] getLoginGroups();

  /** The principal in the form that authenticates it to a peer. */
  public native String asAuthString();

  /** A login token for the service "X-tes-" + {@code service}, or null. */
  public native String getXLoginToken(String service);

  public native String getEncodedString();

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
