package com.vesk.tessary;

/** Settings read from the library's properties file; each getter falls back to its default. */
public final class TessaryProperties {
  private TessaryProperties() {}

  public static native int getIntProperty(String key, int defaultValue);

  public static native String getStringProperty(String key, String defaultValue);

  public static native boolean getBooleanProperty(String key, boolean defaultValue);

  /** A log level given by number or by name (TRACE, DEBUG, INFO, WARNING, ERROR, CRITICAL). */
  public static native int getLevelProperty(String key, int defaultValue);

  public static native double getDoubleProperty(String key, double defaultValue);
}
