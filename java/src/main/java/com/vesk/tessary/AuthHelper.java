package com.vesk.tessary;

/** Answers login questions on behalf of the native library. */
public interface AuthHelper {
  /** Credentials for {@code principal} to log in to {@code service}, or null. */
  String loginService(Principal principal, String service) throws DirectoryException;

  /** Logs a user in; returns the resulting credentials, or null. */
  String loginUser(String first, String second, String third) throws DirectoryException;
}
