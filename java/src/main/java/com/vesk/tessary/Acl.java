package com.vesk.tessary;

import java.io.Serializable;
import java.util.Objects;

/**
 * An access-control list in its encoded text form. The native library reads and
 * writes the text field directly, so the field keeps its name.
 */
public class Acl implements Serializable {
  private static final long serialVersionUID = 1L;

  private String encodedAcl;

  public Acl() {}

  public Acl(String encodedAcl) {
    this.encodedAcl = encodedAcl;
  }

  public String getEncodedAcl() {
    return encodedAcl;
  }

  @Override
  public boolean equals(Object other) {
    return other instanceof Acl && Objects.equals(encodedAcl, ((Acl) other).encodedAcl);
  }

  @Override
  public int hashCode() {
    return Objects.hashCode(encodedAcl);
  }

  @Override
  public String toString() {
    return String.valueOf(encodedAcl);
  }
}
