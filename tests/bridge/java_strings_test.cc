/*
 * Tests for the bridge's conversions between UTF-8 and UTF-16. Each malformed byte becomes its own
 * U+FFFD, and the two-byte form for NUL is read as NUL. On output, NulForm chooses whether NUL
 * keeps its two-byte form or becomes U+FFFD. A round trip through a C string must keep every
 * character, NUL included.
 */
#include "bridge/java_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tessary {
namespace {

struct Case {
  const char* name;
  std::string utf8;
  std::u16string expected;
};

// Every bad byte is replaced on its own: a truncated three-byte sequence gives two U+FFFD, and a
// four-byte sequence beyond U+10FFFF gives four.
TEST(JavaStringsTest, Utf8BecomesUtf16WithMalformedBytesReplaced) {
  const Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"two-byte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"supplementary", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two-byte nul", "a\xC0\x80" "b\xC0\x80", std::u16string(u"a\0b\0", 4)},
      {"C0 alone", "\xC0", u"\uFFFD"},
      {"C0 then other continuation", "\xC0\x81", u"\uFFFD\uFFFD"},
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

struct Utf16Case {
  const char* name;
  std::u16string text;
  // With kTwoByte, NUL is written as two bytes and the string holds no zero byte.
  std::string kept;      // NulForm::kTwoByte
  std::string replaced;  // NulForm::kReplaced
};

// Lone surrogates become U+FFFD in both forms; only NUL differs between them.
TEST(JavaStringsTest, Utf16BecomesStandardUtf8WithNulAsTheCallerAsks) {
  const Utf16Case cases[] = {
      {"ascii", u"abc", "abc", "abc"},
      {"nul", std::u16string(u"a\0b", 3), "a\xC0\x80" "b", "a\xEF\xBF\xBD" "b"},
      {"only nul", std::u16string(1, u'\0'), "\xC0\x80", "\xEF\xBF\xBD"},
      {"supplementary", u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"lone high surrogate", std::u16string(1, char16_t{0xD83D}), "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"lone low surrogate", std::u16string(1, char16_t{0xDE00}) + u"x", "\xEF\xBF\xBDx",
       "\xEF\xBF\xBDx"},
      {"two and three bytes", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
  };
  for (const Utf16Case& c : cases) {
    EXPECT_EQ(utf16ToUtf8(c.text.data(), c.text.size()), c.kept) << c.name;
    EXPECT_EQ(utf16ToUtf8(c.text.data(), c.text.size(), NulForm::kReplaced), c.replaced) << c.name;
  }
}

// Java text survives the trip through the library's C strings: NUL included,
// and nothing after it is lost.
TEST(JavaStringsTest, JavaTextRoundTripsThroughCStrings) {
  const std::u16string texts[] = {
      std::u16string(u"a\0b", 3),
      std::u16string(u"\0\0", 2),
      std::u16string(u"caf\u00E9\0\U0001F600", 7),
      u"",
  };
  for (const std::u16string& t : texts) {
    std::string utf8 = utf16ToUtf8(t.data(), t.size());
    // A strlen equal to size shows the output holds no raw zero byte, so decoding up to strlen
    // still reaches every character.
    EXPECT_EQ(std::strlen(utf8.c_str()), utf8.size());
    EXPECT_EQ(utf8ToUtf16(utf8.c_str(), std::strlen(utf8.c_str())), t);
  }
}

}  // namespace
}  // namespace tessary
