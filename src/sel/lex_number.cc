// Number literals and the evaluator's whole-text number conversions.
//
// Values are read without the process locale: integers are accumulated
// here, floating text goes to strtodC (correctly rounded, '.' always).
#include <cstdint>
#include <limits>

#include "core/text_utils.h"
#include "sel/lex.h"

namespace tessary {

namespace {

bool isSuffixLetter(char c) { return c == 'F' || c == 'L' || c == 'U'; }

int digitValue(char c, int radix) {
  const int v = radix == 16 ? Lex::toHexValue(c) : c - '0';
  return v >= 0 && v < radix ? v : -1;
}

// Accumulates digits in 64 bits, wrapping; overflow tells whether bits were
// lost on the way.
uint64_t accumulate(std::string_view digits, int radix, bool& overflow) {
  uint64_t value = 0;
  overflow = false;
  for (char c : digits) {
    const uint64_t d = static_cast<uint64_t>(digitValue(c, radix));
    if (value > (std::numeric_limits<uint64_t>::max() - d) / radix) overflow = true;
    value = value * radix + d;
  }
  return value;
}

size_t countDigits(std::string_view text, size_t from, int radix) {
  size_t i = from;
  while (i < text.size() && digitValue(text[i], radix) >= 0) ++i;
  return i - from;
}

double toDouble(std::string_view text) {
  const std::string copy(text);
  return strtodC(copy.c_str(), nullptr);
}

}  // namespace

void Lex::scanNumber(Token& token) {
  if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
    advance(2);
    scanRadixNumber(token, 16);
  } else if (peek() == '0' && isAsciiOctalDigit(peek(1))) {
    scanRadixNumber(token, 8);
  } else {
    scanDecimal(token);
  }
}

// Hexadecimal (after "0x") and octal digits with an optional U, UL or L.
void Lex::scanRadixNumber(Token& token, int radix) {
  size_t digits = 0;
  const int flags = radix == 16 ? lookaheadHex(digits) : lookaheadOctal(digits);
  bool overflow = false;
  const uint64_t value = accumulate(std::string_view(_src).substr(_pos, digits), radix, overflow);
  advance(digits + ((flags & kUnsigned) ? 1 : 0) + ((flags & kLong) ? 1 : 0));
  if (flags & kUnsigned) {
    token.set(Token::kError, "Unsigned values are not supported yet");
  } else if (flags & kLong) {
    token.set(static_cast<long long>(value));
  } else {
    token.setInteger(static_cast<int32_t>(static_cast<uint32_t>(value)));
  }
}

void Lex::scanDecimal(Token& token) {
  size_t length = 0;
  const int flags = lookaheadDecimal(length);
  const std::string_view text = std::string_view(_src).substr(_pos, length);
  advance(length);
  if (flags != 0) {
    while (isSuffixLetter(peek())) advance();
  }
  if (flags & kFloating) {
    if (flags & kUnsigned) {
      token.set(Token::kError, "Floating point values cannot be unsigned");
    } else if (flags & kLong) {
      token.set(Token::kError, "Floating point values cannot be marked long");
    } else if (flags & kFloatSuffix) {
      token.setFloat(static_cast<float>(toDouble(text)));
    } else {
      token.set(toDouble(text));
    }
    return;
  }
  bool overflow = false;
  const uint64_t value = accumulate(text, 10, overflow);
  if (flags & kUnsigned) {
    token.set(Token::kError, "Unsigned values are not supported yet");
  } else if (_longIntegers && (overflow || value > uint64_t{INT64_MAX})) {
    // A JSON number too large for 64 bits keeps its magnitude.
    token.set(toDouble(text));
  } else if (flags & kLong) {
    token.set(static_cast<long long>(value));
  } else {
    token.setInteger(static_cast<int32_t>(static_cast<uint32_t>(value)));
  }
}

int Lex::radixSuffix(size_t at) const {
  const char c = at < _src.size() ? _src[at] : '\0';
  const char next = at + 1 < _src.size() ? _src[at + 1] : '\0';
  if (c == 'U') return next == 'L' ? kUnsigned | kLong : kUnsigned;
  return c == 'L' ? kLong : 0;
}

int Lex::lookaheadHex(size_t& digits) const {
  digits = countDigits(_src, _pos, 16);
  return radixSuffix(_pos + digits);
}

int Lex::lookaheadOctal(size_t& digits) const {
  digits = countDigits(_src, _pos, 8);
  return radixSuffix(_pos + digits);
}

// Digits, an optional '.' and fraction, an optional exponent (e or E, an
// optional sign, at least one digit), then the suffixes U, F, L in that
// order. The scan covers exactly what the literal consumes, so a '-' after
// the number ("2-0.5") is never taken for part of it.
int Lex::lookaheadDecimal(size_t& length) const {
  const std::string_view src(_src);
  int flags = 0;
  size_t i = _pos + countDigits(src, _pos, 10);
  if (i < src.size() && src[i] == '.') {
    flags |= kFloating;
    ++i;
    i += countDigits(src, i, 10);
  }
  if (i < src.size() && (src[i] == 'e' || src[i] == 'E')) {
    size_t j = i + 1;
    if (j < src.size() && (src[j] == '+' || src[j] == '-')) ++j;
    if (j < src.size() && isAsciiDigit(src[j])) {
      flags |= kFloating;
      i = j + countDigits(src, j, 10);
    }
  }
  length = i - _pos;
  if (i < src.size() && src[i] == 'U') flags |= kUnsigned, ++i;
  if (i < src.size() && src[i] == 'F') flags |= kFloatSuffix, ++i;
  if (i < src.size() && src[i] == 'L') flags |= kLong;
  if (_longIntegers && !(flags & kFloating)) flags |= kLong;
  return flags;
}

bool Lex::convertToInt64(std::string_view text, long long& out) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int radix = 10;
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0' && isAsciiOctalDigit(text[1])) {
    radix = 8;
  }
  if (text.empty() || countDigits(text, 0, radix) != text.size()) return false;
  bool overflow = false;
  const uint64_t magnitude = accumulate(text, radix, overflow);
  if (overflow) return false;
  // Hexadecimal and octal texts may give every bit pattern; decimal ones
  // must stay in the signed range.
  const uint64_t limit = radix != 10 ? UINT64_MAX : uint64_t{INT64_MAX} + (negative ? 1 : 0);
  if (magnitude > limit) return false;
  const uint64_t bits = negative ? uint64_t{0} - magnitude : magnitude;
  out = static_cast<long long>(bits);
  return true;
}

bool Lex::convertToDouble(std::string_view text, double& out) {
  size_t i = countDigits(text, 0, 10);
  size_t mantissaDigits = i;
  if (i < text.size() && text[i] == '.') {
    const size_t fraction = countDigits(text, i + 1, 10);
    mantissaDigits += fraction;
    i += 1 + fraction;
  }
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent = countDigits(text, i, 10);
    if (exponent == 0) return false;
    i += exponent;
  }
  if (i != text.size()) return false;
  out = toDouble(text);
  return true;
}

}  // namespace tessary
