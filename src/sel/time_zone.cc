/*
 * Converts between epoch seconds and broken-down local time in a named zone. zoneTime tries an
 * installed host hook, then ICU through a per-thread cached calendar, then the C library, which
 * knows only the process's zone, and ends in plain UTC arithmetic; zoneSeconds tries the hook,
 * then ICU, then mktime. scriptZoneName takes the zone from a TZ string in the parser's scope,
 * else from the system's localtime link. The proleptic Gregorian day counting serves the UTC path
 * and the hook path's day of year.
 */
#include "sel/time_zone.h"

#include <unicode/ucal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "sel/parser.h"
#include "sel/var_set.h"
#include "values/any.h"

namespace tessary {
namespace {

// Set with release and read with acquire, so hooks installed by one thread are seen whole by the
// others.
std::atomic<BuildTmHook> g_buildTm{nullptr};
std::atomic<BuildTimeHook> g_buildTime{nullptr};

constexpr int kMaxZoneName = 128;
constexpr const char kLocaltimeLink[] = "/etc/localtime";
constexpr const char kZoneinfo[] = "zoneinfo/";

// Rounds toward minus infinity where plain division truncates: floorDiv(-7, 2) is -3 - 1 = -4, and
// floorDiv(-1, 86400) is -1, the day before the epoch.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// strncpy leaves no terminator when the text fills the buffer, hence the forced last byte; a null
// text gives an empty abbreviation.
void copyAbbrev(char* out, const char* text) {
  std::strncpy(out, text != nullptr ? text : "", kZoneAbbrevSize - 1);
  out[kZoneAbbrevSize - 1] = '\0';
}

// The day of the year (0-365) of a broken-down date.
int dayOfYear(const struct tm& tm) {
  int64_t year = static_cast<int64_t>(tm.tm_year) + 1900;
  return static_cast<int>(daysFromCivil(year, tm.tm_mon + 1, tm.tm_mday) -
                          daysFromCivil(year, 1, 1));
}

// ---- ICU ----

struct CalendarCloser {
  void operator()(UCalendar* cal) const { ucal_close(cal); }
};
using CalendarPtr = std::unique_ptr<UCalendar, CalendarCloser>;

// One calendar per thread, for the zone used last: scripts of a thread
// nearly always stay in one zone, and opening a calendar costs far more
// than a conversion.
struct CachedCalendar {
  std::string zone;
  CalendarPtr calendar;
};
// thread_local, so the calendar needs no lock; a change of zone replaces it.
thread_local CachedCalendar t_calendar;

// Zone names are ASCII; anything else is no zone ICU knows.
int toUChars(const std::string& zone, UChar* out) {
  // Empty names, names too long for the buffers, and names with spaces, control or non-ASCII bytes
  // give -1, so an empty zone never reaches ICU.
  if (zone.empty() || zone.size() >= kMaxZoneName) return -1;
  for (size_t i = 0; i < zone.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(zone[i]);
    if (c <= ' ' || c >= 0x7f) return -1;
    out[i] = c;
  }
  return static_cast<int>(zone.size());
}

// A calendar in zone, or none when ICU does not know the zone (ucal_open
// alone would quietly give GMT).
UCalendar* calendarFor(const std::string& zone) {
  if (t_calendar.calendar != nullptr && t_calendar.zone == zone) return t_calendar.calendar.get();
  UChar id[kMaxZoneName];
  int length = toUChars(zone, id);
  if (length < 0) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  UChar canonical[kMaxZoneName];
  UBool isSystemId = false;
  // Only the status matters here: an unknown id fails at this call, and the canonical name itself
  // is not used.
  ucal_getCanonicalTimeZoneID(id, length, canonical, kMaxZoneName, &isSystemId, &status);
  if (U_FAILURE(status)) return nullptr;
  CalendarPtr calendar(ucal_open(id, length, "en_US", UCAL_GREGORIAN, &status));
  if (U_FAILURE(status) || calendar == nullptr) return nullptr;
  // Proleptic Gregorian, as the UTC arithmetic and the C library count.
  ucal_setGregorianChange(calendar.get(), -std::numeric_limits<double>::max(), &status);
  t_calendar.zone = zone;
  t_calendar.calendar = std::move(calendar);
  return t_calendar.calendar.get();
}

void abbreviation(UCalendar* cal, bool dst, char* out) {
  UChar name[kZoneAbbrevSize];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucal_getTimeZoneDisplayName(cal, dst ? UCAL_SHORT_DST : UCAL_SHORT_STANDARD,
                                               "en_US", name, kZoneAbbrevSize - 1, &status);
  if (U_FAILURE(status)) length = 0;
  if (length > kZoneAbbrevSize - 1) length = kZoneAbbrevSize - 1;
  for (int32_t i = 0; i < length; ++i) out[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
  out[length] = '\0';
}

bool icuZoneTime(const std::string& zone, int64_t seconds, CivilTime* out) {
  UCalendar* cal = calendarFor(zone);
  if (cal == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  ucal_setMillis(cal, static_cast<double>(seconds) * 1000.0, &status);
  struct tm& tm = out->tm;
  tm = {};
  tm.tm_year = ucal_get(cal, UCAL_EXTENDED_YEAR, &status) - 1900;
  tm.tm_mon = ucal_get(cal, UCAL_MONTH, &status);
  tm.tm_mday = ucal_get(cal, UCAL_DATE, &status);
  tm.tm_hour = ucal_get(cal, UCAL_HOUR_OF_DAY, &status);
  tm.tm_min = ucal_get(cal, UCAL_MINUTE, &status);
  tm.tm_sec = ucal_get(cal, UCAL_SECOND, &status);
  tm.tm_wday = ucal_get(cal, UCAL_DAY_OF_WEEK, &status) - UCAL_SUNDAY;
  tm.tm_yday = ucal_get(cal, UCAL_DAY_OF_YEAR, &status) - 1;
  int dstMillis = ucal_get(cal, UCAL_DST_OFFSET, &status);
  // The total offset is raw plus daylight: -18000000 plus 3600000 ms gives -14400000, so
  // offsetMinutes is -240 and tm_gmtoff -14400. ICU calls do nothing once status has failed, so
  // the one check below covers every get.
  int offsetMillis = ucal_get(cal, UCAL_ZONE_OFFSET, &status) + dstMillis;
  if (U_FAILURE(status)) return false;
  tm.tm_isdst = dstMillis != 0;
  out->offsetMinutes = offsetMillis / 60000;
  tm.tm_gmtoff = static_cast<long>(offsetMillis / 1000);
  abbreviation(cal, dstMillis != 0, out->abbrev);
  return true;
}

bool icuZoneSeconds(const std::string& zone, const struct tm& local, int64_t* seconds) {
  UCalendar* cal = calendarFor(zone);
  if (cal == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  // Cleared so that fields from the calendar's last use, such as milliseconds, do not leak in;
  // tm_isdst, tm_wday and tm_yday of local are not used.
  ucal_clear(cal);
  ucal_set(cal, UCAL_EXTENDED_YEAR, local.tm_year + 1900);
  ucal_set(cal, UCAL_MONTH, local.tm_mon);
  ucal_set(cal, UCAL_DATE, local.tm_mday);
  ucal_set(cal, UCAL_HOUR_OF_DAY, local.tm_hour);
  ucal_set(cal, UCAL_MINUTE, local.tm_min);
  ucal_set(cal, UCAL_SECOND, local.tm_sec);
  UDate millis = ucal_getMillis(cal, &status);
  if (U_FAILURE(status)) return false;
  *seconds = floorDiv(static_cast<int64_t>(millis), 1000);
  return true;
}

// ---- The C library: the process's zone only ----

bool fitsTimeT(int64_t seconds) {
  // Keeps the cast below from wrapping where time_t is narrower than 64 bits.
  return seconds >= std::numeric_limits<time_t>::min() &&
         seconds <= std::numeric_limits<time_t>::max();
}

bool libcZoneTime(int64_t seconds, CivilTime* out) {
  if (!fitsTimeT(seconds)) return false;
  time_t t = static_cast<time_t>(seconds);
  if (localtime_r(&t, &out->tm) == nullptr) return false;
  out->offsetMinutes = static_cast<int>(out->tm.tm_gmtoff / 60);
  copyAbbrev(out->abbrev, out->tm.tm_zone);
  out->tm.tm_zone = nullptr;  // points into the C library's state
  return true;
}

bool libcZoneSeconds(const struct tm& local, int64_t* seconds) {
  struct tm copy = local;
  // -1 lets mktime decide whether daylight time applies; mktime uses the process's zone whatever
  // zone was asked for.
  copy.tm_isdst = -1;
  errno = 0;
  time_t t = mktime(&copy);
  // -1 is also one second before the epoch: only errno tells a failure.
  if (t == static_cast<time_t>(-1) && errno != 0) return false;
  *seconds = static_cast<int64_t>(t);
  return true;
}

bool hookZoneTime(const std::string& zone, int64_t seconds, CivilTime* out) {
  BuildTmHook hook = g_buildTm.load(std::memory_order_acquire);
  if (hook == nullptr) return false;
  out->tm = {};
  out->abbrev[0] = '\0';
  out->offsetMinutes = 0;
  // An empty zone is passed as null and the hook signals success with 0; the outputs were reset
  // first, so anything the hook leaves unset reads as zero.
  if (hook(true, zone.empty() ? nullptr : zone.c_str(), seconds, &out->tm, out->abbrev,
           &out->offsetMinutes) != 0)
    return false;
  out->abbrev[kZoneAbbrevSize - 1] = '\0';
  // The day of year and tm_gmtoff are derived here from the fields the hook filled.
  out->tm.tm_yday = dayOfYear(out->tm);
  out->tm.tm_gmtoff = static_cast<long>(out->offsetMinutes) * 60;
  return true;
}

}  // namespace

void setTimeHooks(BuildTmHook buildTm, BuildTimeHook buildTime) {
  g_buildTm.store(buildTm, std::memory_order_release);
  g_buildTime.store(buildTime, std::memory_order_release);
}

std::string scriptZoneName(const Parser* parser) {
  const AbstractVarSet* scope = parser != nullptr ? parser->getCurrentScope() : nullptr;
  // A TZ variable in scope wins only when it is a non-empty string; otherwise the system zone is
  // used.
  const Any* tz = scope != nullptr ? scope->get("TZ") : nullptr;
  if (tz != nullptr && tz->getType() == kAnyString && tz->getText() != nullptr &&
      tz->getText()[0] != '\0')
    return tz->getText();
  return systemZoneName();
}

std::string systemZoneName() {
  char link[4096];
  // readlink does not terminate its result, hence the byte kept free;
  // "/usr/share/zoneinfo/Europe/Paris" yields "Europe/Paris", and a link ending in "zoneinfo/"
  // yields nothing.
  ssize_t n = readlink(kLocaltimeLink, link, sizeof(link) - 1);
  if (n > 0) {
    link[n] = '\0';
    const char* zone = std::strstr(link, kZoneinfo);
    if (zone != nullptr && zone[sizeof(kZoneinfo) - 1] != '\0')
      return zone + sizeof(kZoneinfo) - 1;
  }
  // Not a link (a copied file, or none): only the C library knows the
  // rules; its abbreviation ("EST") would name a zone without daylight time.
  return std::string();
}

void zoneTime(const std::string& zone, int64_t seconds, CivilTime* out) {
  // An empty or unknown zone fails in ICU and is answered in the process's zone by the C library;
  // only when that fails too, as for a time outside time_t, is UTC used.
  if (hookZoneTime(zone, seconds, out) || icuZoneTime(zone, seconds, out) ||
      libcZoneTime(seconds, out))
    return;
  utcTime(seconds, out);
}

bool zoneSeconds(const std::string& zone, const struct tm& local, int64_t* seconds) {
  BuildTimeHook hook = g_buildTime.load(std::memory_order_acquire);
  if (hook != nullptr && hook(zone.empty() ? nullptr : zone.c_str(), seconds, &local) == 0)
    return true;
  return icuZoneSeconds(zone, local, seconds) || libcZoneSeconds(local, seconds);
}

void utcTime(int64_t seconds, CivilTime* out) {
  // seconds -1 gives days -1 and secondOfDay 86399, that is 23:59:59 on 1969-12-31.
  int64_t days = floorDiv(seconds, 86400);
  int64_t secondOfDay = seconds - days * 86400;
  // Civil date from days (Howard Hinnant's algorithm, eras of 400 years).
  int64_t z = days + 719468;
  // 146097 is the number of days in 400 Gregorian years, so the calendar repeats by era and
  // dayOfEra runs from 0 to 146096.
  int64_t era = floorDiv(z, 146097);
  int64_t dayOfEra = z - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYearMar = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // mp counts months from March (0) to February (11), which puts the leap day at the end of the
  // year; January and February then belong to the next civil year.
  int64_t mp = (5 * dayOfYearMar + 2) / 153;
  int day = static_cast<int>(dayOfYearMar - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  int64_t year = yearOfEra + era * 400 + (month <= 2);

  struct tm& tm = out->tm;
  tm = {};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = static_cast<int>(secondOfDay / 3600);
  tm.tm_min = static_cast<int>(secondOfDay / 60 % 60);
  tm.tm_sec = static_cast<int>(secondOfDay % 60);
  // days 0 gives 4, a Thursday; days -1 gives 3, a Wednesday.
  tm.tm_wday = static_cast<int>(days + 4 - floorDiv(days + 4, 7) * 7);  // 1970-01-01: Thursday
  tm.tm_yday = dayOfYear(tm);
  out->offsetMinutes = 0;
  copyAbbrev(out->abbrev, "UTC");
}

int64_t daysFromCivil(int64_t year, int month, int day) {
  // Months outside 1-12 are carried into the year: month 13 of 2023 becomes January 2024, which
  // daysInMonth needs for December.
  year += floorDiv(month - 1, 12);
  month = static_cast<int>(month - 1 - floorDiv(month - 1, 12) * 12) + 1;
  year -= month <= 2;
  int64_t era = floorDiv(year, 400);
  int64_t yearOfEra = year - era * 400;
  int64_t dayOfYearMar = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYearMar;
  return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int64_t year, int month) {
  // daysInMonth(2024, 2) is 19783 - 19754 = 29.
  return static_cast<int>(daysFromCivil(year, month + 1, 1) - daysFromCivil(year, month, 1));
}

}  // namespace tessary
