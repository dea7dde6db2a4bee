package com.vesk.tessary;

/**
 * The filter of a running search, handed to a Java provider's
 * {@link DirectorySPI#search}. Valid only during that call.
 */
public class SearchHelper {
  private long nativePtr;

  public SearchHelper() {}

  public native boolean classMatches(String classname);

  public native boolean attributeMatches(String name, Attribute value);

  /** Whether the search asked for the attribute of that name. */
  public native boolean shouldAddAttribute(String name);
}
