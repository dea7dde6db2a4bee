#include "bridge/java_strings.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

struct Case {
  const char* name;
  std::string utf8;
  std::u16string expected;
};

TEST(JavaStringsTest, Utf8BecomesUtf16WithMalformedBytesReplaced) {
  const Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"two-byte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"supplementary", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"lone continuation", "\x80x", u"\uFFFDx"},
      {"truncated sequence", "\xE2\x82", u"\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"bad continuation", "\xC3(", u"\uFFFD("},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8ToUtf16(c.utf8.data(), c.utf8.size()), c.expected) << c.name;
}

}  // namespace
}  // namespace tessary
