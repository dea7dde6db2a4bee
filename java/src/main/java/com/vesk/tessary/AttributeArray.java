package com.vesk.tessary;

import java.util.ArrayList;

/** An array of values held on the Java side. */
public class AttributeArray extends ArrayList<Any> implements AnyArray {
  private static final long serialVersionUID = 1L;

  public AttributeArray() {}

  // Declared here so that the method exists with the element type in its signature.
  @Override
  public boolean add(Any value) {
    return super.add(value);
  }
}
