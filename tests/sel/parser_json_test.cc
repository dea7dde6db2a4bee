// JSON mode: what a text reads into, and the texts it refuses.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "sel/parser.h"
#include "values/any_array.h"
#include "values/attributes.h"

namespace tessary {
namespace {

// Parses text in JSON mode and returns null when it is refused. If error is given, it receives the
// parser's message plus " @line:column" of the error location, built here before the Parser goes
// out of scope.
ValuePtr readJSON(const std::string& text, std::string* error = nullptr) {
  Parser parser("json", text, 1, 1, false);
  ValuePtr value = parser.parseJSON();
  if (error != nullptr && parser.error() != nullptr) {
    *error = parser.error()->message + " @" + std::to_string(parser.error()->location.line()) +
             ":" + std::to_string(parser.error()->location.column());
  }
  return value;
}

std::string jsonText(Any& value) {
  // toJSON returns a malloc'd buffer, copied into the std::string and then freed.
  char* text = value.toJSON(nullptr);
  std::string out = text;
  std::free(text);
  return out;
}

// Every integer that fits in 64 bits reads as kAnyInt64, even small ones like 1 and -7.
// 18446744073709551616 (2^64) does not fit, so it becomes a double, as do fractions and exponent
// forms like 2e3.
TEST(ParserJsonTest, IntegersAreSixtyFourBitAndOverflowBecomesDouble) {
  ValuePtr value = readJSON("[5000000000, 1, -7, 18446744073709551616, -1.5, 2e3]");
  ASSERT_NE(nullptr, value);
  AnyArray* array = nullptr;
  ASSERT_TRUE(value->convertToArray(&array));
  ASSERT_EQ(6, array->count());
  EXPECT_EQ(kAnyInt64, array->get(0)->getType());
  EXPECT_EQ(5000000000LL, array->get(0)->getInt64());
  EXPECT_EQ(kAnyInt64, array->get(1)->getType());
  EXPECT_EQ(-7, array->get(2)->getInt64());
  EXPECT_EQ(kAnyDouble, array->get(3)->getType());
  EXPECT_DOUBLE_EQ(18446744073709551616.0, array->get(3)->getDouble());
  EXPECT_DOUBLE_EQ(-1.5, array->get(4)->getDouble());
  EXPECT_DOUBLE_EQ(2000.0, array->get(5)->getDouble());
}

// The second "a" replaces the first one's value but keeps its place. The result has three members
// in the order b, a, b2, and the serialised text shows that order, with "{  }" for the empty
// object.
TEST(ParserJsonTest, ObjectsKeepMemberOrderAndALaterNameReplacesTheEarlier) {
  ValuePtr value = readJSON(
      R"({"b": {"x": [true, null, "s"]}, "a": -1.5, "b2": {}, "a": "again"})");
  ASSERT_NE(nullptr, value);
  Attributes* attributes = nullptr;
  ASSERT_TRUE(value->convertToAttributes(&attributes));
  EXPECT_EQ(3, attributes->size());
  EXPECT_STREQ("again", attributes->getStringAttribute("a"));
  EXPECT_EQ(R"({ "b" : { "x" : [ true, null, "s" ] }, "a" : "again", "b2" : {  } })", jsonText(*value));
}

// Each message points at the token where reading stopped. In {"a" 1}, that is the '1' at column 6;
// for "[1" it is the end of input at column 3. A bare scalar or empty text is refused at 1:1,
// because the top level must be an object or array.
TEST(ParserJsonTest, RefusedTextsSayWhyAndWhere) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1", "Expected '{' to start object or '[' to start array @1:1"},
      {"", "Expected '{' to start object or '[' to start array @1:1"},
      {R"({"a": x})", "Value expected @1:7"},
      {"{a: 1}", "Member name as quoted string expected in object @1:2"},
      {R"({"a" 1})", "Expected ':' between member name and value @1:6"},
      {R"({"a": 1 "b": 2})", "Expected '}' to end object. Were there too many commas? @1:9"},
      {R"({"a": 1,})", "Member name as quoted string expected in object @1:9"},
      {"[1 2]", "Expected ']' to end array @1:4"},
      {"[1,]", "Value expected @1:4"},
      {"[1", "Expected ']' to end array @1:3"},
      {R"([-"a"])", "Value expected @1:3"},
      {"[-true]", "Value expected @1:3"},
      {"[/x/]", "Value expected @1:2"},
      {"[NaN]", "Value expected @1:2"},
      {"[undefined]", "Value expected @1:2"},
      {"[1] [2]", "Unexpected input at end @1:5"},
      {"[1]\n,", "Unexpected input at end @2:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(nullptr, readJSON(c.text, &error));
    EXPECT_EQ(c.error, error);
  }
}

}  // namespace
}  // namespace tessary

namespace tessary {
namespace {

// Past the few members that are scanned, repeated names are found through a
// set: each still replaces the earlier value in place, and order is kept.
TEST(ParserJsonTest, RepeatedNamesInALargeObjectReplaceInPlace) {
  // Builds 5000 distinct members k0 to k4999, then repeats k3, k15, k16 and k4000 with negated
  // values, names from near the start and from deep inside.
  std::string text = "{";
  for (int i = 0; i < 5000; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  text += "\"k3\": -3, \"k4000\": -4000, \"k15\": -15, \"k16\": -16}";
  ValuePtr value = readJSON(text);
  ASSERT_NE(nullptr, value);
  Attributes* map = nullptr;
  ASSERT_TRUE(value->convertToAttributes(&map));
  // The size stays 5000, and k4999 is still the tail, so no repeat was appended as a new member.
  ASSERT_EQ(5000, map->size());
  EXPECT_STREQ("k0", map->head()->name());
  EXPECT_STREQ("k4999", map->tail()->name());
  for (int i : {3, 15, 16, 4000}) {
    const Any* v = map->getAttribute(("k" + std::to_string(i)).c_str());
    ASSERT_NE(nullptr, v) << i;
    EXPECT_EQ(-i, v->getInt64()) << i;
  }
  // k17, next to the repeated k15 and k16, keeps its own value, so a replacement touches only the
  // member with that name.
  EXPECT_EQ(17, map->getAttribute("k17")->getInt64());
}

}  // namespace
}  // namespace tessary
