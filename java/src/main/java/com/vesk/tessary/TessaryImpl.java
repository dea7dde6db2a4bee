package com.vesk.tessary;

/**
 * The framework's entry to the native library: login, process-wide services,
 * and the time-zone conversions the library's date objects call back for.
 */
public class TessaryImpl {
  /** Broken-down time exchanged with the native library, in {@code struct tm} conventions. */
  public static class TimeHelper {
    public int hour;
    public int min;
    public int sec;
    /** Years since 1900. */
    public int year;
    /** Month, 0-11. */
    public int mon;
    /** Day of the month, 1-31. */
    public int day;
    /** Day of the week, 0 for Sunday. */
    public int dow;
    /** Offset from UTC in seconds, east positive. */
    public int ofs;
    /** Abbreviated name of the zone at that time, such as "CET" or "EDT". */
    public String wall;

    public TimeHelper() {}
  }

  public TessaryImpl() {}

  /** Writes {@code text} to the native log. */
  public native void log(String text);

  public native String makeGUID();

  /** Makes objects of the native type {@code type} arrive in Java as instances of {@code cls}. */
  public native void registerClass(int type, Class<?> cls);

  public native void registerAuthHelper(AuthHelper helper);

  /** Logs in and opens a session; {@code listener} hears the progress. */
  public native Directory authenticate(String domain, String host, String port, String user,
      String password, AuthUpdateListener listener) throws DirectoryException;

  /** A new empty map held by the native library. */
  public native Attributes createAttributes();

  public native AnyArray createAnyArray();

  public native int getNetClientMode();

  public native AssetMapper getAssetMapper();

  /**
   * Binds this object to the library; its time conversions serve the library's dates from now on.
   */
  public native void open();

  /** With the verb "open", opens {@code target} with the desktop's opener and waits for it. */
  public native void shellExecute(String verb, String target);

  /** Breaks an instant down in a zone (null: the default zone), or in GMT when {@code utc}. */
  public TimeHelper buildTm(boolean utc, String zone, long millis) {
    return WallClock.breakDown(utc, zone, millis);
  }

  /** Seconds since the epoch of a wall-clock time in a zone (null: the default zone). */
  public long buildTime(String zone, TimeHelper time) {
    return WallClock.toEpochSeconds(zone, time);
  }
}
