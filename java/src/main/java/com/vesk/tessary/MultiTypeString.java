package com.vesk.tessary;

import java.io.Serializable;

/** A text together with the type it stands for (one of the string subtypes of {@link Any}). */
public class MultiTypeString implements Serializable {
  private static final long serialVersionUID = 1L;

  private final int type;
  private final String value;

  public MultiTypeString(int type, String value) {
    this.type = type;
    this.value = value;
  }

  public int getType() {
    return type;
  }

  public String getValue() {
    return value;
  }

  @Override
  public String toString() {
    return value;
  }
}
