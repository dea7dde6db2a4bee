package com.vesk.tessary;

/**
 * A directory provider written in Java, mounted with {@link Directory#federate}.
 * A {@link DirectoryException} thrown here reaches the caller with its code; any
 * other exception reaches it as an unexpected Java exception.
 */
public interface DirectorySPI {
  /** The child of {@code parent} named by {@code name}, or null when there is none. */
  DirectoryObject resolve(Principal principal, DirectoryObject parent, DirNameEntry name)
      throws DirectoryException;

  /** Appends to {@code result} the children of {@code parent} that match {@code filter}. */
  void search(Principal principal, SearchHelper helper, DirectoryObject parent, DirNameEntry filter,
      DirectoryEnumeration result) throws DirectoryException;

  Attributes getAttributes(Principal principal, DirectoryObject object) throws DirectoryException;

  Acl getAcl(Principal principal, DirectoryObject object) throws DirectoryException;

  Object execute(Principal principal, DirectoryObject object, String operation, Object[] args)
      throws DirectoryException;
}
