/*
 * Implements the Date prototype's member calls, its constructor and its registration, together
 * with the parser for date text. callMemberFn turns a member name into an index: now, today,
 * tomorrow, yesterday and parse build a new Date wrapped in a reference value, while the other
 * members first require the target to be a Date and then go through dateMember. Members that work
 * in local time first build the broken-down time in the script's zone and then format or change
 * it, so each build has to come before the read that uses it. complexParse walks the text with
 * DateText, fills DateFields with the day, then the time, then the zone, checks the field ranges
 * and converts the result to seconds.
 */
#include "sel/date_prototype.h"

#include <climits>
#include <memory>

#include "core/error_codes.h"
#include "sel/date.h"
#include "sel/member_names.h"
#include "sel/parser.h"
#include "sel/prototype_registry.h"
#include "sel/time_zone.h"
#include "values/any.h"
#include "values/obj_ref.h"
#include "values/value_types.h"

namespace tessary {
namespace {

// Formats kept as variables: compilers warn about %x in literal strftime
// formats (a two-digit year), which is what the locale forms are.
constexpr const char* kUtcText = "%a %b %d %Y %H:%M:%S GMT";
constexpr const char* kLocaleDate = "%x";
constexpr const char* kLocaleDateTime = "%x %I:%M:%S %p";
constexpr const char* kLocaleTime = "%I:%M:%S %p";

// The argument array is NULL-terminated, so each earlier slot is checked before index is read:
// with args {a, nullptr}, index 1 gives nullptr and index 2 is never read past the terminator.
const Any* argument(Any** args, int index) {
  if (args == nullptr) return nullptr;
  for (int i = 0; i < index; ++i)
    if (args[i] == nullptr) return nullptr;
  return args[index];
}

// Only string and char values count as text; numbers and other types give nullptr and are not
// converted.
const char* textOf(const Any* value) {
  bool text = value->getType() == kAnyString || value->getType() == kAnyChar;
  return text ? value->getText() : nullptr;
}

// Only the two integer types are accepted, with int32 widened; a double such as 5.0 is refused,
// and callers report kErrIllegalArgument for it.
bool integerOf(const Any* value, long long* out) {
  if (value->getType() == kAnyInt64) {
    *out = value->getInt64();
    return true;
  }
  if (value->getType() == kAnyInt32) {
    *out = value->getInt32();
    return true;
  }
  return false;
}

// The unique_ptr gives up ownership to the reference value, so the Date lives as long as that
// value does.
Any* dateValue(std::unique_ptr<Date> date) { return new Any(kAnyReference, date.release()); }

Any* textValue(const std::string& text) { return new Any(text.c_str()); }

// ---- Members ----

// Local midnight of today moved by days.
int midnight(Parser* parser, Any** out, int days) {
  std::string zone = scriptZoneName(parser);
  auto date = std::make_unique<Date>();
  // The local time is built in the script's zone first, so the fields start from today's
  // wall-clock date there.
  struct tm local = date->buildLocal(zone).tm;
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // tm_mday may end up one past the month's last day or at zero; it is passed to setLocal
  // unchanged.
  local.tm_mday += days;
  // setLocal keeps the current time's milliseconds, so the second step rewrites the time from
  // whole seconds to make them zero; either step failing gives kErrIllegalArgument.
  if (!date->setLocal(zone, local) || !date->setTime(date->seconds() * 1000))
    return kErrIllegalArgument;
  *out = dateValue(std::move(date));
  return 0;
}

int parseText(Parser* parser, Any** out, Any** args) {
  const Any* arg = argument(args, 0);
  const char* text = arg != nullptr ? textOf(arg) : nullptr;
  if (text == nullptr) return kErrIllegalArgument;
  auto date = std::make_unique<Date>();
  // failedAt starts at the text, so the message names a position even when complexParse leaves
  // failedAt untouched.
  const char* failedAt = text;
  if (!DatePrototype::complexParse(text, scriptZoneName(parser), date.get(), &failedAt)) {
    if (parser != nullptr)
      parser->printf(5, "Error parsing date at '%s' in '%s'\n", failedAt, text);
    return kErrIllegalArgument;
  }
  *out = dateValue(std::move(date));
  return 0;
}

int setTime(Date* date, Any** args) {
  const Any* arg = argument(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  long long millis;
  // A non-integer argument and a value beyond kMaxMillis both give kErrIllegalArgument, and in
  // both cases the date keeps its time.
  if (!integerOf(arg, &millis) || !date->setTime(millis)) return kErrIllegalArgument;
  return 0;
}

int setDayOfMonth(Parser* parser, Date* date, Any** args) {
  const Any* arg = argument(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  long long day;
  // The range check comes before the cast, so a 64-bit day cannot wrap into an int that looks
  // valid.
  if (!integerOf(arg, &day) || day < INT_MIN || day > INT_MAX) return kErrIllegalArgument;
  std::string zone = scriptZoneName(parser);
  // Only the day field changes; hours, minutes and seconds come from the date's current local time
  // in the script's zone.
  struct tm local = date->buildLocal(zone).tm;
  local.tm_mday = static_cast<int>(day);
  return date->setLocal(zone, local) ? 0 : kErrIllegalArgument;
}

int dayOfMonth(Parser* parser, Date* date, Any** out) {
  *out = new Any(date->buildLocal(scriptZoneName(parser)).tm.tm_mday);
  return 0;
}

int localText(Parser* parser, Date* date, const char* format, Any** out) {
  // format() reads the last built time, so the local build has to come first; the result is cut to
  // kMaxFormatted bytes.
  date->buildLocal(scriptZoneName(parser));
  *out = textValue(date->format(format, DatePrototype::kMaxFormatted));
  return 0;
}

int utcText(Date* date, const char* format, Any** out) {
  // The UTC build replaces any local time kept from an earlier call before format reads it.
  date->buildUtc();
  *out = textValue(date->format(format, DatePrototype::kMaxFormatted));
  return 0;
}

int formatMember(Parser* parser, Date* date, Any** out, Any** args) {
  const Any* arg = argument(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  const char* format = textOf(arg);
  // A missing argument gives kErrMissingArguments, while an argument that is not text gives
  // kErrNotConvertible.
  if (format == nullptr) return kErrNotConvertible;
  return localText(parser, date, format, out);
}

// Members that read or change the target date.
int dateMember(Parser* parser, Any** out, Date* date, int member, Any** args) {
  // Called only from callMemberFn, which has already checked that the target is a Date and that
  // member is one of these cases.
  switch (member) {
    case kM_setTime:
      return setTime(date, args);
    case kM_setDate:
      return setDayOfMonth(parser, date, args);
    case kM_getDate:
    case kM_getDay:  // the day of the month too, not the weekday: scripts rely on it
      return dayOfMonth(parser, date, out);
    case kM_toJSON:
      *out = textValue(date->jsonText());
      return 0;
    case kM_toGMTString:
    case kM_toUTCString:
      return utcText(date, kUtcText, out);
    case kM_toLocaleDateString:
      return localText(parser, date, kLocaleDate, out);
    case kM_toLocaleString:
      return localText(parser, date, kLocaleDateTime, out);
    case kM_toLocaleTimeString:
      return localText(parser, date, kLocaleTime, out);
    case kM_format:
      return formatMember(parser, date, out, args);
    default:
      return kErrNoSuchFunction;
  }
}

// ---- Date text ----

class DateText {
 public:
  // The cursor points into text the caller owns; that text must stay alive and NUL-terminated
  // while it is read.
  explicit DateText(const char* text) : _p(text) {}

  // Exactly count digits.
  bool number(int count, int* out) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      // On a non-digit the cursor stops on it, which is where complexParse reports the failure;
      // digits read before it stay consumed.
      if (!digitNext()) return false;
      value = value * 10 + (*_p++ - '0');
    }
    *out = value;
    return true;
  }
  bool accept(char c) {
    // The NUL terminator never equals an expected character, so the cursor never moves past the
    // end.
    if (*_p != c) return false;
    ++_p;
    return true;
  }
  bool digitNext() const { return *_p >= '0' && *_p <= '9'; }
  bool atEnd() const { return *_p == '\0'; }
  const char* position() const { return _p; }

 private:
  const char* _p;
};

struct DateFields {
  // The fields default to zero, so text without a time reads as midnight.
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millis = 0;
  bool hasZone = false;
  int zoneMinutes = 0;  // east of UTC
};

bool readDay(DateText& in, DateFields& f) {
  if (!in.number(4, &f.year)) return false;
  // Separators are optional: 20190305 and 2019-03-05 read the same.
  in.accept('-');
  if (!in.number(2, &f.month)) return false;
  in.accept('-');
  if (!in.number(2, &f.day)) return false;
  int third;
  // A third day digit is folded into the day: 2019-03-051 gives day 51, which inRange then
  // refuses.
  if (in.digitNext() && in.number(1, &third)) f.day = f.day * 10 + third;
  return true;
}

bool readTime(DateText& in, DateFields& f) {
  // Without a T the text is a date only, and the time stays 00:00:00.000.
  if (!in.accept('T')) return true;
  if (!in.number(2, &f.hour)) return false;
  in.accept(':');
  if (!in.number(2, &f.minute)) return false;
  // Seconds are optional: after the minutes, if neither a colon nor a digit follows, the time ends
  // there, as in T14:03Z.
  if (!in.accept(':') && !in.digitNext()) return true;
  if (!in.number(2, &f.second)) return false;
  // A dot must be followed by exactly three digits; .5 fails at the first missing digit.
  return !in.accept('.') || in.number(3, &f.millis);
}

bool readZone(DateText& in, DateFields& f) {
  if (in.accept('Z')) {
    f.hasZone = true;
    return true;
  }
  // Without a sign there is no zone: the text is wall time in the local zone, and atEnd then
  // judges whatever is left.
  int sign = in.accept('+') ? 1 : in.accept('-') ? -1 : 0;
  if (sign == 0) return true;
  int hours, minutes = 0;
  if (!in.number(2, &hours)) return false;
  if (in.accept(':') && !in.number(2, &minutes)) return false;
  // Offsets such as +24 or +05:60 are refused here, and the failure points just after the offset.
  if (hours > 23 || minutes > 59) return false;
  f.hasZone = true;
  // For example, -05:30 gives -(5*60+30) = -330 minutes east of UTC.
  f.zoneMinutes = sign * (hours * 60 + minutes);
  return true;
}

bool inRange(const DateFields& f) {
  // Only month and day need lower bounds: the number reader takes digits alone, so hours, minutes
  // and seconds are never negative.
  return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= daysInMonth(f.year, f.month) &&
         f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

}  // namespace

bool DatePrototype::complexParse(const char* text, const std::string& localZone, Date* out,
                                 const char** failedAt) {
  DateText in(text);
  DateFields f;
  // Each reader runs only if the one before it succeeded, and atEnd refuses any characters left
  // over.
  bool read = readDay(in, f) && readTime(in, f) && readZone(in, f) && in.atEnd();
  if (!read || !inRange(f)) {
    // A read failure points at the cursor; a range failure is found after the whole text has been
    // read, so it points at the start of the text.
    if (failedAt != nullptr) *failedAt = read ? text : in.position();
    return false;
  }
  int64_t seconds;
  if (f.hasZone) {
    // For example, 2019-03-05T14:03:22+01:00 has zoneMinutes 60, so 3600 seconds are subtracted
    // and the moment is 13:03:22 UTC.
    seconds = daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 +
              f.second - f.zoneMinutes * 60;
  } else {
    struct tm local = {};
    local.tm_year = f.year - 1900;
    local.tm_mon = f.month - 1;
    local.tm_mday = f.day;
    local.tm_hour = f.hour;
    local.tm_min = f.minute;
    local.tm_sec = f.second;
    // Text without a zone is converted by the local zone's rules; a wall time that has no
    // conversion fails with failedAt at the start of the text.
    if (!zoneSeconds(localZone, local, &seconds)) {
      if (failedAt != nullptr) *failedAt = text;
      return false;
    }
  }
  // The parsed milliseconds are added after the seconds are scaled: 13:03:22.123 UTC becomes
  // seconds*1000+123.
  out->setTime(seconds * 1000 + f.millis);
  // Leaves the kept broken-down time in UTC, so civil() and zoneName() match the new moment.
  out->buildUtc();
  return true;
}

int DatePrototype::callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                                Any** args) {
  *out = nullptr;
  // A null name is looked up as an empty name and is never dereferenced.
  int member = memberIndex(name != nullptr ? name : "");
  switch (member) {
    // These five members build a new date and never read self, so they work on the prototype and
    // on any date alike.
    case kM_now:
      *out = dateValue(std::make_unique<Date>());
      return 0;
    case kM_today:
      return midnight(parser, out, 0);
    case kM_tomorrow:
      return midnight(parser, out, 1);
    case kM_yesterday:
      return midnight(parser, out, -1);
    case kM_parse:
      return parseText(parser, out, args);
    case kM_setTime:
    case kM_setDate:
    case kM_getDate:
    case kM_getDay:
    case kM_toJSON:
    case kM_toGMTString:
    case kM_toUTCString:
    case kM_toLocaleDateString:
    case kM_toLocaleString:
    case kM_toLocaleTimeString:
    case kM_format: {
      Date* date = Date::fromObject(self);
      // Members of a date need a Date as target; a string or any other object here gives
      // kErrTypeMismatch.
      if (date == nullptr) return kErrTypeMismatch;
      return dateMember(parser, out, date, member, args);
    }
    default:
      return kErrNoSuchFunction;
  }
}

int DatePrototype::construct(Parser*, Any** args, Translatable** out) const {
  *out = nullptr;
  if (argument(args, 0) != nullptr) return kErrNotImplemented;
  *out = new Date();
  return 0;
}

int DatePrototype::getObjectID() const { return OBJ_SCRIPT_DATE_ID; }

void registerDatePrototype(PrototypeRegistry& registry) {
  DatePrototype* prototype = new DatePrototype();
  holdRef(prototype);  // the registry takes its own count, or none when Date is there
  registry.registerObject(OBJ_SCRIPT_DATE_ID, "Date", prototype);
  // Drops the hold taken above, so from here on the prototype lives only through a count the
  // registry took.
  releaseRef(prototype);
  // Lists the same sixteen members that callMemberFn handles.
  registry.registerMembers(
      "Date", {kM_now, kM_today, kM_tomorrow, kM_yesterday, kM_parse, kM_setTime, kM_setDate,
               kM_getDate, kM_getDay, kM_toJSON, kM_toGMTString, kM_toUTCString,
               kM_toLocaleDateString, kM_toLocaleString, kM_toLocaleTimeString, kM_format});
}

}  // namespace tessary
