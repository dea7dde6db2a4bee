// Numbers as text, independent of the process locale.
#ifndef TESSARY_VALUES_NUMBER_TEXT_H_
#define TESSARY_VALUES_NUMBER_TEXT_H_

#include <cstdint>

namespace tessary {

class TextSink;

void appendInt32(TextSink& sink, int32_t v);
void appendInt64(TextSink& sink, int64_t v);
// "%f" with the trailing zeros trimmed (1.0, 2.5, 0.0), never cut short. A
// non-finite number is "null" in JSON and "nan", "inf" or "-inf" otherwise.
void appendFixed(TextSink& sink, double v, bool json);
// The shortest text that reads back as the same number, for JSON: always
// with a '.' or an exponent, so that a reader sees a real number (1.0,
// 1e-07, 0.3333333333333333, -0.0); "null" for a non-finite one. A float
// gives the shortest text that reads back as that float.
void appendJsonNumber(TextSink& sink, double v);
void appendJsonNumber(TextSink& sink, float v);
// Milliseconds since 1970 UTC as "YYYY-MM-DDTHH:MM:SS.mmmZ"; times before
// 1970 count back (-1 is 1969-12-31T23:59:59.999Z); years past 9999 or
// before 0 print with all their digits.
void appendUtcDate(TextSink& sink, int64_t millis);

}  // namespace tessary

#endif  // TESSARY_VALUES_NUMBER_TEXT_H_
