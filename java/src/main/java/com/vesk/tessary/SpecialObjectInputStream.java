package com.vesk.tessary;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.ObjectInputStream;
import java.io.ObjectStreamClass;

/**
 * Reads objects serialised by a peer. Classes are looked up through the calling
 * thread's context class loader first, so objects of classes that a provider
 * brought with its own class loader can be read back on the thread serving it.
 */
public class SpecialObjectInputStream extends ObjectInputStream {
  public SpecialObjectInputStream(ByteArrayInputStream in) throws IOException {
    super(in);
  }

  @Override
  protected Class<?> resolveClass(ObjectStreamClass desc)
      throws IOException, ClassNotFoundException {
    ClassLoader loader = Thread.currentThread().getContextClassLoader();
    if (loader != null) {
      try {
        return Class.forName(desc.getName(), false, loader);
      } catch (ClassNotFoundException e) {
        // Fall back to the default lookup, which also knows primitive types.
      }
    }
    return super.resolveClass(desc);
  }
}
