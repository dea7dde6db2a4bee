/*
 * Turns integer text with an optional fraction and one binary unit suffix into a 32- or 64-bit
 * signed value. parse does the work in uint64_t, keeping only 32 bits of the digits for the narrow
 * form. The two public functions then narrow its bits to their type, so digits that overflow wrap
 * instead of failing.
 */
#include "values/integer_text.h"

#include "core/hash.h"
#include "core/text_utils.h"

namespace tessary {

namespace {


uint64_t suffixMultiplier(char c, bool wide) {
  switch (c) {
    case 'K':
    case 'k':
      return uint64_t{1} << 10;
    case 'M':
    case 'm':
      return uint64_t{1} << 20;
    case 'G':
    case 'g':
      return uint64_t{1} << 30;
    case 'T':
    case 't':
      return wide ? uint64_t{1} << 40 : 1;
    case 'P':
    case 'p':
      return wide ? uint64_t{1} << 50 : 1;
    case 'E':
    case 'e':
      return wide ? uint64_t{1} << 60 : 1;
    default:
      return 1;
  }
}

// The value as unsigned bits of the form's width; the caller narrows.
bool parse(const char* text, bool wide, uint64_t* out) {
  if (text == nullptr) text = "";
  const char* p = text;
  while (isAsciiSpace(*p)) ++p;
  bool negative = *p == '-';
  if (negative) ++p;
  const char* first = p;
  uint64_t digits = 0;
  for (; isAsciiDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  // Example: 4294967297 keeps its low 32 bits and reads as 1 in the 32-bit form.
  if (!wide) digits = static_cast<uint32_t>(digits);
  bool hasFraction = false;
  double fraction = 0;
  if (*p == '.') {
    char* end = nullptr;
    double v = strtodC(first, &end);
    // The number is read again from just after the sign, so 1.5e3 gives 1500; a point that strtodC
    // cannot extend is left for the suffix check.
    if (end > p) {
      hasFraction = true;
      fraction = v;
      p = end;
    }
  }
  while (isAsciiSpace(*p)) ++p;
  uint64_t multiplier = 1;
  if (*p != '\0') {
    if (isAsciiDigit(*p)) return false;  // a digit is never a unit
    multiplier = suffixMultiplier(*p, wide);
    ++p;
    while (isAsciiSpace(*p)) ++p;
    if (*p != '\0') return false;
  }
  // Example: 1.5G is 1.5 times 2 to the 30, giving 1610612736.
  uint64_t result = hasFraction ? truncateToUint64Bits(static_cast<double>(multiplier) * fraction)
                                : digits * multiplier;
  if (negative) result = 0 - result;
  *out = result;
  return true;
}

}  // namespace

bool parseInt32Text(const char* text, int32_t* out) {
  uint64_t v;
  if (!parse(text, false, &v)) return false;
  *out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

bool parseInt64Text(const char* text, int64_t* out) {
  uint64_t v;
  if (!parse(text, true, &v)) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

}  // namespace tessary
