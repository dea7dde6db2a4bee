package com.vesk.tessary.sel;

import com.vesk.tessary.Any;
import com.vesk.tessary.AnyArray;
import com.vesk.tessary.AnyMap;
import com.vesk.tessary.TypeException;

/** A value held by the native library. */
public class CAny implements Any, AutoCloseable {
  private long _nativePtr;

  public CAny(long nativePtr) {
    this._nativePtr = nativePtr;
  }

  /** A new plain string value. */
  public static native CAny createString(String value);

  /** A new value referring to {@code array}, which it shares. */
  public static native CAny create(CAnyArray array);

  /** A new value referring to {@code map}, which it shares. */
  public static native CAny create(CAnyMap map);

  @Override public native int getType();

  @Override public native int getMtsType();

  @Override public native void setMtsType(int mtsType);

  @Override public native int getInt32() throws TypeException;

  @Override public native long getInt64() throws TypeException;

  @Override public native float getFloat() throws TypeException;

  @Override public native double getDouble() throws TypeException;

  @Override public native boolean getBoolean() throws TypeException;

  @Override public native String getString() throws TypeException;

  /** True for null (not for undefined). */
  public native boolean isNull();

  /** The array this value refers to, shared. */
  public native AnyArray getArray() throws TypeException;

  /** The map this value refers to, shared. */
  public native AnyMap getMap() throws TypeException;

  @Override public native Object getObject();

  /** Makes the value null, wherever it is shared. */
  public native void clear();

  public native String toJSON();

  /** A deep copy. */
  @Override public native Object clone();

  /** What a script's {@code typeof} says of the value. */
  public native String getTypeName();

  /** The script class name of the value. */
  public native String getClassName();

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
