package com.vesk.tessary;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.DynamicTest.dynamicTest;

import java.util.TimeZone;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class TimeConversionTest {
  private final TessaryImpl tessary = new TessaryImpl();

  /** An instant, the zone it is broken down in, and the expected fields. */
  private static final class Case {
    final boolean utc;
    final String zone;
    final long millis;
    final String expected;

    Case(boolean utc, String zone, long millis, String expected) {
      this.utc = utc;
      this.zone = zone;
      this.millis = millis;
      this.expected = expected;
    }
  }

  // Expected: hour:min:sec year/mon/day dow ofs wall, with struct tm conventions.
  private static final Case[] CASES = {
      new Case(false, "America/New_York", 1625416215000L, "12:30:15 121/6/4 0 -14400 EDT"),
      new Case(false, "America/New_York", 1610686800000L, "0:0:0 121/0/15 5 -18000 EST"),
      new Case(false, "Europe/Berlin", 1577836800000L, "1:0:0 120/0/1 3 3600 CET"),
      new Case(false, "Asia/Kolkata", 0L, "5:30:0 70/0/1 4 19800 IST"),
      new Case(false, "Australia/Sydney", 951829200000L, "0:0:0 100/2/1 3 39600 AEDT"),
      new Case(false, "UTC", -1000L, "23:59:59 69/11/31 3 0 UTC"),
      new Case(false, "UTC", 1500L, "0:0:1 70/0/1 4 0 UTC"),
      new Case(true, "America/New_York", 1625416215000L, "16:30:15 121/6/4 0 0 GMT"),
      new Case(false, "No/Such_Zone", 0L, "0:0:0 70/0/1 4 0 GMT"),
  };

  private static String fields(TessaryImpl.TimeHelper tm) {
    return tm.hour + ":" + tm.min + ":" + tm.sec + " " + tm.year + "/" + tm.mon + "/" + tm.day + " "
        + tm.dow + " " + tm.ofs + " " + tm.wall;
  }

  private DynamicTest breaksDown(Case c) {
    String title = c.zone + (c.utc ? " (utc)" : "") + " @" + c.millis;
    return dynamicTest(
        title, () -> assertEquals(c.expected, fields(tessary.buildTm(c.utc, c.zone, c.millis))));
  }

  @TestFactory
  Stream<DynamicTest> breaksInstantsDownInTheirZone() {
    return Stream.of(CASES).map(this::breaksDown);
  }

  @TestFactory
  Stream<DynamicTest> wallTimeConvertsBackToTheSameSecond() {
    return Stream.of(CASES)
        .filter(c -> !c.utc)
        .map(c -> dynamicTest(c.zone + " @" + c.millis, () -> {
          TessaryImpl.TimeHelper tm = tessary.buildTm(false, c.zone, c.millis);
          assertEquals(Math.floorDiv(c.millis, 1000), tessary.buildTime(c.zone, tm));
        }));
  }

  private static TessaryImpl.TimeHelper wallTime(
      int year, int mon, int day, int hour, int min, int sec) {
    TessaryImpl.TimeHelper tm = new TessaryImpl.TimeHelper();
    tm.year = year;
    tm.mon = mon;
    tm.day = day;
    tm.hour = hour;
    tm.min = min;
    tm.sec = sec;
    return tm;
  }

  @Test
  void fieldsOutOfRangeCarryOverLikeMktime() {
    assertEquals(
        1612137600L, tessary.buildTime("UTC", wallTime(121, 0, 32, 0, 0, 0)), "Jan 32 is Feb 1");
    assertEquals(1609459200L, tessary.buildTime("UTC", wallTime(120, 12, 1, 0, 0, 0)),
        "month 12 is next Jan");
    assertEquals(
        1582934400L, tessary.buildTime("UTC", wallTime(120, 2, 0, 0, 0, 0)), "Mar 0 is Feb 29");
    assertEquals(1609459199L, tessary.buildTime("UTC", wallTime(121, 0, 1, 0, 0, -1)), "second -1");
  }

  @Test
  void daylightSavingChangesResolveToOneInstant() {
    assertEquals(1615707000L, tessary.buildTime("America/New_York", wallTime(121, 2, 14, 2, 30, 0)),
        "a skipped time moves forward by the gap");
    assertEquals(1636263000L, tessary.buildTime("America/New_York", wallTime(121, 10, 7, 1, 30, 0)),
        "a repeated time takes the earlier offset");
  }

  @Test
  void noZoneMeansTheDefaultZone() {
    TimeZone saved = TimeZone.getDefault();
    try {
      TimeZone.setDefault(TimeZone.getTimeZone("Asia/Tokyo"));
      TessaryImpl.TimeHelper tm = tessary.buildTm(false, null, 0L);
      assertEquals("9:0:0 70/0/1 4 32400 JST", fields(tm));
      assertEquals(0L, tessary.buildTime(null, tm));
    } finally {
      TimeZone.setDefault(saved);
    }
  }
}
