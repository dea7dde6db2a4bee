// String literals: quotes, escapes, and the errors inside a literal.
#include "core/text_utils.h"
#include "sel/lex.h"

namespace tessary {

namespace {

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The byte a one-letter escape stands for, or -1.
int simpleEscape(char c) {
  switch (c) {
    case '"': return '"';
    case '\'': return '\'';
    case '\\': return '\\';
    case '/': return '/';  // JSON writers escape the solidus ("http:\/\/")
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return -1;
  }
}

// Reads `count` hexadecimal digits into value; false (cursor at the first
// non-digit) when one is missing.
bool readHex(std::string_view src, size_t& pos, int count, uint32_t& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    const int digit = pos < src.size() ? Lex::toHexValue(src[pos]) : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
    ++pos;
  }
  return true;
}

}  // namespace

void Lex::scanString(Token& token) {
  const char quote = advance();
  _buffer.clear();
  while (!atEnd()) {
    // Plain bytes go over in one run: most strings have no escape at all.
    size_t run = _pos;
    while (run < _src.size() && _src[run] != quote && _src[run] != '\\' && _src[run] != '\n' &&
           _src[run] != '\0') {
      ++run;
    }
    if (run > _pos) {
      _buffer.append(_src, _pos, run - _pos);
      _column += static_cast<int>(run - _pos);
      _pos = run;
      continue;
    }
    const char c = peek();
    if (c == quote) {
      advance();
      break;
    }
    if (c == '\n') {
      advance();
      token.set(Token::kError, "Newline not allowed in string");
      return;
    }
    if (c != '\\') {
      appendEscapedByte(static_cast<unsigned char>(advance()));  // a raw NUL as well
    } else if (!scanEscape(token)) {
      skipRestOfString(quote);
      return;
    }
  }
  // A literal still open at the end of the input ends there.
  token.set(Token::kString, _buffer);
}

// At a backslash. Appends what the escape stands for; false, with token the
// ERROR, for a malformed escape.
bool Lex::scanEscape(Token& token) {
  advance();
  const char c = peek();
  if (atEnd()) {
    token.set(Token::kError, "Illegal character escape sequence");
    return false;
  }
  if (const int byte = simpleEscape(c); byte >= 0) {
    advance();
    appendEscapedByte(static_cast<unsigned>(byte));
  } else if (c == '\n') {
    advance();  // a line continuation adds nothing
  } else if (c == 'x' || c == 'u') {
    advance();
    const int count = c == 'x' ? 2 : 4;
    uint32_t value = 0;
    size_t pos = _pos;
    const bool ok = readHex(_src, pos, count, value);
    advance(pos - _pos);
    if (!ok) {
      token.set(Token::kError, c == 'x' ? "Expected \\x<HEXDIGIT><HEXDIGIT>"
                                        : "Expected \\u<HEXDIGIT><HEXDIGIT><HEXDIGIT><HEXDIGIT>");
      return false;
    }
    if (c == 'x') {
      appendEscapedByte(value);
    } else {
      // A high surrogate followed by an escaped low one is one code point.
      uint32_t low = 0;
      size_t next = _pos + 2;
      if (isHighSurrogate(value) && startsWith("\\u") && readHex(_src, next, 4, low) &&
          isLowSurrogate(low)) {
        advance(next - _pos);
        value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
      }
      appendUtf8(value);
    }
  } else if (isAsciiOctalDigit(c)) {
    unsigned value = 0;
    for (int i = 0; i < 3 && isAsciiOctalDigit(peek()) && !atEnd(); ++i) {
      value = value * 8 + static_cast<unsigned>(advance() - '0');
    }
    appendEscapedByte(value & 0xFF);
  } else {
    token.set(Token::kError, "Illegal character escape sequence");
    return false;
  }
  return true;
}

// After a bad escape: on to the closing quote (consumed), the end of the
// line or the end of the input, so scanning resumes after the literal.
void Lex::skipRestOfString(char quote) {
  while (!atEnd() && peek() != '\n') {
    const char c = advance();
    if (c == quote) return;
    if (c == '\\' && peek() != '\n') advance();
  }
}

// UTF-8 of a code point; a surrogate without its partner cannot be encoded
// and becomes U+FFFD.
void Lex::appendEscapedByte(unsigned byte) {
  if (byte == 0) {
    appendString('\xC0');
    appendString('\x80');
    return;
  }
  appendString(static_cast<char>(byte));
}

void Lex::appendUtf8(uint32_t u) {
  if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
  if (u == 0) {
    appendEscapedByte(0);
  } else if (u < 0x80) {
    appendString(static_cast<char>(u));
  } else if (u < 0x800) {
    appendString(static_cast<char>(0xC0 | (u >> 6)));
    appendString(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    appendString(static_cast<char>(0xE0 | (u >> 12)));
    appendString(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    appendString(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    appendString(static_cast<char>(0xF0 | (u >> 18)));
    appendString(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    appendString(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    appendString(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

}  // namespace tessary
