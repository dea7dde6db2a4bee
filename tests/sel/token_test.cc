// Token's trace line and the hand-over between the parser's tokens.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sel/lex.h"
#include "sel/token.h"
#include "sel/trace_output.h"

namespace tessary {
namespace {

// Keeps each trace call's level and text in order, so a test can check how many lines print wrote
// and at which level.
class RecordingTrace : public TraceOutput {
 public:
  void trace(int level, std::string_view text) override {
    levels.push_back(level);
    lines.emplace_back(text);
  }
  std::vector<int> levels;
  std::vector<std::string> lines;
};

// Values print in Any's text form (strings quoted).
TEST(TokenTest, PrintWritesOneLineAtLevelFive) {
  struct Case {
    const char* source;
    bool scriptlet;
    bool regexAllowed;
    const char* line;
  };
  // The prefixes follow the token's flags: "(space)" for a space before it, "[R]" when a regex may
  // follow, and "[T]" when text from before a "<?" block comes with it. Keywords without a printed
  // name, such as catch, show "type:" with their number and any value.
  const Case cases[] = {
      {"x", false, false, "IDENT: \"x\"\n"},
      {" x", false, true, "(space) [R] IDENT: \"x\"\n"},
      {"a <? x", true, false, "(space) [T] IDENT: \"x\"\n"},
      {"=", false, false, "PUNCT: '='\n"},
      {"if", false, false, "KEYWORD_IF\n"},
      {"undefined", false, false, "LITERAL_UNDEFINED\n"},
      {"catch", false, false, "type: 12 \n"},
      {"class", false, false, "type: 40 \"Illegal use of reserved word, class\"\n"},
      {"'s'", false, false, "STRING: \"s\"\n"},
      {"15", false, false, "INTEGER: 15\n"},
      {"true", false, false, "BOOL: true\n"},
      {"", false, false, "END\n"},
  };
  for (const Case& c : cases) {
    Lex lex(c.source, 1, 1, c.scriptlet);
    Token t;
    // The flag is set before scanning and still shows as [R], so nextToken leaves it as it was.
    t.setRegexAllowed(c.regexAllowed);
    lex.nextToken(t);
    RecordingTrace trace;
    t.print(trace);
    ASSERT_EQ(trace.lines.size(), 1u) << c.source;
    EXPECT_EQ(trace.levels[0], 5);
    EXPECT_EQ(trace.lines[0], c.line) << c.source;
  }
}

TEST(TokenTest, MoveToTakesEverythingAndTheTextLeavesTheSource) {
  Lex lex("Hi <? name", 3, 1, true);
  Token scanned;
  lex.nextToken(scanned);
  Token held;
  held.moveTo(scanned);
  EXPECT_EQ(held.type(), Token::kIdent);
  EXPECT_STREQ(held.value().getText(), "name");
  EXPECT_EQ(held.line(), 3);
  EXPECT_EQ(held.column(), 7);
  EXPECT_TRUE(held.spaceBefore());
  ASSERT_TRUE(held.text().has_value());
  EXPECT_EQ(*held.text(), "Hi ");
  EXPECT_TRUE(held.exprBlock());
  EXPECT_FALSE(scanned.text().has_value());
}

TEST(TokenTest, RegexAllowedAfter) {
  struct Case {
    const char* previous;
    bool allowed;
  };
  const Case cases[] = {
      {"=", true}, {"(", true}, {",", true}, {"!", true}, {")", false},
      {"]", false}, {"}", true}, {"typeof", true}, {"x", false}, {"1", false},
      {"'s'", false}, {"return", false},
  };
  // No previous token, as at the start of input, allows a regex.
  EXPECT_TRUE(Token::regexAllowedAfter(nullptr));
  // After a token that ends a value (")", "]", a name, a number or a string), a slash is division;
  // the table also gives false after return.
  for (const Case& c : cases) {
    Lex lex(c.previous, 1, 1, false);
    Token t;
    lex.nextToken(t);
    EXPECT_EQ(Token::regexAllowedAfter(&t), c.allowed) << c.previous;
  }
}

}  // namespace
}  // namespace tessary
