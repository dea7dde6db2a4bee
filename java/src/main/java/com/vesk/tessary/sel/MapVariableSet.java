package com.vesk.tessary.sel;

import java.util.LinkedHashMap;
import java.util.Map;

/** A scope held in Java, for hosts that keep script variables on the Java side. */
public class MapVariableSet extends AbstractVariableSet {
  private final AbstractVariableSet parent;
  private final Map<String, Object> variables = new LinkedHashMap<>();
  private final Map<String, AbstractVariableSet> subSets = new LinkedHashMap<>();

  public MapVariableSet() {
    this(null);
  }

  public MapVariableSet(AbstractVariableSet parent) {
    this.parent = parent;
  }

  @Override
  public boolean isDefined(String name) {
    return variables.containsKey(name) || parent != null && parent.isDefined(name);
  }

  @Override
  public void defineVariable(String name) {
    variables.put(name, null);
  }

  @Override
  public void defineVariable(String name, Object value) {
    if (!variables.containsKey(name) && parent != null && parent.isDefined(name)) {
      parent.defineVariable(name, value);
    } else {
      variables.put(name, value);
    }
  }

  @Override
  public void setVariable(String name, Object value) {
    variables.put(name, value);
  }

  @Override
  public Object getVariable(String name) {
    if (variables.containsKey(name)) {
      return variables.get(name);
    }
    return parent == null ? null : parent.getVariable(name);
  }

  @Override
  public void unsetVariable(String name) {
    variables.remove(name);
  }

  @Override
  public AbstractVariableSet getSubSet(String name) {
    AbstractVariableSet subSet = subSets.get(name);
    return subSet != null || parent == null ? subSet : parent.getSubSet(name);
  }

  @Override
  public void setSubSet(String name, AbstractVariableSet subSet) {
    subSets.put(name, subSet);
  }

  @Override
  public void defineSubSet(String name, AbstractVariableSet subSet) {
    subSets.putIfAbsent(name, subSet);
  }

  @Override
  public String[] getLocalVariables() {
    return variables.keySet().toArray(new String[0]);
  }

  @Override
  public void clear() {
    variables.clear();
    subSets.clear();
  }
}
