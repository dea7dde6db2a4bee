package com.vesk.tessary;

import java.io.Serializable;
import java.util.Objects;

/** An object resolved by a provider: the provider domain it lives in and its identifier there. */
public class DirectoryObject implements Serializable {
  private static final long serialVersionUID = 1L;

  private final String domainId;
  private final Object objectId;

  public DirectoryObject(String domainId, Object objectId) {
    this.domainId = domainId;
    this.objectId = objectId;
  }

  public String getDomainId() {
    return domainId;
  }

  /** The provider's identifier of the object; null for the domain root. */
  public Object getObjectId() {
    return objectId;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof DirectoryObject)) {
      return false;
    }
    DirectoryObject that = (DirectoryObject) other;
    return Objects.equals(domainId, that.domainId) && Objects.equals(objectId, that.objectId);
  }

  @Override
  public int hashCode() {
    return Objects.hash(domainId, objectId);
  }

  @Override
  public String toString() {
    return domainId + ":" + objectId;
  }
}
