package com.vesk.tessary.sel;

/** A scope whose every operation fails, for checking that callers survive Java exceptions. */
public class ThrowingVariableSet extends MapVariableSet {
  private static IllegalStateException failure() {
    return new IllegalStateException("scope unavailable");
  }

  @Override
  public boolean isDefined(String name) {
    throw failure();
  }

  @Override
  public void defineVariable(String name, Object value) {
    throw failure();
  }

  @Override
  public void setVariable(String name, Object value) {
    throw failure();
  }

  @Override
  public Object getVariable(String name) {
    throw failure();
  }

  @Override
  public AbstractVariableSet getSubSet(String name) {
    throw failure();
  }

  @Override
  public void unsetVariable(String name) {
    throw failure();
  }

  @Override
  public void clear() {
    throw failure();
  }
}
