/*
 * Holds a script date as whole seconds plus a 0 to 999 millisecond part. Floor division keeps the
 * millisecond part non-negative even for times before the epoch. The debug-time setters can pin
 * the current time for the whole process, and currentMillis honours them. buildLocal or buildUtc
 * fills the cached civil time that format and toString read, so one of them must run before
 * format. format expands a strftime format one conversion at a time so the output can be bounded,
 * and cutUtf8 trims it to the byte limit on a UTF-8 boundary.
 */
#include "sel/date.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/error_codes.h"
#include "values/number_text.h"
#include "values/text_sink.h"
#include "values/value_types.h"

namespace tessary {
namespace {

// The minimum int64 marks that no debug time is set, so that exact value cannot itself be pinned.
constexpr int64_t kNoDebugTime = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> g_debugMillis{kNoDebugTime};

constexpr char kTextFormat[] = "%a %b %d %Y %H:%M:%S";
// Room for any one conversion of strftime at a sane width.
constexpr size_t kConversionRoom = 512;

// Rounds toward negative infinity: floorDiv(-1500, 1000) truncates to -1, and since the remainder
// -500 is nonzero and the signs differ, the result is -2.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Cuts text to at most maxBytes without leaving half a UTF-8 sequence.
void cutUtf8(std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  size_t end = maxBytes;
  size_t lead = end;
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    unsigned char c = static_cast<unsigned char>(text[lead - 1]);
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence that runs past the cut is dropped whole. For "aé" (61 C3 A9) cut to 2 bytes, the
    // lead byte C3 at index 1 needs 2 bytes; 1 + 2 > 2, so the text becomes "a".
    if (lead - 1 + length > end) end = lead - 1;
  }
  text.resize(end);
}

// The length of the conversion at format[0] == '%': flags, width, the E or O
// modifier and the conversion character.
size_t conversionLength(std::string_view format) {
  size_t i = 1;
  while (i < format.size() && std::strchr("_-0^#", format[i]) != nullptr && format[i] != '\0') ++i;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
  while (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
  // "%-5Ey" gives 5: the percent sign, a flag, a width, a modifier and the conversion character. A
  // format that ends early, such as "%-", stops at its end without a conversion character.
  return i < format.size() ? i + 1 : i;
}

}  // namespace

Date::Date() {
  int64_t millis = currentMillis();
  _seconds = floorDiv(millis, 1000);
  _milliseconds = static_cast<int>(millis - _seconds * 1000);
}

Date::Date(int64_t seconds, int milliseconds) {
  // Carries whole seconds out of the milliseconds: (10, 2500) becomes 12 s 500 ms, and (10, -1)
  // becomes 9 s 999 ms.
  _seconds = seconds + floorDiv(milliseconds, 1000);
  _milliseconds = static_cast<int>(milliseconds - floorDiv(milliseconds, 1000) * 1000);
}

Date* Date::fromObject(Translatable* object) { return dynamic_cast<Date*>(object); }

const Date* Date::fromObject(const Translatable* object) {
  return dynamic_cast<const Date*>(object);
}

void Date::setDebugTime(int64_t seconds, int milliseconds) {
  g_debugMillis.store(seconds * 1000 + milliseconds, std::memory_order_release);
}

void Date::clearDebugTime() { g_debugMillis.store(kNoDebugTime, std::memory_order_release); }

int64_t Date::currentMillis() {
  int64_t fixed = g_debugMillis.load(std::memory_order_acquire);
  if (fixed != kNoDebugTime) return fixed;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::floor<std::chrono::milliseconds>(now).count();
}

bool Date::setTime(int64_t millis) {
  // The range is inclusive at both ends; a rejected value leaves the date as it was.
  if (millis > kMaxMillis || millis < -kMaxMillis) return false;
  _seconds = floorDiv(millis, 1000);
  _milliseconds = static_cast<int>(millis - _seconds * 1000);
  return true;
}

const CivilTime& Date::buildLocal(const std::string& zone) {
  zoneTime(zone, _seconds, &_civil);
  _zone = zone;
  return _civil;
}

const CivilTime& Date::buildUtc() {
  utcTime(_seconds, &_civil);
  _zone = "GMT";
  return _civil;
}

bool Date::setLocal(const std::string& zone, const struct tm& local) {
  int64_t seconds;
  if (!zoneSeconds(zone, local, &seconds)) return false;
  // Only the seconds change; the milliseconds and the cached civil time stay as they were.
  if (seconds > kMaxMillis / 1000 || seconds < -kMaxMillis / 1000) return false;
  _seconds = seconds;
  return true;
}

std::string Date::format(std::string_view format, size_t maxBytes) const {
  struct tm tm = _civil.tm;
  // Pointing tm at the cached zone abbreviation and offset makes %Z and %z follow the built zone
  // rather than the C library's.
  tm.tm_zone = _civil.abbrev;
  tm.tm_gmtoff = static_cast<long>(_civil.offsetMinutes) * 60;
  std::string out;
  size_t i = 0;
  // The loop stops once the text exceeds maxBytes; a single step may overshoot, and cutUtf8 trims
  // the excess.
  while (i < format.size() && out.size() <= maxBytes) {
    if (format[i] != '%') {
      size_t next = format.find('%', i);
      if (next == std::string_view::npos) next = format.size();
      out.append(format, i, next - i);
      i = next;
      continue;
    }
    // One conversion at a time: the text can then be cut at the bound
    // however long the format is, and no conversion needs a large buffer.
    size_t length = conversionLength(format.substr(i));
    std::string conversion(format.substr(i, length));
    i += length;
    if (conversion == "%s") {
      out += std::to_string(_seconds);  // strftime would ask the C library's zone
      continue;
    }
    conversion.push_back('.');  // never empty, so 0 means "did not fit"
    char buffer[kConversionRoom];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"  // formats come from scripts
    size_t n = strftime(buffer, sizeof(buffer), conversion.c_str(), &tm);
#pragma GCC diagnostic pop
    if (n == 0) break;  // wider than any text we keep: the text ends here
    // n - 1 drops the appended dot.
    out.append(buffer, n - 1);
  }
  cutUtf8(out, maxBytes);
  return out;
}

std::string Date::jsonText() const {
  TextSink sink;
  appendUtcDate(sink, getTime());
  return sink.view();
}

char* Date::toString(Parser* parser) {
  const CivilTime& civil = buildLocal(scriptZoneName(parser));
  std::string text = format(kTextFormat, std::numeric_limits<size_t>::max());
  int offset = civil.offsetMinutes;
  char zone[32 + kZoneAbbrevSize];
  // An offset of -330 minutes prints " GMT-0530", followed by the abbreviation in parentheses.
  std::snprintf(zone, sizeof(zone), " GMT%c%02d%02d (%s)", offset < 0 ? '-' : '+',
                std::abs(offset) / 60, std::abs(offset) % 60, civil.abbrev);
  text += zone;
  return strdup(text.c_str());
}

char* Date::toJSON(Parser*) { return quotedText(strdup(jsonText().c_str())); }

int Date::getObjectID() const { return OBJ_SCRIPT_DATE_ID; }

int Date::clone(const Principal*, Translatable** out) const {
  *out = new Date(*this);
  return 0;
}

int Date::isEqual(const Principal*, bool* out, const Translatable* other) const {
  const Date* date = fromObject(other);
  *out = date != nullptr && date->_seconds == _seconds && date->_milliseconds == _milliseconds;
  return 0;
}

int Date::compareTo(const Principal*, int* out, const Translatable* other) const {
  const Date* date = fromObject(other);
  if (date == nullptr) return kErrTypeMismatch;
  int64_t a = getTime(), b = date->getTime();
  *out = a < b ? -1 : a > b ? 1 : 0;
  return 0;
}

}  // namespace tessary
