package com.vesk.tessary;

import java.io.Serializable;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

/**
 * One component of a directory name: a class name and named attributes, for
 * instance {@code host:name="box1"}. The class name and attribute values may
 * instead be expressions, written between '&lt;' and '&gt;'.
 */
public class DirNameEntry implements Serializable {
  private static final long serialVersionUID = 1L;

  private String classname;
  private boolean classExpression;
  private final List<Item> items = new ArrayList<>();

  private static final class Item implements Serializable {
    private static final long serialVersionUID = 1L;

    final String name;
    Attribute value;
    String expression;

    Item(String name) {
      this.name = name;
    }
  }

  public DirNameEntry() {}

  public DirNameEntry(String classname) {
    this.classname = classname;
  }

  public DirNameEntry(String classname, String attributeName, String value) {
    this(classname);
    setAttribute(attributeName, value);
  }

  /** Parses one name component; a malformed text throws with the parse error's code. */
  public static native DirNameEntry createFromString(String text) throws DirectoryException;

  public String getClassname() {
    return classname;
  }

  public void setClassname(String classname) {
    this.classname = classname;
    this.classExpression = false;
  }

  public void setClassnameExpression(String expression) {
    this.classname = expression;
    this.classExpression = true;
  }

  public boolean isClassExpression() {
    return classExpression;
  }

  /** Sets a value; an attribute of that name keeps its place. */
  public void setAttribute(String name, Attribute value) {
    Item item = itemFor(name);
    item.value = value;
    item.expression = null;
  }

  public void setAttribute(String name, String value) {
    setAttribute(name, new Attribute(value));
  }

  public void setAttributeExpression(String name, String expression) {
    Item item = itemFor(name);
    item.value = null;
    item.expression = expression;
  }

  /** The value of that name (an expression reads as its text), or null. */
  public Attribute getAttribute(String name) {
    Item item = find(name);
    if (item == null) {
      return null;
    }
    return item.expression != null ? new Attribute(item.expression) : item.value;
  }

  /** The text of that attribute: the expression, or a string value; otherwise null. */
  public String getStringAttribute(String name) {
    Item item = find(name);
    if (item == null) {
      return null;
    }
    if (item.expression != null) {
      return item.expression;
    }
    Object value = item.value == null ? null : item.value.getObject();
    return value instanceof String ? (String) value : null;
  }

  public boolean isAttributeExpression(String name) {
    Item item = find(name);
    return item != null && item.expression != null;
  }

  public String[] getAttributeNames() {
    return items.stream().map(item -> item.name).toArray(String[] ::new);
  }

  private Item itemFor(String name) {
    Item item = find(name);
    if (item == null) {
      item = new Item(name);
      items.add(item);
    }
    return item;
  }

  private Item find(String name) {
    for (Item item : items) {
      if (item.name.equals(name)) {
        return item;
      }
    }
    return null;
  }

  /**
   * The text form that the native name parser reads back: the class, ':', then
   * {@code name="value"} or {@code name=<expression>} items separated by ','.
   * An expression class keeps its brackets so that it stays an expression.
   * A part holding a character the parser would take as a delimiter is written
   * between double quotes, with each double quote in it doubled; values are
   * always quoted.
   */
  @Override
  public String toString() {
    StringBuilder text = new StringBuilder();
    String cls = classname == null ? "" : classname;
    if (classExpression) {
      text.append('<');
      appendField(text, cls, ":/", false);
      text.append('>');
    } else {
      appendField(text, cls, ":/", true);
    }
    text.append(':');
    for (int i = 0; i < items.size(); i++) {
      Item item = items.get(i);
      if (i > 0) {
        text.append(',');
      }
      appendField(text, item.name, "=,/", false);
      text.append('=');
      if (item.expression != null) {
        text.append('<');
        appendField(text, item.expression, ",/", false);
        text.append('>');
      } else {
        Object value = item.value == null ? null : item.value.getObject();
        appendQuoted(text, value == null ? "" : value.toString());
      }
    }
    return text.toString();
  }

  private static void appendField(
      StringBuilder text, String field, String specials, boolean bracketOpens) {
    boolean quote = field.indexOf('"') >= 0 || (bracketOpens && field.startsWith("<"));
    for (int i = 0; !quote && i < specials.length(); i++) {
      quote = field.indexOf(specials.charAt(i)) >= 0;
    }
    if (quote) {
      appendQuoted(text, field);
    } else {
      text.append(field);
    }
  }

  private static void appendQuoted(StringBuilder text, String field) {
    text.append('"').append(field.replace("\"", "\"\"")).append('"');
  }

  @Override
  public boolean equals(Object other) {
    return other instanceof DirNameEntry && toString().equals(other.toString());
  }

  @Override
  public int hashCode() {
    return Objects.hashCode(toString());
  }
}
