/*
 * Writes numbers and UTC dates as text into a TextSink: each writer reserves room, fills it in
 * place and commits the length it used. A double is written in its shortest form for JSON or in a
 * fixed form with six decimals. Dates are split into day and time by floor division before
 * civilFromDays turns the day count into a calendar date.
 */
#include "values/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text_utils.h"
#include "values/text_sink.h"

namespace tessary {

namespace {

// The widest "%f" text of a double: 309 integer digits, the sign, the point
// and six decimals.
constexpr int kMaxFixed = 320;

// Days since 1970-01-01 to a proleptic Gregorian date, for every int64 day
// count the millisecond range can give.
void civilFromDays(int64_t days, int64_t* year, int* month, int* day) {
  // Days 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, so month 1, day 1 and year 369 +
  // 1600 + 1 = 1970.
  days += 719468;
  // Subtracting 146096 first makes the division floor for negative days, which keeps doe in range;
  // 146097 is the number of days in 400 Gregorian years.
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t doe = days - era * 146097;                                    // [0, 146096]
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

// The quotient rounds down, so the remainder is in [0, b): millis -1 gives seconds -1 and ms 999,
// printed as 1969-12-31T23:59:59.999Z.
int64_t floorDiv(int64_t a, int64_t b, int64_t* rem) {
  int64_t q = a / b;
  int64_t r = a % b;
  if (r < 0) {
    r += b;
    --q;
  }
  *rem = r;
  return q;
}

// Room for the shortest form of any double: sign, 17 digits, point, "e-308".
constexpr int kMaxShortest = 32;

template <class T>
void appendShortest(TextSink& sink, T v) {
  if (!std::isfinite(v)) {
    sink.appendLiteral("null");
    return;
  }
  char* out = sink.reserve(kMaxShortest + 2);
  char* end = std::to_chars(out, out + kMaxShortest, v).ptr;
  // Integral values get .0 so the text still reads as a floating number: 3 becomes 3.0, while
  // 1e+20 already has an e.
  if (std::find_if(out, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
    *end++ = '.';
    *end++ = '0';
  }
  sink.commit(static_cast<size_t>(end - out));
}

// Writes exactly width digits from right to left, zero padded; higher digits are dropped, and v
// must not be negative.
char* digits(char* out, int64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return out + width;
}

}  // namespace

void appendInt32(TextSink& sink, int32_t v) {
  char* out = sink.reserve(12);
  sink.commit(static_cast<size_t>(std::to_chars(out, out + 12, v).ptr - out));
}

void appendInt64(TextSink& sink, int64_t v) {
  char* out = sink.reserve(21);
  sink.commit(static_cast<size_t>(std::to_chars(out, out + 21, v).ptr - out));
}

void appendFixed(TextSink& sink, double v, bool json) {
  if (!std::isfinite(v)) {
    if (json)
      sink.appendLiteral("null");
    else if (std::isnan(v))
      sink.appendLiteral("nan");
    else
      sink.append(v < 0 ? "-inf" : "inf");
    return;
  }
  char* out = sink.reserve(kMaxFixed + 1);
  char* end = std::to_chars(out, out + kMaxFixed, v, std::chars_format::fixed, 6).ptr;
  *end = '\0';
  trimNumeric(out);
  sink.commit(std::strlen(out));
}

void appendJsonNumber(TextSink& sink, double v) { appendShortest(sink, v); }

void appendJsonNumber(TextSink& sink, float v) { appendShortest(sink, v); }

void appendUtcDate(TextSink& sink, int64_t millis) {
  int64_t ms;
  int64_t seconds = floorDiv(millis, 1000, &ms);
  int64_t secondOfDay;
  int64_t days = floorDiv(seconds, 86400, &secondOfDay);
  int64_t year;
  int month, day;
  civilFromDays(days, &year, &month, &day);
  // Years 0 to 9999 are zero padded to four digits; any other year, such as -1 or 10000, goes
  // through appendInt64 unpadded.
  if (year >= 0 && year <= 9999) {
    char* out = sink.reserve(4);
    sink.commit(static_cast<size_t>(digits(out, year, 4) - out));
  } else {
    appendInt64(sink, year);
  }
  // 20 bytes exactly fit -MM-DDTHH:MM:SS.mmmZ.
  char* out = sink.reserve(20);
  char* p = out;
  *p++ = '-';
  p = digits(p, month, 2);
  *p++ = '-';
  p = digits(p, day, 2);
  *p++ = 'T';
  p = digits(p, secondOfDay / 3600, 2);
  *p++ = ':';
  p = digits(p, secondOfDay / 60 % 60, 2);
  *p++ = ':';
  p = digits(p, secondOfDay % 60, 2);
  *p++ = '.';
  p = digits(p, ms, 3);
  *p++ = 'Z';
  sink.commit(static_cast<size_t>(p - out));
}

}  // namespace tessary
