package com.vesk.tessary;

import java.io.Serializable;
import java.util.Objects;

/** A principal name in its text form, user@domain/kind. */
public class PrincipalName implements Serializable {
  private static final long serialVersionUID = 1L;

  private final String name;

  public PrincipalName(String name) {
    this.name = Objects.requireNonNull(name);
  }

  @Override
  public boolean equals(Object other) {
    return other instanceof PrincipalName && name.equals(((PrincipalName) other).name);
  }

  @Override
  public int hashCode() {
    return name.hashCode();
  }

  @Override
  public String toString() {
    return name;
  }
}
