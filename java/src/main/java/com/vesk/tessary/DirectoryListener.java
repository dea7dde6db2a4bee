package com.vesk.tessary;

/** Hears about changes below a directory name and about the connection that serves it. */
public interface DirectoryListener {
  void onObjectAdded(DirNameEntry name, Attributes attributes, Acl acl);

  void onObjectModified(DirNameEntry name, Attributes attributes, Acl acl);

  void onObjectDeleted(DirNameEntry name, Attributes attributes);

  void onConnected();

  void onLostConnection();
}
