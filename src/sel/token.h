// Token: one lexical unit of the expression language, as the lexer (Lex)
// produces it and the parser consumes it.
//
// A token owns its value and its scriptlet text. The kind codes are stable:
// the parser and the evaluator compare them by number.
#ifndef TESSARY_SEL_TOKEN_H_
#define TESSARY_SEL_TOKEN_H_

#include <optional>
#include <string>
#include <string_view>

#include "values/any.h"

namespace tessary {

class TraceOutput;
class Translatable;

class Token {
 public:
  enum Type : int {
    kEmpty = 0,  // not scanned yet
    kEnd = 1,
    kIdent = 2,
    kString = 3,
    kDouble = 4,
    kFloat = 5,
    kInteger = 6,
    kLongInteger = 7,
    kBool = 8,
    kPunct = 9,
    kKeywordBreak = 10,
    kKeywordCase = 11,
    kKeywordCatch = 12,
    kKeywordContinue = 13,
    kKeywordDebugger = 14,
    kKeywordDefault = 15,
    kKeywordDelete = 16,
    kKeywordDo = 17,
    kKeywordElse = 18,
    kKeywordFinally = 19,
    kKeywordFor = 20,
    kKeywordFunction = 21,
    kKeywordIf = 22,
    kKeywordIn = 23,
    kKeywordInstanceof = 24,
    kKeywordNew = 25,
    kKeywordReturn = 26,
    kKeywordSwitch = 27,
    kKeywordThis = 28,
    kKeywordThrow = 29,
    kKeywordTry = 30,
    kKeywordTypeof = 31,
    kKeywordVar = 32,
    kKeywordLet = 33,
    kKeywordVoid = 34,
    kKeywordWhile = 35,
    kKeywordWith = 36,
    kLiteralNull = 37,
    kLiteralUndefined = 38,
    kRegex = 39,
    kError = 40,
  };

  Token() = default;
  Token(const Token&) = delete;
  Token& operator=(const Token&) = delete;

  Type type() const { return _type; }
  const Any& value() const { return _value; }
  int line() const { return _line; }
  int column() const { return _column; }
  bool spaceBefore() const { return _spaceBefore; }
  // The scriptlet text that preceded this token, or none.
  const std::optional<std::string>& text() const { return _text; }
  bool exprBlock() const { return _exprBlock; }
  bool regexAllowed() const { return _regexAllowed; }
  // True for a punctuation token holding c.
  bool isPunct(char c) const;

  // Set by the caller before the token is scanned: may a '/' start a
  // regular-expression literal here?
  void setRegexAllowed(bool allowed) { _regexAllowed = allowed; }
  // The rule for that flag, given the token before (none at the start): a
  // regular expression may follow punctuation other than ')' and ']', and
  // the keyword typeof; after any other token a '/' divides.
  static bool regexAllowedAfter(const Token* previous);

  // Kind and value together. The text form gives a string value (IDENT,
  // STRING, ERROR); the others the kinds their names say.
  void set(Type type);  // no value
  void set(Type type, std::string_view text);
  void set(long long v);  // LONG_INTEGER
  void set(double v);     // DOUBLE
  void set(bool v);       // BOOL
  void setInteger(int v);
  void setFloat(float v);
  void setPunct(char c);
  // A REGEX token holding a counted reference to the compiled pattern.
  void setRegex(Translatable* pattern);

  // Forgets kind, value, position and scriptlet text (not the regex flag).
  void reset();
  void setPosition(int line, int column, bool spaceBefore);
  void setScriptletText(std::string text, bool exprBlock);

  // This token takes kind, position, space flag, value, scriptlet text and
  // block kind from other; other loses its scriptlet text.
  void moveTo(Token& other);
  // Hands the value over to out (a reader that keeps it saves a copy); the
  // token keeps its kind and position with no value.
  void takeValue(Any& out) { out.takeFrom(_value); }

  // One trace line at level 5: flags, kind label and value.
  void print(TraceOutput& out);
  // The same line without the level (for tests and dumps).
  std::string describe();

 private:
  int _line = 0;
  int _column = 0;
  Any _value;
  Type _type = kEmpty;
  bool _regexAllowed = false;
  bool _spaceBefore = false;
  std::optional<std::string> _text;
  bool _exprBlock = false;
};

}  // namespace tessary

#endif  // TESSARY_SEL_TOKEN_H_
