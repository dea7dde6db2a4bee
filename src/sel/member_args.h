// Helpers of the built-in member functions: reading arguments from the
// NULL-terminated argument list and making result values.
#ifndef TESSARY_SEL_MEMBER_ARGS_H_
#define TESSARY_SEL_MEMBER_ARGS_H_

#include <string>
#include <string_view>

namespace tessary {

class Any;
class AnyArray;
class Parser;
class Translatable;

// The number of arguments; a missing list counts as empty.
int argCount(Any** args);
// Argument i, or none when the list is shorter.
const Any* argAt(Any** args, int i);

// The text of a string or char value ("" for a string without text); none
// for every other value. Chars behave as strings everywhere.
const char* textOf(const Any* v);
// The text of a value as member functions print it: strings and chars as
// they are, other values in their text form. False when it has none.
bool textForm(Parser* parser, const Any* v, std::string* out);
// A whole number: an int or long, a float or double cut toward zero (NaN is
// 0, values past the range are clamped), or integer text (subtypes 6, 7).
bool integerOf(const Any* v, long long* out);
// A number (int, long, float, double) or floating-point text (subtypes 5, 8).
bool doubleOf(const Any* v, double* out);

// The array a value holds directly or refers to, or none.
AnyArray* arrayOf(const Any* v);

// New result values.
Any* newString(std::string_view text);
// A new reference value to object (a count is taken).
Any* newObjectValue(Translatable* object);

}  // namespace tessary

#endif  // TESSARY_SEL_MEMBER_ARGS_H_
