package com.vesk.tessary.demo;

import com.vesk.tessary.Any;
import com.vesk.tessary.Attribute;
import com.vesk.tessary.DirName;
import com.vesk.tessary.DirNameEntry;
import com.vesk.tessary.DirectoryException;
import com.vesk.tessary.MultiTypeString;
import com.vesk.tessary.TesLibrary;
import com.vesk.tessary.TessaryImpl;
import com.vesk.tessary.TessaryProperties;
import com.vesk.tessary.sel.CAny;
import com.vesk.tessary.sel.CAnyArray;
import com.vesk.tessary.sel.CAnyMap;
import com.vesk.tessary.sel.CVariableSet;
import com.vesk.tessary.sel.Parser;
import com.vesk.tessary.sel.Result;
import com.vesk.tessary.sel.Strings;
import com.vesk.tessary.sel.impl.SelMapCImpl;

import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Loads the native library the way the framework does, starts it and logs
 * through it, then shows what reached the log file. Then it builds a map of
 * native values through the value natives, prints its JSON and query forms
 * and reads the values back. Its host program names a properties file, which
 * the Java side reads through the library before and after an edit. Last,
 * it runs a script that calls back into a Java class, evaluates a condition
 * over variables set from Java and expands a template.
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

    System.out.println();
    showProperties();

    System.out.println();
    showNames();

    System.out.println();
    showAcl();

    System.out.println();
    showDirectory();
    showRemoteDirectory();

    System.out.println();
    showScripts();
  }

  /** A Java class scripts call by its short name; the library answers through Parser.callHelper. */
  public static final class Inventory {
    public static final int objectID = 20001;

    private final String name;
    private final int cpus;

    private Inventory(String name, int cpus) {
      this.name = name;
      this.cpus = cpus;
    }

    public static Inventory lookup(String name) throws DirectoryException {
      if (!name.startsWith("box")) {
        throw new DirectoryException(15, "no host " + name);
      }
      return new Inventory(name, 4 * name.length());
    }

    public String name() {
      return name;
    }

    public int cpus() {
      return cpus;
    }
  }

  /** Scripts run from Java over variables Java sets, with a Java class they call into. */
  private static void showScripts() throws Exception {
    System.out.println("--- scripts ---");
    Parser.registerPrototype(Inventory.class);
    CVariableSet vars = Parser.buildRootVarSet();
    Parser.defineMtsString(vars, "site", new MultiTypeString(1, "lab"));
    Parser.defineMtsString(vars, "role", new MultiTypeString(1, "db"));

    String script = "var h = Inventory.lookup(\"box1\");\n"
        + "console.println(h.name() + \" in \" + site + \" has \" + h.cpus() + \" cpus\");";
    System.out.println("script:\n  " + script.replace("\n", "\n  "));
    System.out.print("output: " + run(script, vars).getOutput());

    String condition = "role == \"db\" && site != \"prod\"";
    try (Parser p = new Parser(condition, "condition", vars)) {
      p.open(false);
      p.parse();
      System.out.println(condition + " -> " + p.executeExpression(null, null).getValue().getBoolean());
    }

    String template = "Welcome to <?site?>: this host serves <?role?> (<?role.length?> letters).";
    Result expanded = Strings.expand(null, "motd", template, vars, false, false, 0);
    System.out.println("template: " + template);
    System.out.println("expanded: " + expanded.getValue().getString());
    Result broken = Strings.expand(null, "motd", "Welcome to <?site +?>", vars, false, false, 0);
    System.out.println("broken template -> " + broken.getError());
  }

  private static Result run(String script, CVariableSet vars) {
    try (Parser p = new Parser(script, "demo.js", vars)) {
      p.open(false);
      Result parsed = p.parseScript();
      return parsed.isSuccess() ? p.executeScript(null, null) : parsed;
    }
  }

  /** The host asks the library who may do what under one ACL. */
  private static void showAcl() {
    System.out.println("--- an access-control list ---");
    // Owners, group owners, two unused fields, then one entry per field.
    String acl = "0`alice@corp`ops@corp```A,everyone@builtin/,read`D,bob@corp/,write"
        + "`A,owner@builtin/,write`A,ops@corp/g,deploy";
    System.out.println("ACL: " + acl);
    String[][] principals = {
      {"alice", "1`alice@corp,1,staff@corp`alice@corp,1,ops@corp`alice@ssh,secret-token,wheel"},
      {"bob", "1`bob@corp,1`bob@corp,1,ops@corp"},
      {"carol", "1`carol@corp,1`carol@corp,1"},
      {"root", "1`root@corp,1`root@corp,1,Administrators@corp"},
    };
    String[] permissions = {"read", "write", "deploy", "delete"};
    StringBuilder header = new StringBuilder(String.format("%-8s", ""));
    for (String permission : permissions) {
      header.append(String.format("%-8s", permission));
    }
    System.out.println(header);
    for (String[] p : principals) {
      StringBuilder row = new StringBuilder(String.format("%-8s", p[0]));
      for (String permission : permissions) {
        boolean granted = DemoHost.checkAcl(p[1], "corp", acl, permission);
        row.append(String.format("%-8s", granted ? "yes" : "no"));
      }
      System.out.println(row);
    }
  }

  /** A directory tree the host serves in this process, and names resolved through it. */
  private static void showDirectory() {
    System.out.println("--- a directory tree served in the process ---");
    System.out.print(DemoHost.directoryTour());
  }

  /**
   * The project's directory server, started here, read over TLS through a
   * client session; then the server stops and comes back, and the session
   * reconnects by itself. Skipped when no server program is given
   * (-Dtessary.dirserver=PATH).
   */
  private static void showRemoteDirectory() throws Exception {
    String server = System.getProperty("tessary.dirserver");
    if (server == null) {
      return;
    }
    System.out.println("--- a directory server reached over TLS ---");
    Path pki = Files.createTempDirectory("tessary-demo-pki");
    Process running = startServer(server, pki, "127.0.0.1:0");
    String address = readListening(running);
    String port = address.substring(address.lastIndexOf(':') + 1);
    System.out.println("tessary-dirserver listening on " + address);
    Process issue = new ProcessBuilder(server, "--pki", pki.toString(), "--issue-session", "demo",
        "--out", pki.resolve("demo").toString()).inheritIO().start();
    if (issue.waitFor() != 0) {
      throw new IllegalStateException("the server did not issue a session certificate");
    }
    long session = DemoHost.remoteOpen("localhost", port, pki.resolve("demo.crt").toString(),
        pki.resolve("demo.key").toString(), pki.resolve("ca.crt").toString());
    if (session == 0) {
      throw new IllegalStateException("no session to the directory server");
    }
    try {
      System.out.print(DemoHost.remoteTour(session));
      System.out.println("connected: " + DemoHost.remoteConnected(session));
      running.destroy();  // SIGTERM: the server stops cleanly
      running.waitFor();
      waitFor(() -> !DemoHost.remoteConnected(session), 20000);
      System.out.println("server stopped; connected: " + DemoHost.remoteConnected(session));
      running = startServer(server, pki, "127.0.0.1:" + port);
      readListening(running);
      waitFor(() -> DemoHost.remoteConnected(session), 30000);
      System.out.println("server back; connected: " + DemoHost.remoteConnected(session));
      System.out.print(DemoHost.remoteTour(session));
    } finally {
      DemoHost.remoteClose(session);
      running.destroy();
      running.waitFor();
      try (java.util.stream.Stream<Path> files = Files.walk(pki)) {
        files.sorted(java.util.Comparator.reverseOrder()).forEach(f -> f.toFile().delete());
      }
    }
  }

  private static Process startServer(String server, Path pki, String listen) throws Exception {
    return new ProcessBuilder(server, "--listen", listen, "--pki", pki.toString())
        .redirectError(ProcessBuilder.Redirect.INHERIT).start();
  }

  /** The address in the server's "listening on HOST:PORT" line. */
  private static String readListening(Process server) throws Exception {
    java.io.BufferedReader out = new java.io.BufferedReader(
        new java.io.InputStreamReader(server.getInputStream(), java.nio.charset.StandardCharsets.UTF_8));
    for (String line; (line = out.readLine()) != null; ) {
      if (line.startsWith("listening on ")) {
        return line.substring("listening on ".length()).trim();
      }
    }
    throw new IllegalStateException("the directory server did not start");
  }

  private static void waitFor(java.util.function.BooleanSupplier done, long ms) throws Exception {
    long until = System.nanoTime() + ms * 1_000_000L;
    while (!done.getAsBoolean() && System.nanoTime() < until) {
      Thread.sleep(50);
    }
  }

  /** Directory names parsed by the library, read back in Java, and a malformed one. */
  private static void showNames() {
    System.out.println("--- directory names ---");
    String text = "//lab:name=west/host:name=box1/endpoint:name=ssh,port=22/"
        + "file:path=\"/etc/motd\",note=\"a, b: c\"";
    DirName name;
    try {
      name = DirName.createFromString(text);
    } catch (DirectoryException e) {
      throw new IllegalStateException("the demo's name does not parse", e);
    }
    System.out.println("parsed:  " + text);
    System.out.println("printed: " + name + " (" + name.size() + " components, domain reference "
        + name.isDomainLeadingSlash() + ")");
    for (int i = 0; i < name.size(); i++) {
      DirNameEntry entry = name.get(i);
      StringBuilder attrs = new StringBuilder();
      for (String attr : entry.getAttributeNames()) {
        attrs.append(' ').append(attr).append('=').append('[')
            .append(entry.getStringAttribute(attr)).append(']');
      }
      System.out.println("  " + i + ": class " + entry.getClassname() + attrs);
    }
    for (String bad : new String[] {"host", "host:name", "host:name=\"box1", "<host:name=x"}) {
      try {
        DirName.createFromString(bad);
        System.out.println("  " + bad + " parsed?");
      } catch (DirectoryException e) {
        System.out.println("  " + bad + " -> " + e.getClass().getSimpleName() + " "
            + e.getErrorCode() + ": " + e.getMessage());
      }
    }
  }

  /** The host names a properties file; Java reads it, the file changes, the host re-reads it. */
  private static void showProperties() throws Exception {
    System.out.println("--- the properties file ---");
    DemoHost.load();
    Path file = Files.createTempFile("tessary-demo", ".properties");
    try {
      Files.writeString(file, "# demo settings\nagent_name: box1\npoll_seconds: 30\n"
          + "log_java: WARNING\nverbose: off\n");
      DemoHost.setPropertiesPath(file.toString());
      System.out.println("host reads " + file + ": " + DemoHost.testProperties());
      printProperties();

      System.out.println("unchanged file, read again: " + DemoHost.testProperties());

      Files.writeString(file, "agent_name: box1.example.org\npoll_seconds: 45\nverbose: on\n");
      System.out.println("after an edit: " + DemoHost.testProperties());
      printProperties();

      Files.writeString(file, "agent_name: box2\na line without a separator\n");
      System.out.println("after a broken edit: " + DemoHost.testProperties()
          + " (the previous settings stay)");
      printProperties();
    } finally {
      DemoHost.setPropertiesPath(null);
      Files.deleteIfExists(file);
    }
  }

  private static void printProperties() {
    System.out.println("  agent_name = " + TessaryProperties.getStringProperty("agent_name", "?")
        + ", poll_seconds = " + TessaryProperties.getIntProperty("poll_seconds", -1)
        + ", log_java = " + TessaryProperties.getLevelProperty("log_java", 3)
        + ", verbose = " + TessaryProperties.getBooleanProperty("verbose", false));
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
