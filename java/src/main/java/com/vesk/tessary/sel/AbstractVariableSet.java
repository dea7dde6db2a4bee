package com.vesk.tessary.sel;

/**
 * A scope of script variables. Scopes form a chain through their parents; a
 * lookup that misses in a scope continues in its parent.
 */
public abstract class AbstractVariableSet {
  /** Whether {@code name} has a value in this scope or a parent. */
  public abstract boolean isDefined(String name);

  /** Defines {@code name} in this scope with a null value. */
  public abstract void defineVariable(String name);

  /**
   * Assigns the nearest variable of that name in the chain, or defines it here when there is none.
   */
  public abstract void defineVariable(String name, Object value);

  /** Defines or replaces {@code name} in this scope. */
  public abstract void setVariable(String name, Object value);

  /** The value of {@code name} from this scope or a parent, or null. */
  public abstract Object getVariable(String name);

  /** Removes {@code name} from this scope. */
  public abstract void unsetVariable(String name);

  public abstract AbstractVariableSet getSubSet(String name);

  public abstract void setSubSet(String name, AbstractVariableSet subSet);

  public abstract void defineSubSet(String name, AbstractVariableSet subSet);

  /** The names defined in this scope itself. */
  public abstract String[] getLocalVariables();

  /** Removes every variable of this scope. */
  public abstract void clear();
}
