package com.vesk.tessary.sel.impl;

import com.vesk.tessary.Any;
import com.vesk.tessary.AnyArray;
import com.vesk.tessary.Attribute;
import com.vesk.tessary.Attributes;
import com.vesk.tessary.DirectoryException;
import com.vesk.tessary.TypeException;

/**
 * Attributes held by the native library, as scripts see them. Reading a name the
 * map does not hold, or as a type it does not have, throws a
 * {@link com.vesk.tessary.NotFoundException}.
 */
public class SelMapCImpl extends Attributes implements AutoCloseable {
  private static final long serialVersionUID = 1L;

  private transient long _nativePtr;

  public SelMapCImpl(long nativePtr) {
    this._nativePtr = nativePtr;
  }

  /** A new empty map. */
  public static native SelMapCImpl create();

  @Override public native int size();

  @Override public native boolean containsKey(Object name);

  /** The value as a Java object. */
  public native Object get(Object name) throws DirectoryException;

  /** Adds {@code value} under {@code name} and returns it. */
  public native Object put(String name, Object value) throws DirectoryException;

  /** Native maps do not remove entries; returns null. */
  public native Object remove(Object name);

  /** Native maps are not emptied; has no effect. */
  public native void clear();

  public native void setAttribute(String name, boolean value);

  public native void setAttribute(String name, int value);

  public native void setAttribute(String name, long value);

  public native void setAttribute(String name, float value);

  public native void setAttribute(String name, double value);

  public native void setAttribute(String name, String value);

  public native void setAttribute(String name, int value, int displayHint);

  public native void setAttribute(String name, long value, int displayHint);

  public native void setAttribute(String name, float value, int displayHint);

  public native void setAttribute(String name, double value, int displayHint);

  public native void setAttribute(String name, String value, int displayHint);

  /** Stores a reference to {@code value} converted to a native object. */
  public native void setAttribute(String name, Object value, int displayHint)
      throws DirectoryException;

  public native boolean getBooleanAttribute(String name) throws DirectoryException;

  public native int getIntAttribute(String name) throws DirectoryException;

  public native long getLongAttribute(String name) throws DirectoryException;

  public native float getFloatAttribute(String name) throws DirectoryException;

  public native double getDoubleAttribute(String name) throws DirectoryException;

  public native String getStringAttribute(String name) throws DirectoryException;

  public native AnyArray getAnyArrayAttribute(String name) throws DirectoryException;

  /** The object a script stored under {@code name}. */
  public native Object getObjectAttribute(String name) throws DirectoryException;

  @Override public native int getDisplayHint(String name);

  @Override public native String[] getAttributeNames();

  @Override public native String toString();

  /** A new peer on a copy of the map. */
  @Override public native Object clone();

  public static native void close(long nativePtr);

  /** Stores {@code value} by its type; a value of another type is stored as an object. */
  @Override
  public void setAttribute(String name, Any value, int displayHint) {
    try {
      switch (value == null ? Any.TYPE_NULL : value.getType()) {
        case Any.TYPE_BOOLEAN:
          setAttribute(name, value.getBoolean());
          break;
        case Any.TYPE_INT32:
          setAttribute(name, value.getInt32(), displayHint);
          break;
        case Any.TYPE_INT64:
          setAttribute(name, value.getInt64(), displayHint);
          break;
        case Any.TYPE_FLOAT:
          setAttribute(name, value.getFloat(), displayHint);
          break;
        case Any.TYPE_DOUBLE:
          setAttribute(name, value.getDouble(), displayHint);
          break;
        case Any.TYPE_STRING:
          setAttribute(name, value.getString(), displayHint);
          break;
        case Any.TYPE_NULL:
          setAttribute(name, (String) null, displayHint);
          break;
        default:
          setAttribute(name, value.getObject(), displayHint);
      }
    } catch (DirectoryException e) {
      throw new IllegalArgumentException("Cannot store " + name + " in a native map", e);
    }
  }

  /** The value of {@code name} as an {@link Attribute}, or null when the map has none. */
  @Override
  public Any getAttribute(String name) {
    if (!containsKey(name)) {
      return null;
    }
    try {
      return new Attribute(get(name));
    } catch (DirectoryException e) {
      // A value with no Java form reads as absent.
      return null;
    }
  }

  @Override
  public synchronized void close() {
    long handle = _nativePtr;
    _nativePtr = 0;
    if (handle != 0) {
      close(handle);
    }
  }
}
