// Lex::convertToInt64 and Lex::convertToDouble, and their independence of
// the process locale.
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sel/lex.h"
#include "sel/token.h"
#include "support/comma_locale.h"

namespace tessary {
namespace {

// Table of texts convertToInt64 must accept, with their values, or refuse (nullopt). Accepted
// forms are an optional sign, then hex after 0x or 0X, octal after a leading 0, or decimal, and
// the whole text must be the number, with no spaces or trailing characters. Hex fills all 64 bits,
// so sixteen F digits read as -1, while a seventeenth digit is refused. Decimal out of range is
// refused.
TEST(NumberConversionTest, ConvertToInt64) {
  struct Case {
    const char* text;
    std::optional<long long> value;
  };
  const Case cases[] = {
      {"0", 0}, {"42", 42}, {"-42", -42}, {"+7", 7}, {"0x1F", 31}, {"-0X10", -16},
      {"017", 15}, {"08", 8}, {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN}, {"0xFFFFFFFFFFFFFFFF", -1},
      {"", std::nullopt}, {"-", std::nullopt}, {"0x", std::nullopt}, {"12a", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1.5", std::nullopt}, {"019", std::nullopt},
      {"--1", std::nullopt}, {"9223372036854775808", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"0x10000000000000000", std::nullopt},
  };
  for (const Case& c : cases) {
    long long out = 12345;
    // On success, out must hold the value; on failure only the result flag is checked.
    const bool ok = Lex::convertToInt64(c.text, out);
    EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    if (ok && c.value) {
      EXPECT_EQ(out, *c.value) << c.text;
    }
  }
}

// convertToDouble accepts only unsigned decimal forms: digits with an optional point on either
// side and an optional signed exponent. Signs, hex, "nan", "inf", commas, spaces and a dangling
// "e" or "e+" are refused. Overflow is not refused: "1e400" succeeds as HUGE_VAL.
TEST(NumberConversionTest, ConvertToDouble) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1.5", 1.5}, {".5", 0.5}, {"5.", 5.0}, {"2e3", 2000.0}, {"1e+2", 100.0},
      {"1E-2", 0.01}, {"0.3", 0.3}, {"123", 123.0}, {"1e400", HUGE_VAL},
      {"", std::nullopt}, {".", std::nullopt}, {"-1", std::nullopt}, {"+1", std::nullopt},
      {"1e", std::nullopt}, {"1e+", std::nullopt}, {"1.5x", std::nullopt},
      {" 1", std::nullopt}, {"1,5", std::nullopt}, {"0x10", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt},
  };
  for (const Case& c : cases) {
    double out = -1;
    const bool ok = Lex::convertToDouble(c.text, out);
    EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    if (ok && c.value) {
      EXPECT_EQ(out, *c.value) << c.text;
    }
  }
}

// With a locale that uses ',' as the decimal mark, both the conversion and the lexer still read
// '.' and refuse ','. ASSERT on error() first, since if the locale could not be set, the rest
// would prove nothing.
TEST(NumberConversionTest, CommaDecimalLocaleChangesNothing) {
  testing::CommaDecimalLocale comma;
  ASSERT_EQ(comma.error(), "");
  double d = 0;
  EXPECT_TRUE(Lex::convertToDouble("1.5", d));
  EXPECT_EQ(d, 1.5);
  EXPECT_FALSE(Lex::convertToDouble("1,5", d));
  // The same check through the lexer: 2.25 becomes a double and 1.5F a float.
  Lex lex("2.25 1.5F", 1, 1, false);
  Token t;
  EXPECT_EQ(lex.nextToken(t).value().getDouble(), 2.25);
  EXPECT_EQ(lex.nextToken(t).value().getFloat(), 1.5f);
}

}  // namespace
}  // namespace tessary
