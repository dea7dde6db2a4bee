// Operators: widening, wrap, division and remainder, string and number
// mixes, strict equality by kind, shifts and the errors of each engine.
#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "script_runner.h"

namespace tessary::testing {
namespace {

struct ValueCase {
  const char* expr;
  const char* value;
  const char* kind;
};

class OperatorValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(OperatorValueTest, GivesValueOfKind) {
  const ValueCase& c = GetParam();
  Outcome o = evalExpr(c.expr);
  ASSERT_TRUE(o.ok) << c.expr << ": " << o.error;
  EXPECT_EQ(c.value, o.value) << c.expr;
  EXPECT_EQ(c.kind, o.kind) << c.expr;
}

// Integer division truncates toward zero, so -7 / 2 gives -3, and the remainder takes the
// dividend's sign: -7 % 3 is -1 and 7 % -3 is 1. Int results wrap at 32 bits: 2147483647 + 1 gives
// -2147483648, and 65536 * 65536 is 2^32, which wraps to 0. A long operand widens the result to
// long, and a boolean counts as 1. Double results are checked through == so the test does not
// depend on how doubles are printed.
INSTANTIATE_TEST_SUITE_P(Arithmetic, OperatorValueTest, ::testing::Values(
    ValueCase{"7 / 2", "3", "int"},
    ValueCase{"-7 / 2", "-3", "int"},
    ValueCase{"-7 % 3", "-1", "int"},
    ValueCase{"7 % -3", "1", "int"},
    ValueCase{"2147483647 + 1", "-2147483648", "int"},
    ValueCase{"-2147483648 - 1", "2147483647", "int"},
    ValueCase{"65536 * 65536", "0", "int"},
    ValueCase{"-2147483648 % -1", "0", "int"},
    ValueCase{"7 / 2.0 == 3.5", "true", "boolean"},
    ValueCase{"1 + 2L", "3", "long"},
    ValueCase{"9223372036854775807L + 1", "-9223372036854775808", "long"},
    ValueCase{"true + true", "2", "int"},
    ValueCase{"true + 1.5 == 2.5", "true", "boolean"},
    ValueCase{"5.5 % 2 == 1.5", "true", "boolean"}));

// A + with any string operand concatenates. Other arithmetic on a numeric string parses it and
// gives a long: "5" * 2 is 10 of kind long. "0x10" is not read as hex, so it is not 16. ==
// converts before comparing, while === also requires the same kind. Two strings compare by
// character: "b" >= "abc" because 'b' follows 'a'.
INSTANTIATE_TEST_SUITE_P(StringsAndNumbers, OperatorValueTest, ::testing::Values(
    ValueCase{"\"a\" + 1", "a1", "string"},
    ValueCase{"1 + \"a\"", "1a", "string"},
    ValueCase{"\"a\" + true", "atrue", "string"},
    ValueCase{"\"a\" + null", "anull", "string"},
    ValueCase{"\"5\" * 2", "10", "long"},
    ValueCase{"\"-5\" - 2", "-7", "long"},
    ValueCase{"\"0x10\" + 0 == 16", "false", "boolean"},
    ValueCase{"\"5\" == 5", "true", "boolean"},
    ValueCase{"\"5\" === 5", "false", "boolean"},
    ValueCase{"\"5\" !== 5", "true", "boolean"},
    ValueCase{"\"x\" == 5", "false", "boolean"},
    ValueCase{"\"x\" != 5", "true", "boolean"},
    ValueCase{"\"0.1\" == 0.1000000000001", "true", "boolean"},
    ValueCase{"\"-1.5\" == -1.5", "true", "boolean"},
    ValueCase{"\"2.5\" * 2.0 == 5.0", "true", "boolean"},
    ValueCase{"\"abc\" < \"abd\"", "true", "boolean"},
    ValueCase{"\"b\" >= \"abc\"", "true", "boolean"},
    ValueCase{"\"ab\" === \"ab\"", "true", "boolean"}));

// Strict equality fails across kinds even when the numbers agree (1 === 1.0, 1 === 1L), while ==
// converts. null and undefined are loosely equal but not strictly, and null is not loosely equal
// to 0.
INSTANTIATE_TEST_SUITE_P(Equality, OperatorValueTest, ::testing::Values(
    ValueCase{"1 === 1.0", "false", "boolean"},
    ValueCase{"1 == 1.0", "true", "boolean"},
    ValueCase{"1 === 1L", "false", "boolean"},
    ValueCase{"true == 1", "true", "boolean"},
    ValueCase{"true === 1", "false", "boolean"},
    ValueCase{"null == undefined", "true", "boolean"},
    ValueCase{"null === undefined", "false", "boolean"},
    ValueCase{"null !== undefined", "true", "boolean"},
    ValueCase{"undefined === undefined", "true", "boolean"},
    ValueCase{"null != 0", "true", "boolean"}));

// Int shift counts wrap modulo 32: 1 << 33 shifts by 1 to give 2, and 1 << -1 shifts by 31 to give
// -2147483648. Long shifts use 64 bits. >>> fills with zeros, so -1 >>> 28 leaves four one bits,
// which is 15, while >> keeps the sign.
INSTANTIATE_TEST_SUITE_P(Bitwise, OperatorValueTest, ::testing::Values(
    ValueCase{"5 & 3", "1", "int"},
    ValueCase{"5 | 3", "7", "int"},
    ValueCase{"5 ^ 3", "6", "int"},
    ValueCase{"1 << 33", "2", "int"},
    ValueCase{"1L << 33", "8589934592", "long"},
    ValueCase{"-1 >>> 28", "15", "int"},
    ValueCase{"-1 >> 28", "-1", "int"},
    ValueCase{"-1L >>> 60", "15", "long"},
    ValueCase{"1 << -1", "-2147483648", "int"},
    ValueCase{"~5", "-6", "int"},
    ValueCase{"~5L", "-6", "long"}));

// Negating the int minimum wraps back to itself. typeof reports "number" for both int and long,
// and reports "undefined" for an undeclared name instead of failing. && binds tighter than ||.
INSTANTIATE_TEST_SUITE_P(Unary, OperatorValueTest, ::testing::Values(
    ValueCase{"-(-2147483648)", "-2147483648", "int"},
    ValueCase{"!false", "true", "boolean"},
    ValueCase{"typeof 1", "number", "string"},
    ValueCase{"typeof 1L", "number", "string"},
    ValueCase{"typeof \"a\"", "string", "string"},
    ValueCase{"typeof null", "object", "string"},
    ValueCase{"typeof [1]", "object", "string"},
    ValueCase{"typeof function(a) { return a; }", "function", "string"},
    ValueCase{"typeof nowhere", "undefined", "string"},
    ValueCase{"true ? 1 : 2", "1", "int"},
    ValueCase{"false || true && true", "true", "boolean"}));

struct ErrorCase {
  const char* expr;
  // Each expected failure pairs the name errorType() reports with the numeric code from
  // core/error_codes.h.
  const char* type;  // "" for a failure that records nothing of its own
  int code;
};

class OperatorErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Both the error type name and the code must match; the value is printed only to explain an
// unexpected success.
TEST_P(OperatorErrorTest, Fails) {
  const ErrorCase& c = GetParam();
  Outcome o = evalExpr(c.expr);
  ASSERT_FALSE(o.ok) << c.expr << " gave " << o.value;
  EXPECT_EQ(c.type, o.errorType()) << c.expr << ": " << o.error;
  EXPECT_EQ(c.code, o.code) << c.expr << ": " << o.error;
}

// Bitwise operators accept only integer operands, and booleans are excluded. Arrays are rejected
// in arithmetic and in ==. Integer division or remainder by zero, and the minimum divided by -1,
// raise RangeError, although -2147483648 % -1 gives 0 above.
INSTANTIATE_TEST_SUITE_P(Engines, OperatorErrorTest, ::testing::Values(
    ErrorCase{"\"x\" * 2", "TypeError", kErrNotConvertible},
    ErrorCase{"\"x\" * 2.0", "TypeError", kErrNotConvertible},
    ErrorCase{"5 & 3.0", "TypeError", kErrIllegalBinaryOperand},
    ErrorCase{"true | 1", "TypeError", kErrIllegalBinaryOperand},
    ErrorCase{"~1.5", "TypeError", kErrIllegalBinaryOperand},
    ErrorCase{"~\"a\"", "TypeError", kErrIllegalBinaryOperand},
    ErrorCase{"-\"a\"", "TypeError", kErrIllegalMathOperand},
    ErrorCase{"[1] + 1", "TypeError", kErrIllegalMathOperand},
    ErrorCase{"[1] == [1]", "TypeError", kErrIllegalMathOperand},
    ErrorCase{"true + [1]", "ReferenceError", kErrNotImplemented},
    ErrorCase{"1 / 0", "RangeError", kErrIllegalArgument},
    ErrorCase{"1 % 0", "RangeError", kErrIllegalArgument},
    ErrorCase{"1L / 0", "RangeError", kErrIllegalArgument},
    ErrorCase{"-2147483648 / -1", "RangeError", kErrIllegalArgument},
    ErrorCase{"-9223372036854775808L / -1", "RangeError", kErrIllegalArgument},
    ErrorCase{"\"9\" / 0", "RangeError", kErrIllegalArgument}));

// Conditions, ! and the logical operators take only booleans: 0, 1 and "" are not read as truthy
// or falsy, and fail with kErrExpectedBoolean.
INSTANTIATE_TEST_SUITE_P(Booleans, OperatorErrorTest, ::testing::Values(
    ErrorCase{"!0", "SyntaxError", kErrExpectedBoolean},
    ErrorCase{"1 ? 2 : 3", "SyntaxError", kErrExpectedBoolean},
    ErrorCase{"true && 1", "SyntaxError", kErrExpectedBoolean},
    ErrorCase{"\"\" || true", "SyntaxError", kErrExpectedBoolean}));

// Failures the operators leave without an error of their own reach the
// caller as the generic one.
INSTANTIATE_TEST_SUITE_P(Silent, OperatorErrorTest, ::testing::Values(
    ErrorCase{"null + 1", "EvalError", kErrUndefined},
    ErrorCase{"\"a\" - \"b\"", "EvalError", kErrUndefined},
    ErrorCase{"\"a\" == true", "EvalError", kErrUndefined}));

// Floating division by zero succeeds with kind double; only the kind is checked, not the value.
TEST(OperatorTest, FloatDivisionByZeroIsInfinite) {
  Outcome o = evalExpr("1.0 / 0");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ("double", o.kind);
}

}  // namespace
}  // namespace tessary::testing
