package com.vesk.tessary;

/** Values the native library asks of the framework while it starts. */
public final class FrameworkHelper {
  private FrameworkHelper() {}

  /** The primitive classes, in the order int, long, float, double. */
  public static Class<?>[] getPrimitiveTypes() {
    return new Class<?>[] {int.class, long.class, float.class, double.class};
  }
}
