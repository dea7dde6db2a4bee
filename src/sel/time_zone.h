// Time zones of script dates: which zone a script sees, and conversions
// between seconds since the epoch and broken-down time in a named zone.
//
// Seconds are 64-bit throughout, so nothing wraps in 2038 whatever the width
// of time_t. Conversions in a zone go, in order of preference, through the
// hooks the Java bridge installs (the host's zone rules), through ICU's
// calendar in the named zone, and through the C library's local time (which
// knows only the process's zone). UTC needs none of them.
#ifndef TESSARY_SEL_TIME_ZONE_H_
#define TESSARY_SEL_TIME_ZONE_H_

#include <cstdint>
#include <ctime>
#include <string>

namespace tessary {

class Parser;

inline constexpr int kZoneAbbrevSize = 64;

// A broken-down time with the zone data of the moment it shows.
struct CivilTime {
  struct tm tm;                  // tm_year counts from 1900, tm_mon from 0
  int offsetMinutes;             // east of UTC
  char abbrev[kZoneAbbrevSize];  // "EST", "GMT+5:30", "UTC" ...
};

// Hooks of the Java bridge; both return 0 on success, and any other answer
// makes the library convert by itself. BuildTmHook fills the hour, minute,
// second, year, month, day of the month and weekday of *out, the zone
// abbreviation (at most kZoneAbbrevSize bytes with the terminator) and the
// offset in minutes east of UTC; local false asks for UTC. Zone may be none.
using BuildTmHook = int (*)(bool local, const char* zone, int64_t seconds, struct tm* out,
                            char* abbrev, int* offsetMinutes);
// The seconds of the broken-down time (hour through day of the month) in zone.
using BuildTimeHook = int (*)(const char* zone, int64_t* seconds, const struct tm* in);

// Installs both hooks (none removes them). Safe against concurrent use.
void setTimeHooks(BuildTmHook buildTm, BuildTimeHook buildTime);

// The zone a script's dates are shown in: the string variable TZ seen from
// the parser's current scope, else systemZoneName().
std::string scriptZoneName(const Parser* parser);
// The zone /etc/localtime links to (what follows "zoneinfo/" in the link),
// else "": the C library's zone, whatever its name.
std::string systemZoneName();

// The broken-down time of seconds in zone. Never fails: "" or a zone nobody
// knows gives the C library's local time, and a time outside its range UTC.
void zoneTime(const std::string& zone, int64_t seconds, CivilTime* out);
// The seconds at which the wall clock of zone shows local (year through
// second; tm_wday, tm_yday and tm_isdst are ignored). Fields out of range
// carry over (day 32 of January is February 1). False when no conversion
// could be made.
bool zoneSeconds(const std::string& zone, const struct tm& local, int64_t* seconds);

// The broken-down UTC time of seconds.
void utcTime(int64_t seconds, CivilTime* out);
// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12); days
// and months out of range carry over.
int64_t daysFromCivil(int64_t year, int month, int day);
int daysInMonth(int64_t year, int month);

}  // namespace tessary

#endif  // TESSARY_SEL_TIME_ZONE_H_
