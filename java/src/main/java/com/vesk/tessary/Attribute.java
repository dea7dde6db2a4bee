package com.vesk.tessary;

import java.io.Serializable;
import java.util.Objects;

/** A value held on the Java side. */
public class Attribute implements Any, Serializable {
  private static final long serialVersionUID = 1L;

  private final int type;
  private int mtsType;
  private final Object value;

  public Attribute(boolean value) {
    this(TYPE_BOOLEAN, 0, value);
  }

  public Attribute(int value) {
    this(TYPE_INT32, 0, value);
  }

  public Attribute(long value) {
    this(TYPE_INT64, 0, value);
  }

  public Attribute(float value) {
    this(TYPE_FLOAT, 0, value);
  }

  public Attribute(double value) {
    this(TYPE_DOUBLE, 0, value);
  }

  /** A plain string; a null text makes a string value without text. */
  public Attribute(String value) {
    this(TYPE_STRING, MTS_PLAIN_STRING, value);
  }

  /**
   * Wraps an object. Boxed numbers, booleans and strings become values of their
   * own type, so the typed getters answer for them.
   */
  public Attribute(Object value) {
    this(typeOf(value), value instanceof String ? MTS_PLAIN_STRING : 0, value);
  }

  private Attribute(int type, int mtsType, Object value) {
    this.type = type;
    this.mtsType = mtsType;
    this.value = value;
  }

  private static int typeOf(Object value) {
    if (value == null) {
      return TYPE_NULL;
    } else if (value instanceof Boolean) {
      return TYPE_BOOLEAN;
    } else if (value instanceof Integer) {
      return TYPE_INT32;
    } else if (value instanceof Long) {
      return TYPE_INT64;
    } else if (value instanceof Float) {
      return TYPE_FLOAT;
    } else if (value instanceof Double) {
      return TYPE_DOUBLE;
    } else if (value instanceof String) {
      return TYPE_STRING;
    } else if (value instanceof AnyArray) {
      return TYPE_ARRAY;
    } else if (value instanceof AnyMap) {
      return TYPE_MAP;
    }
    return TYPE_REFERENCE;
  }

  @Override
  public int getType() {
    return type;
  }

  @Override
  public int getMtsType() {
    return mtsType;
  }

  @Override
  public void setMtsType(int mtsType) {
    this.mtsType = mtsType;
  }

  @Override
  public int getInt32() throws TypeException {
    return (Integer) expect(TYPE_INT32);
  }

  @Override
  public long getInt64() throws TypeException {
    return (Long) expect(TYPE_INT64);
  }

  @Override
  public float getFloat() throws TypeException {
    return (Float) expect(TYPE_FLOAT);
  }

  @Override
  public double getDouble() throws TypeException {
    return (Double) expect(TYPE_DOUBLE);
  }

  @Override
  public boolean getBoolean() throws TypeException {
    return (Boolean) expect(TYPE_BOOLEAN);
  }

  @Override
  public String getString() throws TypeException {
    return (String) expect(TYPE_STRING);
  }

  @Override
  public Object getObject() {
    return value;
  }

  private Object expect(int wanted) throws TypeException {
    if (type != wanted) {
      throw new TypeException();
    }
    return value;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof Attribute)) {
      return false;
    }
    Attribute that = (Attribute) other;
    return type == that.type && mtsType == that.mtsType && Objects.equals(value, that.value);
  }

  @Override
  public int hashCode() {
    return Objects.hash(type, mtsType, value);
  }

  @Override
  public String toString() {
    return String.valueOf(value);
  }
}
