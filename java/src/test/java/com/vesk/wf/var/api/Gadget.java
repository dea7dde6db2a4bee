package com.vesk.wf.var.api;

/** A class without an objectID: it cannot become a prototype. */
public class Gadget {
  public static String hello() {
    return "hello";
  }
}
