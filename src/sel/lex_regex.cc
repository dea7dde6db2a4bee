// Regular-expression literals: /pattern/flags where the parser allows them.
#include <memory>
#include <string>

#include "sel/lex.h"
#include "sel/vesk_pattern.h"

namespace tessary {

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
      flags |= VeskPattern::kGlobal;
    } else if (c == 'm') {
      flags |= VeskPattern::kMultiLine;
    } else if (c == 'i') {
      flags |= VeskPattern::kIgnoreCase;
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

void Lex::makeRegexToken(Token& token, int flags) {
  auto pattern = std::make_unique<VeskPattern>(_buffer, flags);
  if (pattern->isError()) {
    token.set(Token::kError,
              std::string("Bad or Illegal regular expression: ") + pattern->errorMessage());
    return;
  }
  // The token's value holds the pattern's only count from here on.
  token.setRegex(pattern.release());
}

}  // namespace tessary
