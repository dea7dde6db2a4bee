package com.vesk.tessary;

import java.io.Serializable;
import java.util.LinkedHashMap;
import java.util.Map;

/** Named values held on the Java side, kept in the order they were first added. */
public class Attributes implements AnyMap, Serializable {
  private static final long serialVersionUID = 1L;

  private final Map<String, Any> values = new LinkedHashMap<>();
  private final Map<String, Integer> displayHints = new LinkedHashMap<>();

  public Attributes() {}

  /** Adds a value, or replaces the value of that name in its place. */
  @Override
  public void setAttribute(String name, Any value, int displayHint) {
    values.put(name, value);
    displayHints.put(name, displayHint);
  }

  public void setAttribute(String name, Any value) {
    setAttribute(name, value, 0);
  }

  @Override
  public Any getAttribute(String name) {
    return values.get(name);
  }

  @Override
  public int getDisplayHint(String name) {
    return displayHints.getOrDefault(name, 0);
  }

  @Override
  public String[] getAttributeNames() {
    return values.keySet().toArray(new String[0]);
  }

  public boolean containsKey(Object name) {
    return values.containsKey(name);
  }

  /** Removes the value of that name and returns it, or null. */
  public Any removeAttribute(String name) {
    displayHints.remove(name);
    return values.remove(name);
  }

  @Override
  public int size() {
    return values.size();
  }

  @Override
  public String toString() {
    return values.toString();
  }
}
