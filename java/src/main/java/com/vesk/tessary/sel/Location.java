package com.vesk.tessary.sel;

/** A position in script source, one step of an error's traceback. */
public class Location {
  private final String function;
  private final String source;
  private final int line;
  private final int column;

  public Location(String function, String source, int line, int column) {
    this.function = function;
    this.source = source;
    this.line = line;
    this.column = column;
  }

  /** The function being run, or null at the top level. */
  public String getFunction() {
    return function;
  }

  public String getSource() {
    return source;
  }

  public int getLine() {
    return line;
  }

  public int getColumn() {
    return column;
  }

  @Override
  public String toString() {
    String where = source + ":" + line + ":" + column;
    return function == null ? where : function + " (" + where + ")";
  }
}
