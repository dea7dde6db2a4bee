// Regular-expression literals: /pattern/flags where the parser allows them.
#include "sel/lex.h"

namespace tessary {

namespace {

// Pattern flags, as the compiled pattern reads them.
constexpr int kIgnoreCase = 1;
constexpr int kMultiLine = 2;
constexpr int kGlobal = 4;

}  // namespace

void Lex::scanRegex(Token& token) {
  const size_t slash = _pos;
  const int column = _column;
  advance();
  _buffer.clear();
  for (;;) {
    if (atEnd()) {
      token.set(Token::kError, "Unexpected end of file while recognizing regular expression");
      return;
    }
    const char c = peek();
    if (c == '\n') {
      // No regular expression after all: a lone '/', and the rest is
      // scanned again. Nothing consumed so far crossed a line.
      _pos = slash + 1;
      _column = column + 1;
      token.setPunct('/');
      return;
    }
    if (c == '/') break;
    // A backslash takes the byte after it, so "\/" stays in the pattern
    // and "\\/" ends it.
    if (c == '\\' && peek(1) != '\n' && _pos + 1 < _src.size()) appendString(advance());
    appendString(advance());
  }
  advance();
  int flags = 0;
  for (;; advance()) {
    const char c = peek();
    if (c == 'g') {
      flags |= kGlobal;
    } else if (c == 'm') {
      flags |= kMultiLine;
    } else if (c == 'i') {
      flags |= kIgnoreCase;
    } else if (c == 'y') {
      advance();
      token.set(Token::kError, "'sticky' regular expressions are not supported");
      return;
    } else {
      break;
    }
  }
  makeRegexToken(token, flags);
}

}  // namespace tessary

namespace tessary {

// Until the pattern class is in, no literal compiles.
void Lex::makeRegexToken(Token& token, int /*flags*/) {
  token.set(Token::kError, "Bad or Illegal regular expression: patterns are not available");
}

}  // namespace tessary
