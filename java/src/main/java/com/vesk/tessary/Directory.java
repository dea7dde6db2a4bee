package com.vesk.tessary;

import com.vesk.tessary.alert.AlertListener;

/** One logged-in session onto the directory. */
public interface Directory {
  /** Searches below {@code name}, returning only the named attributes of each match. */
  DirectoryEnumeration search(DirName name, boolean subtree, String[] attributeNames)
      throws DirectoryException;

  Attributes getAttributes(DirName name) throws DirectoryException;

  Acl getAcl(DirName name) throws DirectoryException;

  /** The classes of the objects directly below {@code name}. */
  ClassEnumeration list(DirName name) throws DirectoryException;

  /** Starts {@code operation} on the named object; the listener hears when it completes. */
  FutureResult execute(DirName name, FutureResultListener listener, String operation, Object[] args)
      throws DirectoryException;

  /**
   * Mounts a Java provider under {@code name}; returns the host's answer, or null when federation
   * is off.
   */
  String federate(DirectorySPI provider, String name, boolean replace);

  Principal getLoginPrincipal();

  void addListener(DirName name, DirectoryListener listener) throws DirectoryException;

  void removeListener(DirectoryListener listener);

  void addAlertListener(DirName name, AlertListener listener) throws DirectoryException;

  /** A change reporter for the provider registered under {@code name}, or null. */
  DirectoryChangeHelper getChangeHelper(String name);

  /** Acts as {@code principal} until {@link #revertUser()}. */
  void substituteUser(Principal principal) throws DirectoryException;

  void revertUser() throws DirectoryException;

  void relogin() throws DirectoryException;

  /** Ends the session; later calls fail with {@link NoLoginException}. */
  void logout();
}
