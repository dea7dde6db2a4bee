// Lex: the scanner of the expression language.
//
// Turns one source text (an expression, a script, a scriptlet template or a
// JSON text) into tokens, one per nextToken call, front to back. It works on
// bytes with ASCII character classes (never the process locale) and counts
// lines and columns. Lexical errors do not stop it: they come back as ERROR
// tokens carrying the message, with the cursor past the offending bytes.
//
// Scriptlet mode: the source starts as literal text; "<?" (an expression
// block) or "<?JS" (a script block) switch to script, "?>" back to text. The
// first token after a stretch of text carries that text.
#ifndef TESSARY_SEL_LEX_H_
#define TESSARY_SEL_LEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sel/token.h"

namespace tessary {

class Lex {
 public:
  Lex(std::string_view source, int firstLine, int firstColumn, bool scriptletMode);
  Lex(const Lex&) = delete;
  Lex& operator=(const Lex&) = delete;

  // JSON texts: decimal integers without '.', 'e' or 'E' become LONG_INTEGER
  // (or DOUBLE when they do not fit in 64 bits).
  void setLongIntegers(bool on) { _longIntegers = on; }

  // Scans the next token into token (its old contents are replaced) and
  // returns it. Reads token.regexAllowed(), which the caller sets first.
  // At the end of the input every call gives END.
  Token& nextToken(Token& token);

  // 0-15 for a hexadecimal digit, -1 for any other byte.
  static int toHexValue(char c);

  // Whole-text number conversions for the evaluator; false when the text is
  // not entirely one number. convertToInt64: optional sign, then 0x and hex
  // digits, 0 and octal digits, or decimal digits; false when the value does
  // not fit in 64 bits. convertToDouble: digits, optional fraction, optional
  // exponent with optional sign; no sign in front.
  static bool convertToInt64(std::string_view text, long long& out);
  static bool convertToDouble(std::string_view text, double& out);

 private:
  // Suffix and classification flags of a number literal.
  enum NumberFlags : int { kUnsigned = 1, kLong = 2, kFloating = 4, kFloatSuffix = 8 };

  char peek(size_t ahead = 0) const {
    return _pos + ahead < _src.size() ? _src[_pos + ahead] : '\0';
  }
  bool atEnd() const { return _pos >= _src.size(); }
  bool startsWith(std::string_view s) const { return _src.compare(_pos, s.size(), s) == 0; }
  // Consumes one byte, counting lines and columns.
  char advance();
  void advance(size_t n);

  bool skipLiteralText();  // false when the input ended in the text
  bool skipSpace();
  bool skipComment(Token& token);
  void scan(Token& token);
  void scanWord(Token& token);
  void scanString(Token& token);
  bool scanEscape(Token& token);
  void skipRestOfString(char quote);
  void scanNumber(Token& token);
  void scanRadixNumber(Token& token, int radix);
  void scanDecimal(Token& token);
  void scanRegex(Token& token);
  void makeRegexToken(Token& token, int flags);

  // Classification scans from the cursor; they do not move it. Each gives
  // NumberFlags and the length of the digits (without suffix letters).
  int lookaheadHex(size_t& digits) const;
  int lookaheadOctal(size_t& digits) const;
  int lookaheadDecimal(size_t& length) const;
  int radixSuffix(size_t at) const;

  void appendString(char c) { _buffer.push_back(c); }
  // A byte of a string literal, escaped or not; NUL goes in as C0 80, as
  // the library carries it inside text, so the string is not cut there.
  void appendEscapedByte(unsigned byte);
  void appendUtf8(uint32_t codePoint);

  std::string _src;
  size_t _pos = 0;
  int _line;
  int _column;
  // Text of the string, word or pattern being collected; reused across
  // tokens (std::string grows geometrically).
  std::string _buffer;
  bool _longIntegers = false;
  const bool _scriptletMode;
  bool _inText;
  bool _textPending = false;
  bool _openKind = false;
  std::string _literalText;
};

}  // namespace tessary

#endif  // TESSARY_SEL_LEX_H_
