package com.vesk.tessary;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.DynamicTest.dynamicTest;

import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class DirNameTest {
  private static DirName name(boolean rooted, boolean domain, DirNameEntry... entries) {
    DirName name = new DirName();
    name.setLeadingSlash(rooted);
    name.setDomainLeadingSlash(domain);
    for (DirNameEntry entry : entries) {
      name.append(entry);
    }
    return name;
  }

  private static DirNameEntry expressionEntry() {
    DirNameEntry entry = new DirNameEntry();
    entry.setClassnameExpression("kind");
    entry.setAttributeExpression("name", "x+1");
    return entry;
  }

  private static DirNameEntry quotedExpressions() {
    DirNameEntry entry = new DirNameEntry();
    entry.setClassnameExpression("a:b");
    entry.setAttributeExpression("v", "f(a,b)");
    return entry;
  }

  private static DirNameEntry mixedEntry() {
    DirNameEntry entry = new DirNameEntry("endpoint", "name", "ssh");
    entry.setAttribute("port", new Attribute(22));
    entry.setAttribute("note", new Attribute((String) null));
    return entry;
  }

  private static DynamicTest prints(String title, String expected, Object name) {
    return dynamicTest(title, () -> assertEquals(expected, name.toString()));
  }

  // The text must be what the native name parser reads back into the same name.
  @TestFactory
  Stream<DynamicTest> textFormIsWhatTheNameParserReads() {
    DirNameEntry domain = new DirNameEntry("domain", "name", "d");
    DirNameEntry host = new DirNameEntry("host", "name", "h");
    return Stream.of(prints("empty", "", name(false, false)),
        prints("root", "/", name(true, false)), prints("domain root", "//", name(false, true)),
        prints("relative", "host:name=\"h\"", name(false, false, host)),
        prints("rooted path",
            "/a:/b:", name(true, false, new DirNameEntry("a"), new DirNameEntry("b"))),
        prints("domain reference", "//domain:name=\"d\"/host:name=\"h\"",
            name(false, true, domain, host)),
        prints("expressions", "<kind>:name=<x+1>", expressionEntry()),
        prints("non-string values", "endpoint:name=\"ssh\",port=\"22\",note=\"\"", mixedEntry()),
        prints("quoted delimiters", "\"a:b/c\":\"x=y,z\"=\"1,2/3\"",
            new DirNameEntry("a:b/c", "x=y,z", "1,2/3")),
        prints("quotes doubled", "\"q\"\"\":v=\"say \"\"hi\"\"\"",
            new DirNameEntry("q\"", "v", "say \"hi\"")),
        prints("a bracket that opens no expression", "\"<x>\":v=\"<y>\"",
            new DirNameEntry("<x>", "v", "<y>")),
        prints("expression with delimiters", "<\"a:b\">:v=<\"f(a,b)\">", quotedExpressions()));
  }

  @Test
  void aNameIsNeverBothRootedAndADomainReference() {
    DirName name = name(true, false);
    name.setDomainLeadingSlash(true);
    assertFalse(name.isLeadingSlash());
    name.setLeadingSlash(true);
    assertFalse(name.isDomainLeadingSlash());
    name.setDomainLeadingSlash(false);
    assertTrue(name.isLeadingSlash(), "clearing one flag leaves the other");
  }

  @Test
  void attributesKeepTheirPlaceAndKindWhenReplaced() {
    DirNameEntry entry = new DirNameEntry("host", "name", "box1");
    entry.setAttribute("zone", "east");
    entry.setAttributeExpression("name", "n");

    assertEquals("host:name=<n>,zone=\"east\"", entry.toString());
    assertTrue(entry.isAttributeExpression("name"));
    assertEquals("n", entry.getStringAttribute("name"));

    entry.setAttribute("name", "box2");
    assertFalse(entry.isAttributeExpression("name"));
    assertEquals("box2", entry.getStringAttribute("name"));
    assertNull(entry.getAttribute("missing"));
  }

  @Test
  void aPlainClassNameClearsTheExpressionFlag() {
    DirNameEntry entry = expressionEntry();
    entry.setClassname("host");
    assertFalse(entry.isClassExpression());
    assertEquals("host:name=<x+1>", entry.toString());
  }
}
