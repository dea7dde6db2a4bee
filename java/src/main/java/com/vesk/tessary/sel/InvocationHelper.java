package com.vesk.tessary.sel;

import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Map;
import java.util.Set;

/**
 * Calls Java methods and constructors by name for scripts. A member is chosen
 * among the public ones whose parameters accept the arguments (boxed values are
 * unboxed and widened as in a Java call); among several, the most specific wins.
 * An exception thrown by the member arrives wrapped in an
 * {@link java.lang.reflect.InvocationTargetException}.
 */
public final class InvocationHelper {
  // clang-format off
  private static final Map<Class<?>, Class<?>> BOXES = Map.of(
      boolean.class, Boolean.class,
      byte.class, Byte.class,
      short.class, Short.class,
      char.class, Character.class,
      int.class, Integer.class,
      long.class, Long.class,
      float.class, Float.class,
      double.class, Double.class);

  // For each primitive, the primitives whose values it takes by widening.
  private static final Map<Class<?>, Set<Class<?>>> WIDENED_FROM = Map.of(
      short.class, Set.of(byte.class),
      int.class, Set.of(byte.class, short.class, char.class),
      long.class, Set.of(byte.class, short.class, char.class, int.class),
      float.class, Set.of(byte.class, short.class, char.class, int.class, long.class),
      double.class,
          Set.of(byte.class, short.class, char.class, int.class, long.class, float.class));
  // clang-format on

  private InvocationHelper() {}

  /**
   * Calls {@code name} with {@code args}: a static method when {@code target}
   * is a class, else an instance method of {@code target}.
   */
  public static Object invoke(Object target, Object[] args, String name) throws Exception {
    Object[] actual = args == null ? new Object[0] : args;
    boolean isStatic = target instanceof Class;
    Class<?> type = isStatic ? (Class<?>) target : target.getClass();
    Method best = null;
    for (Method method : type.getMethods()) {
      if (method.getName().equals(name) && Modifier.isStatic(method.getModifiers()) == isStatic
          && accepts(method, actual) && (best == null || moreSpecific(method, best))) {
        best = method;
      }
    }
    if (best == null) {
      throw new NoSuchMethodException(
          type.getName() + "." + name + " for " + actual.length + " arguments");
    }
    return best.invoke(isStatic ? null : target, actual);
  }

  /** Makes a new instance of the class named {@code className} with {@code args}. */
  public static Object construct(String className, Object[] args) throws Exception {
    Object[] actual = args == null ? new Object[0] : args;
    Class<?> type = Class.forName(className, true, classLoader());
    Constructor<?> best = null;
    for (Constructor<?> constructor : type.getConstructors()) {
      if (accepts(constructor, actual) && (best == null || moreSpecific(constructor, best))) {
        best = constructor;
      }
    }
    if (best == null) {
      throw new NoSuchMethodException(className + ".<init> for " + actual.length + " arguments");
    }
    return best.newInstance(actual);
  }

  private static ClassLoader classLoader() {
    ClassLoader loader = Thread.currentThread().getContextClassLoader();
    return loader != null ? loader : InvocationHelper.class.getClassLoader();
  }

  private static boolean accepts(Executable member, Object[] args) {
    Class<?>[] parameters = member.getParameterTypes();
    if (parameters.length != args.length) {
      return false;
    }
    for (int i = 0; i < args.length; i++) {
      if (!accepts(parameters[i], args[i])) {
        return false;
      }
    }
    return true;
  }

  private static boolean accepts(Class<?> parameter, Object arg) {
    if (arg == null) {
      return !parameter.isPrimitive();
    }
    if (!parameter.isPrimitive()) {
      return parameter.isInstance(arg);
    }
    Class<?> primitive = primitiveOf(arg.getClass());
    return primitive == parameter
        || primitive != null && WIDENED_FROM.getOrDefault(parameter, Set.of()).contains(primitive);
  }

  private static Class<?> primitiveOf(Class<?> box) {
    for (Map.Entry<Class<?>, Class<?>> entry : BOXES.entrySet()) {
      if (entry.getValue() == box) {
        return entry.getKey();
      }
    }
    return null;
  }

  /** Whether every parameter of {@code a} fits the matching parameter of {@code b}. */
  private static boolean moreSpecific(Executable a, Executable b) {
    Class<?>[] pa = a.getParameterTypes();
    Class<?>[] pb = b.getParameterTypes();
    for (int i = 0; i < pa.length; i++) {
      if (!fits(pa[i], pb[i])) {
        return false;
      }
    }
    return true;
  }

  private static boolean fits(Class<?> narrower, Class<?> wider) {
    if (narrower.isPrimitive() && wider.isPrimitive()) {
      return narrower == wider || WIDENED_FROM.getOrDefault(wider, Set.of()).contains(narrower);
    }
    if (narrower.isPrimitive()) {
      return wider.isAssignableFrom(BOXES.get(narrower));
    }
    return wider.isAssignableFrom(narrower);
  }
}
