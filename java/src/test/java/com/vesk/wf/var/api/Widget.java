package com.vesk.wf.var.api;

import com.vesk.tessary.DirectoryException;
import com.vesk.tessary.sel.CAny;
import com.vesk.tessary.sel.Result;
import com.vesk.tessary.sel.Strings;
import java.util.concurrent.atomic.AtomicInteger;

/** A Java class that scripts use as a prototype: its members answer through Parser.callHelper. */
public class Widget {
  public static final int objectID = 20101;

  private final String name;

  public Widget(String name) {
    this.name = name;
  }

  public static Widget make(String name) {
    return new Widget(name);
  }

  public String name() {
    return name;
  }

  /** Takes a Widget a script holds back as the same Java object. */
  public static String nameOf(Widget widget) {
    return widget.name + "!";
  }

  public int scaled(int factor) {
    return name.length() * factor;
  }

  public static Object fail(int code) throws DirectoryException {
    throw new DirectoryException(code);
  }

  public static Object boom() {
    throw new IllegalStateException("boom");
  }

  /** Expands a template from inside a script's call, on the script's own thread. */
  public static String expandInside(String template) {
    Result r = Strings.expand(null, "nested", template, null, false, false, 0);
    if (r == null || !r.isSuccess()) {
      return "failed";
    }
    try (CAny value = (CAny) r.getValue()) {
      return value.getString();
    } catch (Exception e) {
      return "failed: " + e;
    }
  }

  // How many scripts are between enter() and leave() at once, and the most seen.
  private static final AtomicInteger inside = new AtomicInteger();
  private static final AtomicInteger mostInside = new AtomicInteger();

  public static void enter() throws InterruptedException {
    mostInside.accumulateAndGet(inside.incrementAndGet(), Math::max);
    Thread.sleep(20);
  }

  public static void leave() {
    inside.decrementAndGet();
  }

  public static int mostInside() {
    return mostInside.get();
  }

  public String toJSON() {
    return "{\"widget\":\"" + name + "\"}";
  }
}
