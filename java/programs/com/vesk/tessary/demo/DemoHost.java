package com.vesk.tessary.demo;

/**
 * The demo's host program: native code in the same process that drives the
 * library through the calls a host makes (naming the properties file and
 * asking for it to be re-read). It lives in its own small library, linked
 * against libtessary-native.so.
 */
final class DemoHost {
  static final String LIBRARY_NAME = "tessary-demo-host";

  static void load() {
    System.loadLibrary(LIBRARY_NAME);
  }

  /** Names the properties file the library reads. */
  static native void setPropertiesPath(String path);

  /** Re-reads the file when it changed; false when it failed to parse. */
  static native boolean testProperties();

  /**
   * Whether a principal of that identity string and domain has the permission
   * under the ACL text, as the host's own access checks ask the library.
   */
  static native boolean checkAcl(String identity, String domain, String acl, String permission);

  /**
   * Builds a small directory tree in the host, served by the library, and
   * returns each name resolved through it with its attributes, one per line.
   */
  static native String directoryTour();

  private DemoHost() {}
}
