// Dates of the expression language: zone conversions, the date text reader
// and the Date members, on a fixed clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "core/error_codes.h"
#include "sel/date.h"
#include "sel/date_prototype.h"
#include "sel/time_zone.h"
#include "values/any.h"
#include "script_runner.h"
#include "values/obj_ref.h"

namespace tessary {
namespace {

// 2019-03-05T13:03:22.123Z, a Tuesday.
constexpr int64_t kMarch5 = 1551791002;

// Formats the civil time that zoneTime gives for seconds in zone as "YYYY-MM-DD HH:MM:SS".
std::string wallClock(const std::string& zone, int64_t seconds) {
  CivilTime civil;
  zoneTime(zone, seconds, &civil);
  char text[64];
  strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &civil.tm);
  return text;
}

// ---- Zones ----

struct ZoneCase {
  const char* zone;
  int64_t seconds;
  const char* wall;
  // Minutes east of UTC, so New York standard time is -300.
  int offsetMinutes;
  // nullptr leaves the abbreviation unchecked.
  const char* abbrev;
};

// The cases cover a negative time, the two seconds around New York's switch to daylight time, and
// times past 2038 and in the year 3000. The later cases check that zone rules still apply outside
// the 32-bit time_t range.
TEST(TimeZoneTest, NamedZonesShowTheirWallClock) {
  const ZoneCase cases[] = {
      {"UTC", 0, "1970-01-01 00:00:00", 0, nullptr},
      {"UTC", -1, "1969-12-31 23:59:59", 0, nullptr},
      // The last second of standard time and the first of daylight time.
      {"America/New_York", 1552201199, "2019-03-10 01:59:59", -300, "EST"},
      {"America/New_York", 1552201200, "2019-03-10 03:00:00", -240, "EDT"},
      {"Asia/Kolkata", kMarch5, "2019-03-05 18:33:22", 330, nullptr},
      // Past 2038 and far past it.
      {"America/New_York", 2224756800, "2040-07-01 08:00:00", -240, "EDT"},
      {"Europe/Berlin", 32503680000, "3000-01-01 01:00:00", 60, nullptr},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
    CivilTime civil;
    zoneTime(c.zone, c.seconds, &civil);
    EXPECT_EQ(wallClock(c.zone, c.seconds), c.wall);
    EXPECT_EQ(civil.offsetMinutes, c.offsetMinutes);
    if (c.abbrev != nullptr) {
      EXPECT_STREQ(civil.abbrev, c.abbrev);
    }
  }
}

// zoneSeconds turns a wall clock back into epoch seconds. The cases give only minutes, which is
// why kMarch5 - 22 appears: 13:03:22 UTC less 22 seconds is 13:03:00, which is 18:33 in Kolkata.
TEST(TimeZoneTest, WallClockGoesBackToSeconds) {
  struct {
    const char* zone;
    int year, month, day, hour, minute;
    int64_t seconds;
  } const cases[] = {
      {"Asia/Kolkata", 2019, 3, 5, 18, 33, kMarch5 - 22},
      {"America/New_York", 2040, 7, 1, 8, 0, 2224756800},
      // Day 32 of February carries into March.
      {"UTC", 2019, 2, 33, 13, 3, kMarch5 - 22},
      // 2:30 does not exist on the morning clocks go forward; it reads as
      // 3:30 daylight time, an hour after 1:30 standard time.
      {"America/New_York", 2019, 3, 10, 2, 30, 1552201200 + 1800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.year));
    // Zeroing the struct leaves tm_sec at 0 and the other unset fields defined. February 2019 has
    // 28 days, so day 33 normalises to March 5.
    struct tm local = {};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    int64_t seconds = 0;
    ASSERT_TRUE(zoneSeconds(c.zone, local, &seconds));
    EXPECT_EQ(seconds, c.seconds);
  }
}

// A zone name that cannot be found falls back to the process's own local zone, compared here with
// localtime_r. tm_gmtoff is in seconds, hence the factor of 60.
TEST(TimeZoneTest, UnknownZoneIsTheProcessZone) {
  time_t t = kMarch5;
  struct tm expected;
  ASSERT_NE(localtime_r(&t, &expected), nullptr);
  CivilTime civil;
  zoneTime("No/Such_Zone", kMarch5, &civil);
  EXPECT_EQ(civil.tm.tm_hour, expected.tm_hour);
  EXPECT_EQ(civil.offsetMinutes * 60, expected.tm_gmtoff);
}

// The UTC arithmetic against the C library, over ±3000 years.
TEST(TimeZoneTest, UtcTimeMatchesTheCLibrary) {
  // The step of 7,777,777 * 13 + 12,345 = 101,123,446 seconds, about 3.2 years, gives roughly
  // 1,880 samples across the ±95e9-second span. The odd step also varies the time of day and
  // weekday from sample to sample.
  for (int64_t s = -95'000'000'000; s < 95'000'000'000; s += 7'777'777 * 13 + 12'345) {
    time_t t = static_cast<time_t>(s);
    struct tm expected;
    ASSERT_NE(gmtime_r(&t, &expected), nullptr);
    CivilTime civil;
    utcTime(s, &civil);
    ASSERT_EQ(civil.tm.tm_year, expected.tm_year) << s;
    ASSERT_EQ(civil.tm.tm_mon, expected.tm_mon) << s;
    ASSERT_EQ(civil.tm.tm_mday, expected.tm_mday) << s;
    ASSERT_EQ(civil.tm.tm_hour, expected.tm_hour) << s;
    ASSERT_EQ(civil.tm.tm_min, expected.tm_min) << s;
    ASSERT_EQ(civil.tm.tm_sec, expected.tm_sec) << s;
    ASSERT_EQ(civil.tm.tm_wday, expected.tm_wday) << s;
    ASSERT_EQ(civil.tm.tm_yday, expected.tm_yday) << s;
  }
}

// Both hooks are plain function pointers, so the lambdas capture nothing. buildTm returns nonzero
// for any zone but Host/Zone, and zoneTime then uses its own rules; the Kolkata check shows that
// path still works. tm_yday 1 is filled in by zoneTime from the January 2 date the hook gave. The
// hooks are global, so they are cleared at the end to keep other tests on the built-in rules.
TEST(TimeZoneTest, HooksConvertWhenInstalled) {
  auto buildTm = [](bool, const char* zone, int64_t, struct tm* out, char* abbrev,
                    int* offset) -> int {
    if (std::string(zone) != "Host/Zone") return 1;  // falls back
    out->tm_year = 2000 - 1900;
    out->tm_mon = 0;
    out->tm_mday = 2;
    out->tm_hour = 3;
    std::strcpy(abbrev, "HST");
    *offset = 90;
    return 0;
  };
  auto buildTime = [](const char*, int64_t* seconds, const struct tm*) -> int {
    *seconds = 42;
    return 0;
  };
  setTimeHooks(buildTm, buildTime);
  CivilTime civil;
  zoneTime("Host/Zone", 0, &civil);
  EXPECT_EQ(civil.tm.tm_hour, 3);
  EXPECT_EQ(civil.tm.tm_yday, 1);
  EXPECT_EQ(civil.offsetMinutes, 90);
  EXPECT_STREQ(civil.abbrev, "HST");
  EXPECT_EQ(wallClock("Asia/Kolkata", kMarch5), "2019-03-05 18:33:22");
  int64_t seconds = 0;
  // Once installed, the buildTime hook answers every zone, UTC included, with its 42.
  EXPECT_TRUE(zoneSeconds("UTC", civil.tm, &seconds));
  EXPECT_EQ(seconds, 42);
  setTimeHooks(nullptr, nullptr);
}

// ---- Date text ----

struct ParseCase {
  const char* text;
  const char* json;  // none: refused
};

// An offset in the text is applied, so the stored instant is UTC. Compact forms without
// separators, minutes-only times, hour-only offsets and a three-digit day are accepted. Fractions
// must have exactly three digits. Field ranges are checked: 2019 has no February 29, hour 24 is
// refused and a zone of +24:00 is refused. Accepted text always reports the zone name "GMT".
TEST(DateTextTest, AcceptsWhatTheGrammarAllows) {
  const ParseCase cases[] = {
      {"2019-03-05T14:03:22.123+01:00", "2019-03-05T13:03:22.123Z"},
      {"20190305T140322Z", "2019-03-05T14:03:22.000Z"},
      {"2019-03-05T14:03Z", "2019-03-05T14:03:00.000Z"},
      {"2019-03-05T1403-05:30", "2019-03-05T19:33:00.000Z"},
      {"2019-03-05T14:03+01", "2019-03-05T13:03:00.000Z"},
      {"2019-03-05Z", "2019-03-05T00:00:00.000Z"},
      {"2019-03-005Z", "2019-03-05T00:00:00.000Z"},  // a third day digit
      {"2020-02-29T23:59:59.999Z", "2020-02-29T23:59:59.999Z"},
      {"2100-01-01T00:00:00.000Z", "2100-01-01T00:00:00.000Z"},
      // Zone minutes need their colon.
      {"2019-03-05T14:03+0100", nullptr},
      {"2019-03-05T14:03:22.12Z", nullptr},
      {"2019-03-05T14:03:22.1234Z", nullptr},
      {"2019-03-05T14:03:22.Z", nullptr},
      {"2019-03-05T14:03:Z", nullptr},
      {"2019-03-05T14Z", nullptr},
      {"2019-03-05T", nullptr},
      {"2019W101", nullptr},
      {"2019-W10-1", nullptr},
      {"19-03-05", nullptr},
      {"2019-3-5", nullptr},
      {"2019-03-05 14:03Z", nullptr},
      {"2019-03-05T14:03:22Z ", nullptr},
      {"", nullptr},
      // Fields out of their range.
      {"2019-02-29Z", nullptr},
      {"2019-13-01Z", nullptr},
      {"2019-00-10Z", nullptr},
      {"2019-03-051Z", nullptr},
      {"2019-03-05T24:00Z", nullptr},
      {"2019-03-05T14:60Z", nullptr},
      {"2019-03-05T14:03+24:00", nullptr},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The constructor values are placeholders; only a successful parse fills the date.
    Date date(0, 0);
    bool ok = DatePrototype::complexParse(c.text, "UTC", &date, nullptr);
    ASSERT_EQ(ok, c.json != nullptr);
    if (ok) {
      EXPECT_EQ(date.jsonText(), c.json);
      EXPECT_EQ(date.zoneName(), "GMT");
    }
  }
}

// Without an offset the text is read as wall-clock time in the given zone. In Kolkata 18:33:22 is
// 13:03:22Z. New York midnight on March 5 is 05:00Z under standard time, and 08:00 on July 1 is
// 12:00Z under daylight time.
TEST(DateTextTest, WithoutZoneReadsTheLocalWallClock) {
  const struct {
    const char* zone;
    const char* text;
    const char* json;
  } cases[] = {
      {"Asia/Kolkata", "2019-03-05T18:33:22", "2019-03-05T13:03:22.000Z"},
      {"America/New_York", "2019-03-05", "2019-03-05T05:00:00.000Z"},
      {"America/New_York", "2019-07-01T08:00", "2019-07-01T12:00:00.000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Date date(0, 0);
    ASSERT_TRUE(DatePrototype::complexParse(c.text, c.zone, &date, nullptr));
    EXPECT_EQ(date.jsonText(), c.json);
  }
}

// at is left pointing at the text not consumed. After "+01" the colon is required, so reading
// stops with "00" remaining.
TEST(DateTextTest, ReportsWhereReadingStopped) {
  Date date(0, 0);
  const char* text = "2019-03-05T14:03+0100";
  const char* at = nullptr;
  EXPECT_FALSE(DatePrototype::complexParse(text, "UTC", &date, &at));
  EXPECT_STREQ(at, "00");
}

// ---- Date ----

TEST(DateTest, MillisecondsCarryAndStayInRange) {
  // Extra milliseconds carry into seconds: 10 s plus 1500 ms is 11,500 ms. A negative millisecond
  // borrows, giving second -1 and millisecond 999.
  EXPECT_EQ(Date(10, 1500).getTime(), 11500);
  Date before(0, -1);
  EXPECT_EQ(before.seconds(), -1);
  EXPECT_EQ(before.milliseconds(), 999);
  EXPECT_EQ(before.jsonText(), "1969-12-31T23:59:59.999Z");

  Date date(0, 0);
  // setTime accepts values up to ±kMaxMillis. A refused value leaves the date unchanged, so it
  // still holds kMaxMillis afterwards.
  EXPECT_TRUE(date.setTime(Date::kMaxMillis));
  EXPECT_FALSE(date.setTime(Date::kMaxMillis + 1));
  EXPECT_FALSE(date.setTime(-Date::kMaxMillis - 1));
  EXPECT_EQ(date.getTime(), Date::kMaxMillis);
}

// isEqual with a non-date succeeds and answers false. compareTo with a non-date fails with
// kErrTypeMismatch. clone yields a separate date object with the same time, released with
// releaseRef.
TEST(DateTest, EqualityCloneAndOrder) {
  Date a(kMarch5, 123), b(kMarch5, 123), c(kMarch5, 124);
  bool equal = false;
  EXPECT_EQ(a.isEqual(nullptr, &equal, &b), 0);
  EXPECT_TRUE(equal);
  EXPECT_EQ(a.isEqual(nullptr, &equal, &c), 0);
  EXPECT_FALSE(equal);
  Any notADate(5);
  EXPECT_EQ(a.isEqual(nullptr, &equal, &notADate), 0);
  EXPECT_FALSE(equal);

  int order = 0;
  EXPECT_EQ(a.compareTo(nullptr, &order, &c), 0);
  EXPECT_LT(order, 0);
  EXPECT_EQ(a.compareTo(nullptr, &order, &notADate), kErrTypeMismatch);

  Translatable* copy = nullptr;
  ASSERT_EQ(a.clone(nullptr, &copy), 0);
  EXPECT_EQ(copy->getObjectID(), OBJ_SCRIPT_DATE_ID);
  EXPECT_EQ(Date::fromObject(copy)->getTime(), a.getTime());
  releaseRef(copy);
}

// The bound is in bytes, and output stops there. A hundred "%Y " would give 500 bytes and is cut
// to 255. With two-byte characters, 255 / 2 leaves 127 whole characters, or 254 bytes. Kolkata has
// no abbreviation here, so %Z prints GMT+5:30.
TEST(DateTest, FormatIsCutAtTheBound) {
  Date date(kMarch5, 0);
  date.buildLocal("Asia/Kolkata");
  EXPECT_EQ(date.format("%Y-%m-%d %H:%M %Z%%", 255), "2019-03-05 18:33 GMT+5:30%");
  EXPECT_EQ(date.format("%s", 255), std::to_string(kMarch5));
  EXPECT_EQ(date.format(std::string(300, 'x'), 255), std::string(255, 'x'));
  std::string years;
  for (int i = 0; i < 100; ++i) years += "%Y ";
  std::string out = date.format(years, 255);
  EXPECT_EQ(out.size(), 255u);
  EXPECT_EQ(out.substr(0, 10), "2019 2019 ");
  // Two-byte characters: 127 of them fit, never half of one.
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(date.format(accents, 255).size(), 254u);
  EXPECT_EQ(date.format("", 255), "");
}

// 2224756800 seconds falls past the 32-bit time_t range. toJSON returns the text in quotes as a
// malloc'd string that the caller frees.
TEST(DateTest, TextFormsAfter2038) {
  Date date(2224756800, 5);
  EXPECT_EQ(date.jsonText(), "2040-07-01T12:00:00.005Z");
  char* json = date.toJSON(nullptr);
  EXPECT_STREQ(json, "\"2040-07-01T12:00:00.005Z\"");
  std::free(json);
  date.buildLocal("America/New_York");
  EXPECT_EQ(date.format("%a %b %d %Y %H:%M:%S", 255), "Sun Jul 01 2040 08:00:00");
}

TEST(DateTest, MovingTheWallClockKeepsMilliseconds) {
  // Local midnight the day clocks go forward, and the next: 23 hours apart.
  Date date(1552201200 + 5 * 3600, 250);  // 2019-03-10 08:00 EDT
  // Clearing hour, minute and second of the local time gives local midnight on March 10, which is
  // still standard time. One day later, March 11 midnight is in daylight time, so the difference
  // is 23 hours.
  struct tm local = date.buildLocal("America/New_York").tm;
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  ASSERT_TRUE(date.setLocal("America/New_York", local));
  int64_t first = date.seconds();
  local.tm_mday += 1;
  ASSERT_TRUE(date.setLocal("America/New_York", local));
  EXPECT_EQ(date.seconds() - first, 23 * 3600);
  EXPECT_EQ(date.milliseconds(), 250);
}

// ---- Members through the prototype ----

class DateMembersTest : public ::testing::Test {
 protected:
  // Every test sees the same "now", kMarch5 plus 123 ms. TearDown clears it so later tests use the
  // real clock.
  void SetUp() override { Date::setDebugTime(kMarch5, 123); }
  void TearDown() override { Date::clearDebugTime(); }

  // Calls a member on target (the prototype when none); frees any result.
  int call(const char* name, Translatable* target = nullptr, Any* arg = nullptr) {
    // The argument list ends with nullptr, so a null arg leaves it empty and the call has no
    // arguments.
    Any* args[] = {arg, nullptr};
    // ValueHolder releases the result when call returns, which is why the text and time are copied
    // into the fields first.
    ValueHolder result;
    int rc = _prototype.callMemberFn(nullptr, &result.value, target ? target : &_prototype, name,
                                     args);
    _text = textOf(result.value);
    _date = dateOf(result.value);
    return rc;
  }

  struct ValueHolder {
    Any* value = nullptr;
    ~ValueHolder() { releaseRef(value); }
  };
  static std::string textOf(Any* value) {
    return value != nullptr && value->getText() != nullptr ? value->getText() : "";
  }
  // Gives -1 when there is no result or it is not a reference to a date. The failure cases test
  // for this marker.
  static int64_t dateOf(Any* value) {
    const Date* date = value != nullptr ? Date::fromObject(value->getRefTarget()) : nullptr;
    return date != nullptr ? date->getTime() : -1;
  }

  DatePrototype _prototype;
  std::string _text;
  int64_t _date = -1;
};

// With no arguments, construct uses the fixed clock, as now does. With an argument it is not
// implemented and leaves made null.
TEST_F(DateMembersTest, NowAndConstructTakeTheFixedClock) {
  ASSERT_EQ(call("now"), 0);
  EXPECT_EQ(_date, kMarch5 * 1000 + 123);
  Translatable* made = nullptr;
  ASSERT_EQ(_prototype.construct(nullptr, nullptr, &made), 0);
  EXPECT_EQ(Date::fromObject(made)->getTime(), kMarch5 * 1000 + 123);
  releaseRef(made);
  Any arg(1);
  Any* args[] = {&arg, nullptr};
  EXPECT_EQ(_prototype.construct(nullptr, args, &made), kErrNotImplemented);
  EXPECT_EQ(made, nullptr);
}

// The +01:00 offset is applied, so 14:03:22.123 in the text becomes kMarch5 plus 123 ms.
// toGMTString and toUTCString give the same text.
TEST_F(DateMembersTest, ParseAndTextForms) {
  Any text("2019-03-05T14:03:22.123+01:00");
  ASSERT_EQ(call("parse", nullptr, &text), 0);
  EXPECT_EQ(_date, kMarch5 * 1000 + 123);

  Date date(kMarch5, 123);
  ASSERT_EQ(call("toJSON", &date), 0);
  EXPECT_EQ(_text, "2019-03-05T13:03:22.123Z");
  ASSERT_EQ(call("toGMTString", &date), 0);
  EXPECT_EQ(_text, "Tue Mar 05 2019 13:03:22 GMT");
  ASSERT_EQ(call("toUTCString", &date), 0);
  EXPECT_EQ(_text, "Tue Mar 05 2019 13:03:22 GMT");
}

TEST_F(DateMembersTest, SetTimeTakesIntegers) {
  Date date(0, 0);
  Any late(static_cast<long long>(2224756800005));
  ASSERT_EQ(call("setTime", &date, &late), 0);
  EXPECT_EQ(date.jsonText(), "2040-07-01T12:00:00.005Z");
  Any small(1000);
  ASSERT_EQ(call("setTime", &date, &small), 0);
  EXPECT_EQ(date.getTime(), 1000);
}

// parse reports a missing argument as kErrIllegalArgument, while setTime, setDate and format
// report kErrMissingArguments. A later check shows that no failed setTime or setDate moved the
// date.
TEST_F(DateMembersTest, ArgumentErrors) {
  Date date(kMarch5, 0);
  Any number(5);
  Any word("x");
  Any huge(static_cast<long long>(Date::kMaxMillis + 1));
  const struct {
    const char* name;
    Translatable* target;
    Any* arg;
    int rc;
  } cases[] = {
      {"parse", nullptr, nullptr, kErrIllegalArgument},
      {"parse", nullptr, &number, kErrIllegalArgument},
      {"parse", nullptr, &word, kErrIllegalArgument},
      {"setTime", &date, nullptr, kErrMissingArguments},
      {"setTime", &date, &word, kErrIllegalArgument},
      {"setTime", &date, &huge, kErrIllegalArgument},
      {"setDate", &date, nullptr, kErrMissingArguments},
      {"setDate", &date, &word, kErrIllegalArgument},
      {"format", &date, nullptr, kErrMissingArguments},
      {"format", &date, &number, kErrNotConvertible},
      // Members of a date called on the prototype itself.
      {"getDate", nullptr, nullptr, kErrTypeMismatch},
      {"toJSON", nullptr, nullptr, kErrTypeMismatch},
      // Names of the table without behaviour, and others.
      {"getFullYear", &date, nullptr, kErrNoSuchFunction},
      {"getTime", &date, nullptr, kErrNoSuchFunction},
      {"toISOString", &date, nullptr, kErrNoSuchFunction},
      {"bogus", &date, nullptr, kErrNoSuchFunction},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting _date to 0 first means the -1 afterwards shows call stored the no-result marker.
    _date = 0;
    EXPECT_EQ(call(c.name, c.target, c.arg), c.rc);
    EXPECT_EQ(_date, -1);  // no result
  }
  EXPECT_EQ(date.getTime(), kMarch5 * 1000);
}

}  // namespace
}  // namespace tessary

namespace tessary::testing {
namespace {

// Scripts on a fixed clock, in the zone their root scope's TZ names.
class DateScriptTest : public ::testing::Test {
 protected:
  // run sets the debug clock each time, so it is cleared after every test.
  void TearDown() override { Date::clearDebugTime(); }

  // The clock is fixed at clock seconds with 0 ms. TZ is defined in a fresh root scope when a zone
  // is given. The root is released after the run.
  Outcome run(const char* zone, int64_t clock, const std::string& script) {
    Date::setDebugTime(clock, 0);
    AbstractVarSet* root = Parser::buildRootVarSet();
    if (zone != nullptr) root->define("TZ", new Any(zone));
    Outcome o = runScript(script, root);
    releaseRef(root);
    return o;
  }
};

// 2019-03-10T12:00:00Z: 08:00 in New York on the morning clocks went forward.
constexpr int64_t kSpringForward = 1552219200;

// today is local midnight. In New York on March 10 that is 00:00 EST, 05:00Z, and tomorrow's
// midnight is already EDT, 04:00Z. Kolkata's March 5 midnight is 18:30Z the day before. At kMarch5
// Kiritimati's wall clock is already on March 6. Without an abbreviation, toString shows the
// offset twice, as +0530 and as GMT+5:30. A script's own var TZ overrides the root's UTC.
TEST_F(DateScriptTest, LocalMembersFollowTZ) {
  const struct {
    const char* zone;
    int64_t clock;
    const char* script;
    const char* value;
  } cases[] = {
      {"America/New_York", kSpringForward, "return Date.today().toJSON();",
       "2019-03-10T05:00:00.000Z"},
      {"America/New_York", kSpringForward, "return Date.tomorrow().toJSON();",
       "2019-03-11T04:00:00.000Z"},
      {"America/New_York", kSpringForward, "return Date.yesterday().toJSON();",
       "2019-03-09T05:00:00.000Z"},
      {"Asia/Kolkata", kMarch5, "return Date.today().toJSON();", "2019-03-04T18:30:00.000Z"},
      {"Asia/Kolkata", kMarch5, "return Date.now().tomorrow().toJSON();",
       "2019-03-05T18:30:00.000Z"},
      {"America/New_York", kSpringForward, "return Date.now().toString();",
       "Sun Mar 10 2019 08:00:00 GMT-0400 (EDT)"},
      {"Asia/Kolkata", kMarch5, "return Date.now().toString();",
       "Tue Mar 05 2019 18:33:22 GMT+0530 (GMT+5:30)"},
      {"Asia/Kolkata", kMarch5, "return Date.now().toLocaleString();", "03/05/19 06:33:22 PM"},
      {"Asia/Kolkata", kMarch5, "return Date.now().toLocaleDateString();", "03/05/19"},
      {"Asia/Kolkata", kMarch5, "return Date.now().toLocaleTimeString();", "06:33:22 PM"},
      {"America/New_York", 2224756800, "return Date.now().format('%Y-%m-%d %H:%M %Z');",
       "2040-07-01 08:00 EDT"},
      {"Asia/Kolkata", kMarch5, "return Date.now().getDate();", "5"},
      {"America/New_York", kMarch5, "return Date.now().getDate();", "5"},
      {"Pacific/Kiritimati", kMarch5, "return Date.now().getDate();", "6"},
      // Day 32 of March in New York is April 1, the time of day kept.
      {"America/New_York", kSpringForward, "var d = Date.now(); d.setDate(32); return d.toJSON();",
       "2019-04-01T12:00:00.000Z"},
      // Without an offset the text is New York's wall clock.
      {"America/New_York", kMarch5, "return Date.parse('2019-07-01T08:00').toJSON();",
       "2019-07-01T12:00:00.000Z"},
      // TZ is found through the scope chain, and a script may set its own.
      {"Asia/Kolkata", kMarch5,
       "var f; function f() { return Date.now().format('%H:%M'); }; return f();", "18:33"},
      {"UTC", kMarch5, "var TZ = 'Asia/Kolkata'; return Date.now().format('%H:%M');", "18:33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Outcome o = run(c.zone, c.clock, c.script);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.value, c.value);
  }
}

// Both a member called on a fresh date and a member first taken as a value run against the fixed
// clock. The fixed clock has 0 ms, hence .000Z.
TEST_F(DateScriptTest, ConstructParseAndBoundMembers) {
  // Members reached through the first '.' after a value, and taken as values.
  for (const char* script : {"return new Date().toJSON();",
                             "var f = Date.now().toJSON; return f();"}) {
    SCOPED_TRACE(script);
    Outcome o = run("UTC", kMarch5, script);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.value, "2019-03-05T13:03:22.000Z");
  }

  Outcome o = run("UTC", kMarch5, "return Date.parse('2019-03-05T14:03:22.123+01:00').toJSON();");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.value, "2019-03-05T13:03:22.123Z");

  const struct {
    const char* script;
    int code;
  } failures[] = {
      {"return Date.parse('2019-03-05T14:03+0100');", kErrIllegalArgument},
      {"return Date.parse(20190305);", kErrIllegalArgument},
      {"return new Date(5);", kErrNotImplemented},
      {"return Date.now().getFullYear();", kErrNoSuchFunction},
      {"return Date.now().format();", kErrMissingArguments},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.script);
    o = run("UTC", kMarch5, f.script);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, f.code);
    // Whatever the code, each failure here is reported to the script with the EvalError type.
    EXPECT_EQ(o.errorType(), "EvalError");
  }
}

}  // namespace
}  // namespace tessary::testing
