// VeskPattern from Java: compiling, whole-string matches, compile errors and
// closed patterns.
#include <gtest/gtest.h>

#include "bridge/sel_bridge_fixture.h"

namespace tessary::testing {
namespace {

constexpr int kIgnoreCase = 1;
constexpr int kMultiLine = 2;

// compile wraps the static createPattern; isError, message and matches wrap the instance methods
// of the same names.
class PatternNativesTest : public SelBridgeTest {
 protected:
  // A null text reaches createPattern as null. The class reference is deleted before returning,
  // but the pattern is kept.
  jobject compile(const char* text, int flags = 0) {
    jclass c = env()->FindClass("com/vesk/tessary/regex/VeskPattern");
    jmethodID create = env()->GetStaticMethodID(
        c, "createPattern", "(Ljava/lang/String;I)Lcom/vesk/tessary/regex/VeskPattern;");
    jobject out = env()->CallStaticObjectMethod(c, create, text != nullptr ? jstr(text) : nullptr,
                                                flags);
    env()->ExceptionCheck();
    env()->DeleteLocalRef(c);
    return out;
  }
  bool isError(jobject p) { return z(p, "isError", "()Z") == JNI_TRUE; }
  std::string message(jobject p) {
    return str(static_cast<jstring>(obj(p, "getErrorMessage", "()Ljava/lang/String;")));
  }
  bool matches(jobject p, const char* text) {
    return z(p, "matches", "(Ljava/lang/String;)Z", text != nullptr ? jstr(text) : nullptr) ==
           JNI_TRUE;
  }
};

struct MatchCase {
  const char* pattern;
  int flags;
  const char* text;
  bool matches;
};

// Each row compiles pattern with flags and expects matches to say whether the whole text matches.
// Flag 1 ignores case, and flag 2 lets . match a newline, as the a.b rows show.
const MatchCase kMatchCases[] = {
    {"a+b", 0, "aab", true},
    {"a+b", 0, "aabc", false},  // the whole text, not a part
    {"a+b", 0, "xaab", false},
    {"a|ab", 0, "ab", false},  // the first match found must span the text
    {"ab", 0, "AB", false},
    {"ab", kIgnoreCase, "AB", true},
    {"a.b", 0, "a\nb", false},
    {"a.b", kMultiLine, "a\nb", true},
    {"\\d{3}", 0, "123", true},
    {"caf\u00e9", 0, "caf\u00e9", true},
    {"", 0, "", true},
    {"a+b", 0, nullptr, false},
};

// Every pattern must compile with no error and a null message, and is closed afterwards.
TEST_F(PatternNativesTest, MatchesTheWholeText) {
  for (const MatchCase& c : kMatchCases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + (c.text ? c.text : "<null>"));
    jobject p = compile(c.pattern, c.flags);
    ASSERT_NE(nullptr, p);
    EXPECT_FALSE(isError(p));
    EXPECT_EQ("<null>", message(p));
    EXPECT_EQ(c.matches, matches(p, c.text));
    call(p, "close", "()V");
  }
}

TEST_F(PatternNativesTest, ATextThatDoesNotCompileKeepsTheReason) {
  // An open group, an open bracket and a lone star, none of which compiles.
  for (const char* text : {"a(", "[b", "*"}) {
    SCOPED_TRACE(text);
    jobject p = compile(text);
    ASSERT_NE(nullptr, p) << "a failed pattern is still a pattern";
    EXPECT_TRUE(isError(p));
    std::string reason = message(p);
    EXPECT_NE("<null>", reason);
    EXPECT_NE("", reason);
    // A pattern in error matches nothing, not even its own text.
    EXPECT_FALSE(matches(p, text));
    call(p, "close", "()V");
  }
}

TEST_F(PatternNativesTest, AClosedPatternIsAnErrorWithoutAReason) {
  jobject p = compile("a");
  call(p, "close", "()V");
  // Closing twice is part of the case.
  call(p, "close", "()V");
  EXPECT_TRUE(isError(p));
  EXPECT_EQ("<null>", message(p));
  EXPECT_FALSE(matches(p, "a"));
  // A null text gives no pattern at all, unlike a text that fails to compile.
  EXPECT_EQ(nullptr, compile(nullptr));
}

}  // namespace
}  // namespace tessary::testing
