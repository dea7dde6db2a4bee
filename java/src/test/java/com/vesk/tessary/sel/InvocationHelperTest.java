package com.vesk.tessary.sel;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.DynamicTest.dynamicTest;

import com.vesk.tessary.NotFoundException;
import java.lang.reflect.InvocationTargetException;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class InvocationHelperTest {
  public static class Widget {
    private final String label;

    public Widget() {
      this("plain");
    }

    public Widget(String label) {
      this.label = label;
    }

    public Widget(int size) {
      this("size " + size);
    }

    public static String describe(Object value) {
      return "object";
    }

    public static String describe(String value) {
      return "string";
    }

    public static long twice(long value) {
      return value * 2;
    }

    public static double half(double value) {
      return value / 2;
    }

    public String label() {
      return label;
    }

    public String join(String a, Integer b) {
      return a + b;
    }

    public void fail() throws NotFoundException {
      throw new NotFoundException("widget");
    }
  }

  private static DynamicTest calls(
      String name, Object target, String member, Object expected, Object... args) {
    return dynamicTest(
        name, () -> assertEquals(expected, InvocationHelper.invoke(target, args, member)));
  }

  @TestFactory
  Stream<DynamicTest> invokeChoosesTheMemberThatFitsTheArguments() {
    Widget widget = new Widget("w");
    return Stream.of(
        calls("static, most specific overload", Widget.class, "describe", "string", "x"),
        calls("static, only the general overload fits", Widget.class, "describe", "object", 5),
        calls("boxed int widened to long", Widget.class, "twice", 10L, 5),
        calls("boxed long widened to double", Widget.class, "half", 2.5, 5L),
        calls("instance, no arguments", widget, "label", "w"),
        calls("instance, null for an object parameter", widget, "join", "xnull", "x", null),
        calls("inherited method", widget, "toString", widget.toString()));
  }

  private static void refused(String why, Object target, String member, Object... args) {
    assertThrows(
        NoSuchMethodException.class, () -> InvocationHelper.invoke(target, args, member), why);
  }

  @Test
  void argumentsThatFitNoMemberAreRefused() {
    refused("too many arguments", new Widget(), "label", 1);
    refused("no narrowing", Widget.class, "twice", 2.5);
    refused("null for a primitive", Widget.class, "twice", (Object) null);
    refused("instance method on the class", Widget.class, "label");
  }

  @Test
  void anExceptionOfTheMemberArrivesAsItsCause() {
    InvocationTargetException thrown = assertThrows(
        InvocationTargetException.class, () -> InvocationHelper.invoke(new Widget(), null, "fail"));
    assertInstanceOf(NotFoundException.class, thrown.getCause());
    assertEquals(15, ((NotFoundException) thrown.getCause()).getErrorCode());
  }

  @Test
  void constructChoosesTheConstructorThatFitsTheArguments() throws Exception {
    String name = Widget.class.getName();
    assertEquals("plain", ((Widget) InvocationHelper.construct(name, null)).label());
    assertEquals("box", ((Widget) InvocationHelper.construct(name, new Object[] {"box"})).label());
    assertEquals("size 3", ((Widget) InvocationHelper.construct(name, new Object[] {3})).label());
    assertThrows(
        NoSuchMethodException.class, () -> InvocationHelper.construct(name, new Object[] {1, 2}));
    assertThrows(
        ClassNotFoundException.class, () -> InvocationHelper.construct("no.such.Type", null));
  }

  @Test
  void callHelperAnswersScriptMemberCalls() throws Exception {
    assertEquals("string", Parser.callHelper(Widget.class, null, "describe", new Object[] {"x"}));
    assertEquals("w", Parser.callHelper(new Widget("w"), null, "label", new Object[0]));
  }
}
