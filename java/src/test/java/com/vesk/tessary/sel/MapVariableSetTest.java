package com.vesk.tessary.sel;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

class MapVariableSetTest {
  private final MapVariableSet parent = new MapVariableSet();
  private final MapVariableSet child = new MapVariableSet(parent);

  @Test
  void defineAssignsTheNearestExistingVariable() {
    parent.setVariable("x", 1);
    child.defineVariable("x", 2);

    assertEquals(2, parent.getVariable("x"));
    assertArrayEquals(new String[0], child.getLocalVariables());
  }

  @Test
  void defineAddsALocalVariableWhenTheChainHasNone() {
    child.defineVariable("y", 3);

    assertEquals(3, child.getVariable("y"));
    assertFalse(parent.isDefined("y"));
  }

  @Test
  void setShadowsTheParentsVariable() {
    parent.setVariable("x", 1);
    child.setVariable("x", 2);

    assertEquals(1, parent.getVariable("x"));
    assertEquals(2, child.getVariable("x"));
    child.unsetVariable("x");
    assertEquals(1, child.getVariable("x"), "unset uncovers the parent's value");
  }

  @Test
  void aVariableDefinedAsNullIsStillDefinedAndShadows() {
    parent.setVariable("x", 1);
    child.defineVariable("x");

    assertTrue(child.isDefined("x"));
    assertNull(child.getVariable("x"));
    assertEquals(1, parent.getVariable("x"));
  }

  @Test
  void subSetsAreFoundThroughTheChain() {
    MapVariableSet shared = new MapVariableSet();
    MapVariableSet other = new MapVariableSet();
    parent.setSubSet("env", shared);
    child.defineSubSet("env", other);
    child.defineSubSet("env", shared);

    assertSame(other, child.getSubSet("env"), "define keeps an existing sub-set");
    child.clear();
    assertSame(shared, child.getSubSet("env"));
  }
}
