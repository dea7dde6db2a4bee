package com.vesk.tessary;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.DynamicTest.dynamicTest;

import java.util.Date;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class AttributeTest {
  private static DynamicTest typed(
      String name, Attribute attribute, int type, int mtsType, Object value) {
    return dynamicTest(name, () -> {
      assertEquals(type, attribute.getType(), "type");
      assertEquals(mtsType, attribute.getMtsType(), "subtype");
      assertEquals(value, attribute.getObject(), "value");
    });
  }

  @TestFactory
  Stream<DynamicTest> valuesTakeTheTypeOfWhatTheyHold() {
    AttributeArray array = new AttributeArray();
    Attributes map = new Attributes();
    Date date = new Date(0);
    return Stream.of(typed("boolean", new Attribute(true), Any.TYPE_BOOLEAN, 0, true),
        typed("int", new Attribute(7), Any.TYPE_INT32, 0, 7),
        typed("long", new Attribute(7L), Any.TYPE_INT64, 0, 7L),
        typed("float", new Attribute(1.5f), Any.TYPE_FLOAT, 0, 1.5f),
        typed("double", new Attribute(1.5), Any.TYPE_DOUBLE, 0, 1.5),
        typed("string", new Attribute("x"), Any.TYPE_STRING, Any.MTS_PLAIN_STRING, "x"),
        typed("string without text", new Attribute((String) null), Any.TYPE_STRING, 1, null),
        typed("boxed int", new Attribute((Object) 7), Any.TYPE_INT32, 0, 7),
        typed("boxed long", new Attribute((Object) 7L), Any.TYPE_INT64, 0, 7L),
        typed("string as object", new Attribute((Object) "x"), Any.TYPE_STRING, 1, "x"),
        typed("null object", new Attribute((Object) null), Any.TYPE_NULL, 0, null),
        typed("array", new Attribute(array), Any.TYPE_ARRAY, 0, array),
        typed("map", new Attribute(map), Any.TYPE_MAP, 0, map),
        typed("other object", new Attribute(date), Any.TYPE_REFERENCE, 0, date));
  }

  @Test
  void typedGettersAnswerOnlyForTheirExactType() throws TypeException {
    Attribute int32 = new Attribute(7);
    assertEquals(7, int32.getInt32());
    assertThrows(TypeException.class, int32::getInt64);
    assertThrows(TypeException.class, int32::getString);
    assertThrows(TypeException.class, new Attribute(7L)::getInt32);
    assertThrows(TypeException.class, new Attribute(1.5f)::getDouble);
    assertThrows(TypeException.class, new Attribute("true")::getBoolean);
  }

  @Test
  void mapsKeepTheOrderInWhichNamesWereFirstAdded() {
    Attributes map = new Attributes();
    map.setAttribute("b", new Attribute(1), 3);
    map.setAttribute("a", new Attribute(2));
    map.setAttribute("b", new Attribute(3));

    assertArrayEquals(new String[] {"b", "a"}, map.getAttributeNames());
    assertEquals(new Attribute(3), map.getAttribute("b"));
    assertEquals(0, map.getDisplayHint("b"), "a replaced value takes its new hint");
    assertEquals(0, map.getDisplayHint("missing"));
  }
}
