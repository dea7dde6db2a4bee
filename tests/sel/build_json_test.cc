// buildJSON: member forms, checked by a strict JSON parser.
#include "sel/build_json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "mesg/translatable.h"
#include "support/json_check.h"

namespace tessary {
namespace {

using testing::isJson;
using testing::parseJson;

// Copies the heap text from buildJSON and frees it, turning each result into a std::string.
std::string take(char* text) {
  std::string s = text;
  std::free(text);
  return s;
}

// An object whose text form is fixed (or absent).
class Printed : public Translatable {
 public:
  // Holds the pointer without copying it, so the caller keeps the text alive.
  explicit Printed(const char* text) : _text(text) {}
  // Gives a heap copy the builder can free, or null when there is no text.
  char* toString(Parser*) override { return _text != nullptr ? strdup(_text) : nullptr; }

 private:
  const char* _text;
};

// A list of ints held in a null-terminated array; the cursor walks it.
char* intStep(void** cursor) {
  // The cursor points at the current slot of a null-terminated array of int pointers; each call
  // formats the current int and moves on, setting the cursor to null after the last one.
  auto* at = static_cast<const int* const*>(*cursor);
  char* text = nullptr;
  if (asprintf(&text, "%d", **at) < 0) text = nullptr;
  *cursor = at[1] != nullptr ? const_cast<const int**>(at + 1) : nullptr;
  return text;
}

TEST(BuildJsonTest, WritesEachMemberForm) {
  Printed object("{ \"k\" : 1 }");
  Printed silent(nullptr);
  const int one = 1, two = 2;
  const int* list[] = {&one, &two, nullptr};
  // One format letter per member, each followed by a name and its value; an l member takes a
  // cursor and a step function. "gone" is dropped because its object prints nothing, 0 under b
  // prints false, and 1 << 40 prints 1099511627776.
  std::string text = take(buildJSON("sibjoaal", "a", "x", "n", -3, "f", 0, "big", 1LL << 40, "obj",
                                    &object, "gone", &silent, "kept", &object, "list",
                                    static_cast<void*>(list), &intStep));
  EXPECT_EQ(text,
            "{ \"a\" : \"x\", \"n\" : -3, \"f\" : false, \"big\" : 1099511627776, "
            "\"obj\" : { \"k\" : 1 }, \"kept\" : { \"k\" : 1 }, \"list\" : [ 1, 2 ] }");
  ASSERT_TRUE(isJson(text));
  EXPECT_EQ(parseJson(text)["obj"]["k"].GetInt(), 1);
}

TEST(BuildJsonTest, NullsEmptiesAndEscapes) {
  // 7 under b prints true; a null s or o prints null; a null a drops the member, and leaves "{  }"
  // when it was the only one; a null list cursor prints "[  ]"; quotes, backslashes, newline, tab
  // and 0x01 are escaped.
  struct { const char* what; std::string text; const char* expected; } cases[] = {
      {"empty format", take(buildJSON("")), "{  }"},
      {"true", take(buildJSON("b", "t", 7)), "{ \"t\" : true }"},
      {"null string", take(buildJSON("s", "s", static_cast<const char*>(nullptr))),
       "{ \"s\" : null }"},
      {"null o", take(buildJSON("o", "o", static_cast<Translatable*>(nullptr))),
       "{ \"o\" : null }"},
      {"null a left out", take(buildJSON("ai", "a", static_cast<Translatable*>(nullptr), "n", 1)),
       "{ \"n\" : 1 }"},
      {"only member left out", take(buildJSON("a", "a", static_cast<Translatable*>(nullptr))),
       "{  }"},
      {"empty list", take(buildJSON("l", "l", static_cast<void*>(nullptr), &intStep)),
       "{ \"l\" : [  ] }"},
      {"escapes", take(buildJSON("s", "q", "say \"hi\"\\\n\t\x01")),
       "{ \"q\" : \"say \\\"hi\\\"\\\\\\n\\t\\u0001\" }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, c.expected) << c.what;
    EXPECT_TRUE(isJson(c.text)) << c.what;
  }
  // cases[7] is the escapes case; parsing must return the original text.
  rapidjson::Document doc = parseJson(cases[7].text);
  EXPECT_STREQ(doc["q"].GetString(), "say \"hi\"\\\n\t\x01");
}

TEST(BuildJsonTest, TimeCarriesAReadableComment) {
  std::string text = take(buildJSON("ti", "when", 86400, "n", 2));
  EXPECT_EQ(text.rfind("{ \"when\" : 86400 /* ", 0), 0u) << text;
  EXPECT_NE(text.find(" */, \"n\" : 2 }"), std::string::npos) << text;
}

TEST(BuildJsonTest, GrowsPastAnyFirstGuess) {
  // Two 100000-character strings push the output well past any starting buffer size.
  std::string big(100000, 'x');
  std::string text = take(buildJSON("ss", "a", big.c_str(), "b", big.c_str()));
  ASSERT_TRUE(isJson(text));
  EXPECT_EQ(parseJson(text)["b"].GetStringLength(), big.size());
}

TEST(BuildJsonTest, UnknownLetterEndsTheMembers) {
  // The unknown letter z ends the object, so "z" and 2 are ignored.
  EXPECT_EQ(take(buildJSON("iz", "n", 1, "z", 2)), "{ \"n\" : 1 }");
}

}  // namespace
}  // namespace tessary
