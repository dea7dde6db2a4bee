// Helpers shared by the evaluator's files.
#ifndef TESSARY_SEL_EVAL_UTIL_H_
#define TESSARY_SEL_EVAL_UTIL_H_

#include <string>

#include "sel/ast_node.h"
#include "sel/parser.h"
#include "values/any.h"
#include "values/value_types.h"

namespace tessary {

// Strings and chars are texts alike in operators, output and expansion.
inline bool isTextValue(const Any& v) {
  return !v.isEncoded() && (v.getType() == kAnyString || v.getType() == kAnyChar);
}
inline const char* textOf(const Any& v) {
  const char* text = v.getText();
  return text != nullptr ? text : "";
}
inline bool isNullish(const Any& v) {
  return !v.isEncoded() && (v.getType() == kAnyNull || v.getType() == kAnyUndefined);
}
// A value that designates an object: a reference, an array or an object held
// directly, or a foreign object's encoded bytes.
inline bool isObjectValue(const Any& v) {
  return v.isEncoded() || v.getType() == kAnyReference || v.getType() > kAnyUndefined;
}
// The object of an object value (decoding first), or none.
inline Translatable* objectOf(const Any& v) {
  Translatable* object = nullptr;
  return isObjectValue(v) && v.getObject(&object) ? object : nullptr;
}

// Appends a value as output shows it: a text's bytes, anything else its text
// form ("(null)" when it has none).
void appendOutputText(std::string& out, Parser& parser, const Any& value);

// The value's text as concatenation uses it; false when it has none.
bool appendConcatText(std::string& out, Parser& parser, const Any& value);

// Evaluates node to a boolean: SyntaxError 97 for anything else.
bool expectBoolean(Parser& parser, const ExprAstNode& node, bool& out);

// The arithmetic, comparison and bitwise engines over two values.
bool applyMath(Parser& parser, const AstNode& node, int opcode, const Any& left,
               const Any& right, ValuePtr& out);
bool applyBits(Parser& parser, const AstNode& node, int opcode, const Any& left, const Any& right,
               ValuePtr& out);

// Runs a failing evaluation's error past a caller that tolerates it: true
// (and the error gone) when the evaluation failed with one of the codes that
// mean "no such thing" (46, 50, 123) and no error was recorded before it.
bool discardMissingNameError(Parser& parser, bool hadErrorBefore);

}  // namespace tessary

#endif  // TESSARY_SEL_EVAL_UTIL_H_
