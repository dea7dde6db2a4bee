package com.vesk.tessary.demo;

import com.vesk.tessary.Any;
import com.vesk.tessary.Attribute;
import com.vesk.tessary.TesLibrary;
import com.vesk.tessary.TessaryImpl;
import com.vesk.tessary.sel.CAny;
import com.vesk.tessary.sel.CAnyArray;
import com.vesk.tessary.sel.CAnyMap;
import com.vesk.tessary.sel.impl.SelMapCImpl;

import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Loads the native library the way the framework does, starts it and logs
 * through it, then shows what reached the log file. Then it builds a map of
 * native values through the value natives, prints its JSON and query forms
 * and reads the values back.
 */
public final class Demo {
  public static void main(String[] args) throws Exception {
    Path logFile = args.length > 0 ? Path.of(args[0]) : Files.createTempFile("tessary-demo", ".log");

    System.out.println("java.library.path = " + System.getProperty("java.library.path"));
    TesLibrary.load();
    System.out.println("loaded libtessary-native.so");

    int rc = TesLibrary.start();
    System.out.println("TesLibrary.start() returned " + rc);

    TesLibrary.setLog(logFile.toString());
    System.out.println("log file set to " + logFile);

    TessaryImpl tessary = new TessaryImpl();
    tessary.log("demo: hello from Java through the native log");
    tessary.log("demo: a second entry, written with one append");

    System.out.println();
    System.out.println("--- " + logFile + " ---");
    System.out.print(Files.readString(logFile));

    System.out.println();
    System.out.println("--- with the copy on standard output turned on ---");
    TesLibrary.logToStdout();
    tessary.log("demo: this entry goes to the file and to standard output");

    System.out.println();
    showValues(tessary);
  }

  /** A native map built from Java, its text forms, and its values read back. */
  private static void showValues(TessaryImpl tessary) throws Exception {
    System.out.println("--- a map of native values ---");
    try (CAnyMap map = new CAnyMap(); CAnyArray ports = new CAnyArray()) {
      map.setAttribute("host", "box1.example.org", 0);
      map.setAttribute("cpus", 8, 1);
      map.setAttribute("memory", 17179869184L, 2);
      map.setAttribute("load", 0.75, 0);
      map.setAttribute("up", true);
      map.setAttribute("owner", "Ren\u00e9e \uD83D\uDE00 & co", 0);
      Attribute port = new Attribute("22");
      port.setMtsType(6); // the text of a 32-bit integer
      map.setAttribute("port", port, 0);
      Attribute seen = new Attribute(1577836800123L);
      seen.setMtsType(Any.MTS_DATE);
      map.setAttribute("seen", seen, 0);
      ports.add(new Attribute(22));
      ports.add(new Attribute(443));
      map.setAttribute("ports", ports);

      System.out.println("JSON:  " + map.toJSON());
      System.out.println("query: " + map.toHTTPQuery());
      System.out.println("names: " + String.join(", ", map.getAttributeNames()));

      try (CAny cpus = (CAny) map.getAttribute("cpus");
          CAny owner = (CAny) map.getAttribute("owner");
          CAny when = (CAny) map.getAttribute("seen");
          CAny list = (CAny) map.getAttribute("ports")) {
        System.out.println("cpus = " + cpus.getInt32() + " (hint " + map.getDisplayHint("cpus") + ")");
        System.out.println("owner = " + owner.getString());
        System.out.println("seen = " + when.getObject() + " (" + when.getClassName() + ", "
            + when.getInt64() + " ms)");
        System.out.println("ports is " + list.getTypeName() + " " + list.getClassName() + ": "
            + list.toJSON());
        try {
          cpus.getString();
        } catch (com.vesk.tessary.TypeException e) {
          System.out.println("cpus.getString() throws " + e.getClass().getSimpleName());
        }
      }
    }

    SelMapCImpl scriptMap = (SelMapCImpl) tessary.createAttributes();
    scriptMap.put("answer", 42);
    scriptMap.setAttribute("name", "demo");
    System.out.println("script map: " + scriptMap + ", answer = " + scriptMap.get("answer"));
    scriptMap.close();
  }

  private Demo() {}
}
