package com.vesk.tessary;

import java.time.DateTimeException;
import java.time.Instant;
import java.time.LocalDateTime;
import java.time.ZoneId;
import java.time.ZonedDateTime;
import java.time.format.DateTimeFormatter;
import java.util.Locale;

/**
 * Converts between instants and broken-down wall-clock time in a named zone,
 * with the field conventions of the C library's {@code struct tm}: years since
 * 1900, months 0-11, weekdays 0-6 from Sunday, UTC offset in seconds.
 */
final class WallClock {
  private static final ZoneId GMT = ZoneId.of("GMT");
  private static final DateTimeFormatter ZONE_ABBREVIATION =
      DateTimeFormatter.ofPattern("zzz", Locale.US);
  private static final int TM_YEAR_BASE = 1900;

  private WallClock() {}

  /** Breaks {@code millis} down in {@code zone} (null: default zone); in GMT when {@code utc}. */
  static TessaryImpl.TimeHelper breakDown(boolean utc, String zone, long millis) {
    ZonedDateTime time = Instant.ofEpochMilli(millis).atZone(utc ? GMT : zoneNamed(zone));
    TessaryImpl.TimeHelper tm = new TessaryImpl.TimeHelper();
    tm.hour = time.getHour();
    tm.min = time.getMinute();
    tm.sec = time.getSecond();
    tm.year = time.getYear() - TM_YEAR_BASE;
    tm.mon = time.getMonthValue() - 1;
    tm.day = time.getDayOfMonth();
    tm.dow = time.getDayOfWeek().getValue() % 7;
    tm.ofs = time.getOffset().getTotalSeconds();
    tm.wall = ZONE_ABBREVIATION.format(time);
    return tm;
  }

  /**
   * Seconds since the epoch of the wall-clock time {@code tm} in {@code zone}.
   * Fields out of range carry over as they do for {@code mktime}: day 0 is the
   * last day of the previous month, month 12 is January of the next year.
   * A time skipped by a daylight-saving change moves forward by the gap.
   */
  static long toEpochSeconds(String zone, TessaryImpl.TimeHelper tm) {
    LocalDateTime local = LocalDateTime.of(TM_YEAR_BASE, 1, 1, 0, 0)
                              .plusYears(tm.year)
                              .plusMonths(tm.mon)
                              .plusDays(tm.day - 1L)
                              .plusHours(tm.hour)
                              .plusMinutes(tm.min)
                              .plusSeconds(tm.sec);
    return ZonedDateTime.ofLocal(local, zoneNamed(zone), null).toEpochSecond();
  }

  /** The zone of that name; null gives the default zone, an unknown name GMT. */
  private static ZoneId zoneNamed(String zone) {
    if (zone == null) {
      return ZoneId.systemDefault();
    }
    try {
      return ZoneId.of(zone, ZoneId.SHORT_IDS);
    } catch (DateTimeException e) {
      return GMT;
    }
  }
}
