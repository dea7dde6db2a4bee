// VeskPattern: compilation, search, whole-string match, replace, split and
// the text form, driven by tables of pattern, flags and subject.
#include "sel/vesk_pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/log.h"
#include "support/scratch_dir.h"
#include "values/any.h"
#include "values/any_array.h"

namespace tessary {
namespace {

constexpr int I = VeskPattern::kIgnoreCase;
constexpr int M = VeskPattern::kMultiLine;
constexpr int G = VeskPattern::kGlobal;

std::unique_ptr<VeskPattern> compile(const char* text, int flags = 0) {
  auto pattern = std::make_unique<VeskPattern>(text, flags);
  EXPECT_FALSE(pattern->isError()) << text << ": " << pattern->errorMessage();
  return pattern;
}

std::string takeText(char* text) {
  std::string s = text != nullptr ? text : "(none)";
  std::free(text);
  return s;
}

std::vector<std::string> pieces(AnyArray* array) {
  std::vector<std::string> out;
  for (int i = 0; i < array->count(); ++i) out.push_back(array->get(i)->getText());
  delete array;
  return out;
}

struct SearchCase {
  const char* pattern;
  int flags;
  std::string subject;
  long offset;
  bool whole;
};

TEST(VeskPatternTest, SearchAndWholeStringMatch) {
  const SearchCase cases[] = {
      {"a", 0, "xay", 1, false},
      {"a", 0, "xyz", -1, false},
      {"ab", I, "AB", 0, true},
      {"ab", 0, "AB", -1, false},
      {"[0-9]+", 0, "123", 0, true},
      {"[0-9]+", 0, "12a", 0, false},
      // The first match found decides, not any match: a|ab stops at "a".
      {"a|ab", 0, "ab", 0, false},
      {"ab|a", 0, "ab", 0, true},
      {"", 0, "", 0, true},
      {"", 0, "x", 0, false},
      // Offsets are in bytes: "é" takes two.
      {"b", 0, "\xC3\xA9" "b", 2, false},
      // Case folding is Unicode's, whatever the process locale: É and é.
      {"\xC3\xA9t\xC3\xA9", I, "\xC3\x89T\xC3\x89", 0, true},
      // m lets the dot match a newline; without it the dot stops there.
      {"a.b", 0, "a\nb", -1, false},
      {"a.b", M, "a\nb", 0, true},
      // Java syntax: possessive quantifiers and lookbehind compile.
      {"a++b", 0, "aab", 0, true},
      {"(?<=x)y", 0, "xy", 1, false},
      // A subject with a broken sequence (a stray continuation byte, a cut
      // character) matches nothing; C0 80, the library's form of U+0000, is
      // one character.
      {"b", 0, "a\x80" "b", -1, false},
      {".*", 0, "\xE2\x82", -1, false},
      {".", 0, "\xC0\x80", 0, true},
      {"j", 0, "abcdefghij\x80", -1, false},
      {"h", 0, "abcdefgh\xE2\x82", -1, false},
      {"h.", 0, "abcdefgh\xE2\x82\xAC", 7, false},
  };
  for (const auto& c : cases) {
    auto pattern = compile(c.pattern, c.flags);
    EXPECT_EQ(pattern->search(c.subject), c.offset) << c.pattern << " in " << c.subject;
    EXPECT_EQ(pattern->matches(c.subject), c.whole) << c.pattern << " on " << c.subject;
  }
}

struct EditCase {
  const char* pattern;
  int flags;
  const char* subject;
  const char* replaced;                // subject.replace(pattern, "#")
  std::vector<std::string> pieces;     // subject.split(pattern)
};

// Global operations search on after each match; an empty match steps over
// one character so that the search moves on and ends at the end of the text.
TEST(VeskPatternTest, ReplaceAndSplit) {
  const EditCase cases[] = {
      {"[0-9]+", 0, "a1b22c", "a#b22c", {"a", "b22c"}},
      {"[0-9]+", G, "a1b22c", "a#b#c", {"a", "b", "c"}},
      {"[,;]", G, "a,b;c", "a#b#c", {"a", "b", "c"}},
      {",", 0, ",a", "#a", {"a"}},
      {",", 0, "a,", "a#", {"a", ""}},
      {",", G, "a,,b,", "a##b#", {"a", "", "b", ""}},
      {"x", G, "abc", "abc", {"abc"}},
      {"x", G, "", "", {""}},
      {"x*", G, "abc", "#a#b#c", {"a", "b", "c"}},
      {"x*", G, "xxa", "##a", {"", "a"}},
      // Stepping over a character steps over all its bytes.
      {"", G, "\xC3\xA9\xE2\x82\xAC", "#\xC3\xA9#\xE2\x82\xAC", {"\xC3\xA9", "\xE2\x82\xAC"}},
      {"b", G | I, "aBcb", "a#c#", {"a", "c", ""}},
  };
  for (const auto& c : cases) {
    auto pattern = compile(c.pattern, c.flags);
    EXPECT_EQ(takeText(pattern->replace(c.subject, "#")), c.replaced) << c.pattern << " on " << c.subject;
    EXPECT_EQ(pieces(pattern->split(c.subject)), c.pieces) << c.pattern << " on " << c.subject;
  }
}

// The replacement is taken literally: no group references, no escapes.
TEST(VeskPatternTest, ReplacementIsLiteral) {
  auto pattern = compile("(b)(c)", G);
  EXPECT_EQ(takeText(pattern->replace("abcd", "[$1\\2$&]")), "a[$1\\2$&]d");
  EXPECT_EQ(takeText(pattern->replace("abcd", "")), "ad");
}

// A default string_view has no data pointer; it is an empty subject.
TEST(VeskPatternTest, EmptyViewIsAnEmptySubject) {
  auto pattern = compile("x*", G);
  EXPECT_EQ(pattern->search(std::string_view()), 0);
  EXPECT_TRUE(pattern->matches(std::string_view()));
  EXPECT_EQ(takeText(pattern->replace(std::string_view(), std::string_view())), "");
  EXPECT_EQ(takeText(pattern->replace(std::string_view(), "#")), "#");
  EXPECT_EQ(pieces(pattern->split(std::string_view())), std::vector<std::string>{""});
}

TEST(VeskPatternTest, TextFormAndEquality) {
  struct { const char* pattern; int flags; const char* text; } cases[] = {
      {"x", G | M, "/x/gm"},
      {"ab", I, "/ab/i"},
      {"a/b", I | G | M, "/a/b/igm"},
      {"", 0, "//"},
      {"x", 0x70 | G, "/x/g"},  // unknown bits are dropped
  };
  for (const auto& c : cases) {
    VeskPattern pattern(c.pattern, c.flags);
    EXPECT_EQ(takeText(pattern.toString(nullptr)), c.text);
  }
  VeskPattern a("ab", I), same("ab", I), otherFlags("ab", 0), otherText("abc", I);
  bool equal = false;
  a.isEqual(nullptr, &equal, &same);
  EXPECT_TRUE(equal);
  a.isEqual(nullptr, &equal, &otherFlags);
  EXPECT_FALSE(equal);
  a.isEqual(nullptr, &equal, &otherText);
  EXPECT_FALSE(equal);
  Any notAPattern(1);
  a.isEqual(nullptr, &equal, &notAPattern);
  EXPECT_FALSE(equal);
  EXPECT_EQ(a.getObjectID(), OBJ_VESKPATTERN_ID);
  EXPECT_EQ(asPattern(&a), &a);
  EXPECT_EQ(asPattern(&notAPattern), nullptr);
}

TEST(VeskPatternTest, BadPatternKeepsItsErrorAndMatchesNothing) {
  for (const char* text : {"(", "[a-", "a{2,1}", "*", "a\x80"}) {
    VeskPattern pattern(text, G);
    ASSERT_TRUE(pattern.isError()) << text;
    EXPECT_STRNE(pattern.errorMessage(), "") << text;
    EXPECT_EQ(pattern.search("(((("), -1);
    EXPECT_FALSE(pattern.matches(""));
    EXPECT_EQ(takeText(pattern.replace("((", "#")), "((");
    EXPECT_EQ(pieces(pattern.split("a(b")), std::vector<std::string>{"a(b"});
  }
  VeskPattern* made = reinterpret_cast<VeskPattern*>(1);
  char why[VeskPattern::kErrorTextSize] = "";
  EXPECT_EQ(VeskPattern::create("(", 0, &made, why), kErrIllegalRegex);
  EXPECT_EQ(made, nullptr);
  EXPECT_STREQ(why, VeskPattern("(", 0).errorMessage());
  ASSERT_EQ(VeskPattern::create("a", G, &made), 0);
  EXPECT_EQ(made->search("ba"), 1);
  delete made;
}

// Patterns come from peers: nesting past the parse limit does not compile,
// and a search that backtracks past the retry limit ends as no match.
TEST(VeskPatternTest, LimitsEndRunawayPatterns) {
  std::string deep(5000, '(');
  deep += std::string(5000, ')');
  EXPECT_TRUE(VeskPattern(deep, 0).isError());

  testing::ScratchDir scratch("sel");
  const std::string logFile = (scratch / "sel.log").string();
  ASSERT_EQ(setLog(logFile.c_str()), 0);
  // Exponential without the limits: each a may be taken alone or in a pair.
  auto pattern = compile("(a|aa)+c|(a+)+b");
  const std::string subject(64, 'a');
  EXPECT_EQ(pattern->search(subject), -1);
  setLog(nullptr);
  EXPECT_NE(testing::ScratchDir::read(logFile).find("gave up"), std::string::npos);

  EXPECT_FALSE(pattern->matches(subject));
  EXPECT_EQ(takeText(pattern->replace(subject, "#")), subject);
  EXPECT_EQ(pieces(pattern->split(subject)), std::vector<std::string>{subject});
  // The same pattern still works where it does not run away.
  EXPECT_TRUE(pattern->matches("aab"));
}

}  // namespace
}  // namespace tessary
