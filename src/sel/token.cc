/*
 * Builds and prints the tokens of the expression language. Each setter stores the kind together
 * with a matching value; reset, setPosition and setScriptletText manage the rest of the token's
 * state, and moveTo hands all of it over to another token. describe and print turn a token into
 * one trace line.
 */
#include "sel/token.h"

#include <cstdlib>
#include <utility>

#include "sel/trace_output.h"

namespace tessary {

namespace {

// Kinds the trace names; every other kind prints as "type: %d ".
const char* labelOf(Token::Type type) {
  // Keywords are looked up separately in keywordLabelOf; kinds with no case here (kEmpty, kRegex,
  // kError and the keywords missing from both tables) get null, and describe prints their number
  // instead.
  switch (type) {
    case Token::kEnd: return "END";
    case Token::kIdent: return "IDENT: ";
    case Token::kString: return "STRING: ";
    case Token::kDouble: return "DOUBLE: ";
    case Token::kFloat: return "FLOAT: ";
    case Token::kInteger: return "INTEGER: ";
    case Token::kLongInteger: return "LONG_INTEGER: ";
    case Token::kBool: return "BOOL: ";
    case Token::kPunct: return "PUNCT: ";
    default: return nullptr;
  }
}

// Keywords whose name is the whole trace entry (no value follows).
const char* keywordLabelOf(Token::Type type) {
  // Only these keywords have a label; catch, function, return and the other keywords fall through
  // to describe's numeric form, for example "type: 26 " for return.
  switch (type) {
    case Token::kKeywordBreak: return "KEYWORD_BREAK";
    case Token::kKeywordCase: return "KEYWORD_CASE";
    case Token::kKeywordContinue: return "KEYWORD_CONTINUE";
    case Token::kKeywordDo: return "KEYWORD_DO";
    case Token::kKeywordElse: return "KEYWORD_ELSE";
    case Token::kKeywordFor: return "KEYWORD_FOR";
    case Token::kKeywordIf: return "KEYWORD_IF";
    case Token::kKeywordTypeof: return "KEYWORD_TYPEOF";
    case Token::kKeywordVar: return "KEYWORD_VAR";
    case Token::kKeywordLet: return "KEYWORD_LET";
    case Token::kKeywordWhile: return "KEYWORD_WHILE";
    case Token::kLiteralNull: return "LITERAL_NULL";
    case Token::kLiteralUndefined: return "LITERAL_UNDEFINED";
    default: return nullptr;
  }
}

}  // namespace

bool Token::isPunct(char c) const {
  // setPunct stores the character as its unsigned code, so the comparison casts the same way;
  // otherwise a byte of 0x80 or more would never match on a platform where char is signed.
  return _type == kPunct && _value.getInt32() == static_cast<unsigned char>(c);
}

bool Token::regexAllowedAfter(const Token* previous) {
  // At the very start of the input, or before any token has been scanned, a '/' begins a regular
  // expression.
  if (previous == nullptr || previous->_type == kEmpty) return true;
  if (previous->_type == kKeywordTypeof) return true;
  // After ')' or ']' a '/' divides, as in "(a)/b" or "x[1]/2".
  return previous->_type == kPunct && !previous->isPunct(')') && !previous->isPunct(']');
}

void Token::set(Type type) {
  _type = type;
  _value.clear();
}

void Token::set(Type type, std::string_view text) {
  _type = type;
  // The copy supplies the terminator that Any's const char* constructor needs, which a string_view
  // does not guarantee.
  std::string copy(text);
  Any v(copy.c_str());
  _value.takeFrom(v);
}

void Token::set(long long v) {
  _type = kLongInteger;
  _value.set(v);
}

void Token::set(double v) {
  _type = kDouble;
  _value.set(v);
}

void Token::set(bool v) {
  _type = kBool;
  _value.set(v);
}

void Token::setInteger(int v) {
  _type = kInteger;
  _value.set(v);
}

void Token::setFloat(float v) {
  _type = kFloat;
  Any f(v);
  _value.takeFrom(f);
}

void Token::setPunct(char c) {
  _type = kPunct;
  // The double cast keeps bytes of 0x80 and above as 128 to 255 rather than negative values.
  _value.set(static_cast<int>(static_cast<unsigned char>(c)));
}

void Token::setRegex(Translatable* pattern) {
  _type = kRegex;
  Any ref(kAnyReference, pattern);
  _value.takeFrom(ref);
}

// _regexAllowed stays as it is because the caller sets it before every scan.
void Token::reset() {
  _type = kEmpty;
  _value.clear();
  _line = 0;
  _column = 0;
  _spaceBefore = false;
  _text.reset();
  _exprBlock = false;
}

void Token::setPosition(int line, int column, bool spaceBefore) {
  _line = line;
  _column = column;
  _spaceBefore = spaceBefore;
}

void Token::setScriptletText(std::string text, bool exprBlock) {
  _text = std::move(text);
  _exprBlock = exprBlock;
}

void Token::moveTo(Token& other) {
  _type = other._type;
  _line = other._line;
  _column = other._column;
  _spaceBefore = other._spaceBefore;
  _value.takeFrom(other._value);
  // The moved-from optional would still hold a value, so other's text is reset explicitly.
  // _regexAllowed is not copied.
  _text = std::move(other._text);
  other._text.reset();
  _exprBlock = other._exprBlock;
}

std::string Token::describe() {
  std::string line;
  if (_spaceBefore) line += "(space) ";
  if (_regexAllowed) line += "[R] ";
  if (_text) line += "[T] ";
  // A keyword entry ends here, so no value is appended after its name.
  if (const char* keyword = keywordLabelOf(_type)) return line + keyword;
  if (_type == kPunct) {
    line += "PUNCT: '";
    line += static_cast<char>(_value.getInt32());
    return line + "'";
  }
  if (const char* label = labelOf(_type)) {
    line += label;
  } else {
    // For example, a regex token gives "type: 39 " followed by its value.
    line += "type: " + std::to_string(static_cast<int>(_type)) + " ";
  }
  if (_value.getType() != kAnyNull) {
    // toString returns a heap string that must be released with free; a null result adds nothing.
    char* text = _value.toString(nullptr);
    if (text != nullptr) line += text;
    std::free(text);
  }
  return line;
}

void Token::print(TraceOutput& out) {
  out.trace(5, describe() + "\n");
}

}  // namespace tessary
