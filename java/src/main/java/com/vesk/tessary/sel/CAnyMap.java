package com.vesk.tessary.sel;

import com.vesk.tessary.Any;
import com.vesk.tessary.AnyMap;
import com.vesk.tessary.alert.Alert;

/** Named values held by the native library. */
public class CAnyMap implements AnyMap, AutoCloseable {
  private long _nativePtr;

  /** A new empty map. */
  public CAnyMap() {
    create();
  }

  public CAnyMap(long nativePtr) {
    this._nativePtr = nativePtr;
  }

  private native void create();

  public native void setAttribute(String name, boolean value);

  public native void setAttribute(String name, int value, int displayHint);

  public native void setAttribute(String name, long value, int displayHint);

  public native void setAttribute(String name, float value, int displayHint);

  public native void setAttribute(String name, double value, int displayHint);

  public native void setAttribute(String name, String value, int displayHint);

  /** Adds a copy of {@code value}, a {@link CAny} or an {@link com.vesk.tessary.Attribute}. */
  @Override public native void setAttribute(String name, Any value, int displayHint);

  /** Accepted for other objects, which a native map does not hold; has no effect. */
  public native void setAttribute(String name, Object value, int displayHint);

  /** Adds a reference to {@code array}, which it shares. */
  public native void setAttribute(String name, CAnyArray array);

  /** Adds or replaces a reference to {@code map}, which it shares. */
  public native void setAttribute(String name, CAnyMap map);

  /** Accepted for compatibility; has no effect. */
  public native void setAlertAttribute(String name, Alert alert);

  /** The stored value itself, shared with the map. */
  @Override public native Any getAttribute(String name);

  @Override public native int getDisplayHint(String name);

  @Override public native String[] getAttributeNames();

  public native String toJSON();

  /** The map as a URL query string, or null when empty. */
  public native String toHTTPQuery();

  public native void clear();

  /** A copy of the map. */
  @Override public native Object clone();

  @Override public native int size();

  @Override public native boolean equals(Object other);

  @Override
  public int hashCode() {
    return size();
  }

  public static native void close(long nativePtr);

  @Override
  public synchronized void close() {
    long handle = _nativePtr;
    _nativePtr = 0;
    if (handle != 0) {
      close(handle);
    }
  }

  @Override
  public String toString() {
    return toJSON();
  }
}
