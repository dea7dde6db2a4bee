// Date: the date object of the expression language (object id 9300).
//
// A date is a moment: 64-bit seconds since 1970 UTC and milliseconds. It
// also keeps the broken-down time it was last shown in and that zone's
// name, so that one member call builds the local time once and reads it.
#ifndef TESSARY_SEL_DATE_H_
#define TESSARY_SEL_DATE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "mesg/translatable.h"
#include "sel/time_zone.h"

namespace tessary {

class Date : public Translatable {
 public:
  // Milliseconds a date can hold either side of 1970: 100 million days.
  static constexpr int64_t kMaxMillis = 8'640'000'000'000'000;

  // The current time (the fixed clock when one is set).
  Date();
  // Milliseconds out of 0-999 carry into the seconds.
  Date(int64_t seconds, int milliseconds);

  // The date object is, or none (checks the dynamic type).
  static Date* fromObject(Translatable* object);
  static const Date* fromObject(const Translatable* object);

  // A process-wide fixed clock that every new date takes, for tests and
  // replays; clearDebugTime goes back to the system clock. Thread-safe.
  static void setDebugTime(int64_t seconds, int milliseconds);
  static void clearDebugTime();
  // Milliseconds since 1970 of the clock.
  static int64_t currentMillis();

  // Milliseconds since 1970; false (and no change) beyond kMaxMillis.
  bool setTime(int64_t millis);
  int64_t getTime() const { return _seconds * 1000 + _milliseconds; }
  int64_t seconds() const { return _seconds; }
  int milliseconds() const { return _milliseconds; }

  // Builds and keeps the broken-down time in zone, or in UTC (zone "GMT").
  const CivilTime& buildLocal(const std::string& zone);
  const CivilTime& buildUtc();
  const CivilTime& civil() const { return _civil; }
  const std::string& zoneName() const { return _zone; }
  // Moves the date to the moment zone's wall clock shows local; the
  // milliseconds stay. False (and no change) when that moment has no
  // conversion or is out of range.
  bool setLocal(const std::string& zone, const struct tm& local);

  // The last built time through strftime's format, cut to at most maxBytes
  // (never inside a UTF-8 sequence). %s gives the date's own seconds.
  std::string format(std::string_view format, size_t maxBytes) const;
  // "YYYY-MM-DDTHH:MM:SS.mmmZ".
  std::string jsonText() const;

  // Local time in the script's zone: "Tue Mar 05 2019 14:03:22 GMT+0100 (CET)".
  char* toString(Parser* parser) override;
  // jsonText() as a JSON string.
  char* toJSON(Parser* parser) override;
  int getObjectID() const override;
  int clone(const Principal* principal, Translatable** out) const override;
  // Equal when seconds and milliseconds are.
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;
  // Earlier dates order first; another kind of object gives 16.
  int compareTo(const Principal* principal, int* out, const Translatable* other) const override;

 private:
  int64_t _seconds;
  int _milliseconds;
  CivilTime _civil{};
  std::string _zone;  // of _civil; empty until a build
};

}  // namespace tessary

#endif  // TESSARY_SEL_DATE_H_
