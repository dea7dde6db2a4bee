package com.vesk.tessary;

import com.vesk.tessary.alert.AlertListener;

/** A directory session served by the native library. */
public class DirectoryImpl implements Directory {
  /** The native session; 0 after logout. */
  private long _nativePtr;

  public DirectoryImpl() {}

  @Override
  public native DirectoryEnumeration search(DirName name, boolean subtree, String[] attributeNames)
      throws DirectoryException;

  @Override public native Attributes getAttributes(DirName name) throws DirectoryException;

  @Override
  public native FutureResult execute(DirName name, FutureResultListener listener, String operation,
      Object[] args) throws DirectoryException;

  @Override public native String federate(DirectorySPI provider, String name, boolean replace);

  @Override public native Acl getAcl(DirName name) throws DirectoryException;

  @Override public native Principal getLoginPrincipal();

  @Override
  public native void addListener(DirName name, DirectoryListener listener)
      throws DirectoryException;

  @Override public native void removeListener(DirectoryListener listener);

  @Override public native DirectoryChangeHelper getChangeHelper(String name);

  @Override public native void substituteUser(Principal principal) throws DirectoryException;

  @Override public native void revertUser() throws DirectoryException;

  @Override public native ClassEnumeration list(DirName name) throws DirectoryException;

  @Override
  public native void addAlertListener(DirName name, AlertListener listener)
      throws DirectoryException;

  @Override public native void relogin() throws DirectoryException;

  @Override public native void logout();

  public boolean isLoggedIn() {
    return _nativePtr != 0;
  }
}
