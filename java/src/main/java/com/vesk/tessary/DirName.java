package com.vesk.tessary;

import java.io.Serializable;
import java.util.ArrayList;
import java.util.List;

/**
 * A directory name: a path of {@link DirNameEntry} components, either relative,
 * rooted (written with a leading "/") or a domain reference (leading "//").
 */
public class DirName implements Serializable {
  private static final long serialVersionUID = 1L;

  private final List<DirNameEntry> entries = new ArrayList<>();
  private boolean leadingSlash;
  private boolean domainLeadingSlash;

  public DirName() {}

  /** Parses a name; a malformed text throws with the parse error's code. */
  public static native DirName createFromString(String text) throws DirectoryException;

  /** Marks the name rooted; a name is never both rooted and a domain reference. */
  public void setLeadingSlash(boolean leadingSlash) {
    this.leadingSlash = leadingSlash;
    if (leadingSlash) {
      domainLeadingSlash = false;
    }
  }

  public boolean isLeadingSlash() {
    return leadingSlash;
  }

  /** Marks the name a domain reference; a name is never both rooted and a domain reference. */
  public void setDomainLeadingSlash(boolean domainLeadingSlash) {
    this.domainLeadingSlash = domainLeadingSlash;
    if (domainLeadingSlash) {
      leadingSlash = false;
    }
  }

  public boolean isDomainLeadingSlash() {
    return domainLeadingSlash;
  }

  public void append(DirNameEntry entry) {
    entries.add(entry);
  }

  public int size() {
    return entries.size();
  }

  public DirNameEntry get(int index) {
    return entries.get(index);
  }

  /** The text form that the native name parser reads back. */
  @Override
  public String toString() {
    StringBuilder text = new StringBuilder(domainLeadingSlash ? "//" : leadingSlash ? "/" : "");
    for (int i = 0; i < entries.size(); i++) {
      if (i > 0) {
        text.append('/');
      }
      text.append(entries.get(i));
    }
    return text.toString();
  }

  @Override
  public boolean equals(Object other) {
    return other instanceof DirName && toString().equals(other.toString());
  }

  @Override
  public int hashCode() {
    return toString().hashCode();
  }
}
