package com.vesk.tessary;

/** Named values, each with a display hint for user interfaces. */
public interface AnyMap {
  /** Adds a value, or replaces the value of that name. */
  void setAttribute(String name, Any value, int displayHint);

  /** The value of that name, or null. */
  Any getAttribute(String name);

  /** The display hint of that name, or 0. */
  int getDisplayHint(String name);

  /** The names, in the order they were added. */
  String[] getAttributeNames();

  int size();
}
