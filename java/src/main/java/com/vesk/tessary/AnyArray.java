package com.vesk.tessary;

/** An ordered list of values. */
public interface AnyArray {
  int size();

  Any get(int index);

  /** Replaces the element at {@code index} and returns the element it replaced. */
  Any set(int index, Any value);

  boolean add(Any value);

  void clear();
}
