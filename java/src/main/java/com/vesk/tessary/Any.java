package com.vesk.tessary;

/**
 * One typed value: a Java-held {@link Attribute} or a native-held
 * {@link com.vesk.tessary.sel.CAny}. The typed getters answer only for a value
 * of exactly that type and throw {@link TypeException} otherwise.
 */
public interface Any {
  int TYPE_NULL = 1;
  int TYPE_BOOLEAN = 2;
  int TYPE_INT32 = 3;
  int TYPE_INT64 = 4;
  int TYPE_FLOAT = 5;
  int TYPE_DOUBLE = 6;
  int TYPE_STRING = 7;
  /** A reference to a shared object. */
  int TYPE_REFERENCE = 8;
  int TYPE_CHAR = 9;
  int TYPE_UNDEFINED = 10;
  /** A map of named values. */
  int TYPE_MAP = 1001;
  /** An array of values. */
  int TYPE_ARRAY = 1030;

  /** Subtype of plain text strings. */
  int MTS_PLAIN_STRING = 1;
  /** Subtype of integers that hold a date in milliseconds since the epoch. */
  int MTS_DATE = 13;

  int getType();

  /** The subtype refining the type (0 when none). */
  int getMtsType();

  void setMtsType(int mtsType);

  int getInt32() throws TypeException;

  long getInt64() throws TypeException;

  float getFloat() throws TypeException;

  double getDouble() throws TypeException;

  boolean getBoolean() throws TypeException;

  String getString() throws TypeException;

  /** The value as a Java object: a box, a string, or the object held. */
  Object getObject();
}
