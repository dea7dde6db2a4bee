// The UTF-8 helpers.
#include "core/utf8.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace tessary {
namespace {

// "aé€😀": 1, 2, 3 and 4 bytes.
const char kMixed[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

// Only the lead byte is looked at: continuation bytes 0x80–0xBF count as 1, 0xF8–0xFB as 5 and
// 0xFC–0xFF as 6.
TEST(Utf8Test, SeqlenFromTheLeadByte) {
  struct Case {
    unsigned char lead;
    int len;
  };
  const Case cases[] = {{0x00, 1}, {0x41, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2},
                        {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4},
                        {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFF, 6}};
  for (const Case& c : cases) {
    char s[2] = {static_cast<char>(c.lead), 0};
    EXPECT_EQ(u8_seqlen(s), c.len) << std::hex << int(c.lead);
  }
}

// The index moves by the sequence length; é is 0xC3 0xA9, which decodes to (0x03 << 6) | 0x29 =
// 0xE9.
TEST(Utf8Test, NextcharDecodesAndAdvances) {
  int i = 0;
  EXPECT_EQ(u8_nextchar(kMixed, &i), 0x61u);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(u8_nextchar(kMixed, &i), 0xE9u);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(u8_nextchar(kMixed, &i), 0x20ACu);
  EXPECT_EQ(i, 6);
  EXPECT_EQ(u8_nextchar(kMixed, &i), 0x1F600u);
  EXPECT_EQ(i, 10);
  // Six bytes at most: a lead followed by many continuation bytes.
  const char run[] = "\xFC\x80\x80\x80\x80\x80\x80\x80";
  i = 0;
  // Two continuation bytes are still left, but the index stops at 6.
  u8_nextchar(run, &i);
  EXPECT_EQ(i, 6);
  // A lone continuation byte is one character.
  i = 0;
  EXPECT_EQ(u8_nextchar("\x80z", &i), 0x80u);
  EXPECT_EQ(i, 1);
}

TEST(Utf8Test, LengthsAndOffsets) {
  // Characters are counted until one decodes to 0.
  EXPECT_EQ(u8_strlen(kMixed), 4);
  EXPECT_EQ(u8_strlen(""), 0);
  EXPECT_EQ(u8_strlen("ab\xC0\x80"
                      "cd"),
            2);  // an overlong NUL decodes to 0 and stops
  EXPECT_EQ(u8_offset(kMixed, 0), 0);
  EXPECT_EQ(u8_offset(kMixed, 2), 3);
  EXPECT_EQ(u8_offset(kMixed, 3), 6);
  EXPECT_EQ(u8_offset(kMixed, 4), 10);
  EXPECT_EQ(u8_offset(kMixed, 99), 10);  // stops at the terminator
  // u8_charnum counts the characters that start before the byte offset, so an offset inside é
  // counts é.
  EXPECT_EQ(u8_charnum(kMixed, 0), 0);
  EXPECT_EQ(u8_charnum(kMixed, 1), 1);
  EXPECT_EQ(u8_charnum(kMixed, 2), 2);  // é starts before byte 2
  EXPECT_EQ(u8_charnum(kMixed, 3), 2);
  EXPECT_EQ(u8_charnum(kMixed, 7), 4);
  EXPECT_EQ(u8_charnum(kMixed, 100), 4);
}

// u8_inc does not move past the terminator, and u8_dec backs over continuation bytes to the lead
// but never below 0.
TEST(Utf8Test, IncAndDecMoveByCharacters) {
  int i = 0;
  u8_inc(kMixed, &i);
  EXPECT_EQ(i, 1);
  u8_inc(kMixed, &i);
  EXPECT_EQ(i, 3);
  u8_inc(kMixed, &i);
  u8_inc(kMixed, &i);
  EXPECT_EQ(i, 10);
  u8_inc(kMixed, &i);  // at the terminator: stays
  EXPECT_EQ(i, 10);
  u8_dec(kMixed, &i);
  EXPECT_EQ(i, 6);
  u8_dec(kMixed, &i);
  EXPECT_EQ(i, 3);
  u8_dec(kMixed, &i);
  EXPECT_EQ(i, 1);
  u8_dec(kMixed, &i);
  EXPECT_EQ(i, 0);
  u8_dec(kMixed, &i);
  EXPECT_EQ(i, 0);
}

// The size includes the slot for the terminating 0, so size 8 allows up to 7 code points and size
// 3 allows 2; -1 means the input ends at its NUL.
TEST(Utf8Test, ToucsDecodesWithinSizeAndLength) {
  uint32_t out[8];
  EXPECT_EQ(u8_toucs(out, 8, kMixed, -1), 4);
  EXPECT_EQ(out[0], 0x61u);
  EXPECT_EQ(out[3], 0x1F600u);
  EXPECT_EQ(out[4], 0u);
  EXPECT_EQ(u8_toucs(out, 3, kMixed, -1), 2);  // size − 1 code points
  EXPECT_EQ(out[2], 0u);
  // The euro sign takes bytes 3 to 5, ending at 6, so a length of 5 cuts it off.
  EXPECT_EQ(u8_toucs(out, 8, kMixed, 5), 2);  // the euro sign would run past 5 bytes
  EXPECT_EQ(u8_toucs(out, 8, kMixed, 6), 3);
  // A NUL inside the sequence means no code point is taken.
  EXPECT_EQ(u8_toucs(out, 8, "\xE2\x82", -1), 0);  // a terminator inside a sequence
  EXPECT_EQ(u8_toucs(out, 0, kMixed, -1), 0);
  EXPECT_EQ(u8_toucs(out, 8, "a\0b", 3), 3);  // with a length, NUL is a character
  EXPECT_EQ(out[1], 0u);
}

// The return counts the code points consumed, the skipped one included: a, é, €, 😀, 0x110000 and b
// make 6, and the trailing 0 ends the list.
TEST(Utf8Test, ToUtf8EncodesWithinSize) {
  const uint32_t cps[] = {0x61, 0xE9, 0x20AC, 0x1F600, 0x110000, 0x62, 0};
  char out[16];
  EXPECT_EQ(u8_toutf8(out, sizeof out, cps, -1), 6);
  EXPECT_STREQ(out,
               "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
               "b");  // 0x110000 skipped
  memset(out, 'z', sizeof out);
  // a and é use 3 of the 5 bytes; the euro sign's 3 bytes plus the terminator would need 7, so
  // encoding stops with a 0 at out[3].
  EXPECT_EQ(u8_toutf8(out, 5, cps, -1), 2);  // the euro sign does not fit after 3 bytes
  EXPECT_EQ(std::string(out, 4), std::string("a\xC3\xA9\0", 4));
  EXPECT_EQ(u8_toutf8(out, 3, cps, 2), 2);  // exactly full: no terminator
  EXPECT_EQ(std::string(out, 3), "a\xC3\xA9");
}

// Each range boundary sets the byte count; above 0x10FFFF nothing is written and 0 is returned.
TEST(Utf8Test, WcToUtf8) {
  char out[4];
  EXPECT_EQ(u8_wc_toutf8(out, 0x7F), 1);
  EXPECT_EQ(u8_wc_toutf8(out, 0x80), 2);
  EXPECT_EQ(u8_wc_toutf8(out, 0x7FF), 2);
  EXPECT_EQ(u8_wc_toutf8(out, 0x800), 3);
  EXPECT_EQ(u8_wc_toutf8(out, 0xFFFF), 3);
  EXPECT_EQ(u8_wc_toutf8(out, 0x10000), 4);
  EXPECT_EQ(u8_wc_toutf8(out, 0x10FFFF), 4);
  EXPECT_EQ(std::string(out, 4), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(u8_wc_toutf8(out, 0x110000), 0);
}

// Both return a pointer to the byte where the character starts and set index to its character
// number; u8_memchr searches by a byte length.
TEST(Utf8Test, StrchrAndMemchr) {
  int index = -1;
  EXPECT_EQ(u8_strchr(kMixed, 0x20AC, &index), kMixed + 3);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(u8_strchr(kMixed, 'z', &index), nullptr);
  EXPECT_EQ(u8_memchr(kMixed, 0x1F600, 10, &index), kMixed + 6);
  EXPECT_EQ(index, 3);
  // The emoji starts at byte 6, outside the first 6 bytes.
  EXPECT_EQ(u8_memchr(kMixed, 0x1F600, 6, &index), nullptr);
  // memchr does not stop at a NUL byte.
  const char withNul[] = {'a', '\0', 'b'};
  EXPECT_EQ(u8_memchr(withNul, 'b', 3, &index), withNul + 2);
  EXPECT_EQ(index, 2);
  // A long run of continuation bytes is cut at six bytes a character.
  std::string run = "\xC0" + std::string(20, '\x80') + "x";
  // The run is read as characters of at most six bytes, and the 'x' after it is still found at
  // byte 21.
  EXPECT_EQ(u8_memchr(run.data(), 'x', run.size(), &index), run.data() + 21);
}

std::string escapeOne(uint32_t cp) {
  // 32 bytes hold the longest escape, "\U0001F600", with its terminator.
  char buf[32];
  u8_escape_wchar(buf, sizeof buf, cp);
  return buf;
}

TEST(Utf8Test, EscapeWchar) {
  EXPECT_EQ(escapeOne('\a'), "\\a");
  EXPECT_EQ(escapeOne('\b'), "\\b");
  EXPECT_EQ(escapeOne('\t'), "\\t");
  EXPECT_EQ(escapeOne('\n'), "\\n");
  EXPECT_EQ(escapeOne('\v'), "\\v");
  EXPECT_EQ(escapeOne('\f'), "\\f");
  EXPECT_EQ(escapeOne('\r'), "\\r");
  EXPECT_EQ(escapeOne('\\'), "\\\\");
  EXPECT_EQ(escapeOne(0), "\\x0");
  EXPECT_EQ(escapeOne(6), "\\x6");
  EXPECT_EQ(escapeOne(0x1B), "\\x1B");
  EXPECT_EQ(escapeOne(0x7F), "\\x7F");
  EXPECT_EQ(escapeOne('A'), "A");
  EXPECT_EQ(escapeOne('"'), "\"");
  EXPECT_EQ(escapeOne(0xE9), "\\u00E9");
  EXPECT_EQ(escapeOne(0xFFFF), "\\uFFFF");
  EXPECT_EQ(escapeOne(0x1F600), "\\U0001F600");
}

TEST(Utf8Test, EscapeStopsBeforeWhatDoesNotFit) {
  char buf[64];
  EXPECT_EQ(u8_escape(buf, sizeof buf, "a\"b\n\xC3\xA9", 1), 12);
  EXPECT_STREQ(buf, "a\\\"b\\n\\u00E9");
  EXPECT_EQ(u8_escape(buf, sizeof buf, "a\"b", 0), 3);
  EXPECT_STREQ(buf, "a\"b");
  memset(buf, 'z', sizeof buf);
  // "ab" uses 2 of the 5 bytes, and the six-byte escape does not fit, so output stops with the
  // terminator after "ab".
  EXPECT_EQ(u8_escape(buf, 5, "ab\xC3\xA9", 0), 2);  // "\u00E9" does not fit whole
  EXPECT_STREQ(buf, "ab");
  memset(buf, 'z', sizeof buf);
  // "ab" fills both bytes, so 'c' is dropped and no terminator is written.
  EXPECT_EQ(u8_escape(buf, 2, "abc", 0), 2);  // full: not terminated
  EXPECT_EQ(buf[2], 'z');
}

// The text after the backslash is read, and the return is the number of bytes consumed: up to
// three octal digits, two hex digits after x, four after u and eight after U.
TEST(Utf8Test, ReadEscapeSequence) {
  uint32_t cp = 0;
  EXPECT_EQ(u8_read_escape_sequence("n", &cp), 1);
  EXPECT_EQ(cp, '\n');
  EXPECT_EQ(u8_read_escape_sequence("a", &cp), 1);
  EXPECT_EQ(cp, '\a');
  EXPECT_EQ(u8_read_escape_sequence("101x", &cp), 3);
  EXPECT_EQ(cp, 'A');
  EXPECT_EQ(u8_read_escape_sequence("0", &cp), 1);
  EXPECT_EQ(cp, 0u);
  EXPECT_EQ(u8_read_escape_sequence("7777", &cp), 3);
  EXPECT_EQ(cp, 0777u);
  EXPECT_EQ(u8_read_escape_sequence("x41z", &cp), 3);
  EXPECT_EQ(cp, 'A');
  EXPECT_EQ(u8_read_escape_sequence("x414", &cp), 3);  // two digits at most
  EXPECT_EQ(u8_read_escape_sequence("u20ACx", &cp), 5);
  EXPECT_EQ(cp, 0x20ACu);
  EXPECT_EQ(u8_read_escape_sequence("U0001F600", &cp), 9);
  EXPECT_EQ(cp, 0x1F600u);
  EXPECT_EQ(u8_read_escape_sequence("xg", &cp), 1);  // no digits: the letter itself
  EXPECT_EQ(cp, 'x');
  EXPECT_EQ(u8_read_escape_sequence("q", &cp), 1);
  EXPECT_EQ(cp, 'q');
  EXPECT_EQ(u8_read_escape_sequence("\xC3\xA9", &cp), 2);  // a whole character
  EXPECT_EQ(cp, 0xE9u);
}

TEST(Utf8Test, Unescape) {
  char buf[64];
  // The output is a, tab, b, the three euro bytes, A and a backslash: 8 bytes.
  EXPECT_EQ(u8_unescape(buf, sizeof buf, "a\\tb\\u20AC\\x41\\\\"), 8);
  EXPECT_STREQ(buf,
               "a\tb\xE2\x82\xAC"
               "A\\");
  // Other bytes, UTF-8 included, are copied as they are.
  EXPECT_EQ(u8_unescape(buf, sizeof buf, "\xC3\xA9t\xC3\xA9"), 5);
  EXPECT_STREQ(buf, "\xC3\xA9t\xC3\xA9");
  // A trailing backslash stands for itself and nothing past the end is read.
  EXPECT_EQ(u8_unescape(buf, sizeof buf, "ab\\"), 3);
  EXPECT_STREQ(buf, "ab\\");
  // Stops before a character that does not fit.
  memset(buf, 'z', sizeof buf);
  // "ab" plus the euro sign's 3 bytes plus a terminator would need 6 bytes, more than the 4 given,
  // so only "ab" is written.
  EXPECT_EQ(u8_unescape(buf, 4, "ab\\u20AC"), 2);
  EXPECT_STREQ(buf, "ab");
  memset(buf, 'z', sizeof buf);
  // "aé" fills all 3 bytes, so 'b' is dropped and there is no terminator.
  EXPECT_EQ(u8_unescape(buf, 3,
                        "a\xC3\xA9"
                        "b"),
            3);
  EXPECT_EQ(std::string(buf, 3), "a\xC3\xA9");
}

// Accepted only if the text after the first '.' is "UTF-8" or "utf8", followed by the end, '@' or
// ','.
TEST(Utf8Test, LocaleIsUtf8) {
  EXPECT_TRUE(u8_is_locale_utf8("en_US.UTF-8"));
  EXPECT_TRUE(u8_is_locale_utf8("de_DE.utf8"));
  EXPECT_TRUE(u8_is_locale_utf8("de_DE.utf8@euro"));
  EXPECT_TRUE(u8_is_locale_utf8("x.UTF-8,y"));
  EXPECT_FALSE(u8_is_locale_utf8("en_US.ISO-8859-1"));
  EXPECT_FALSE(u8_is_locale_utf8("en_US.utf-8"));
  EXPECT_FALSE(u8_is_locale_utf8("C"));
  EXPECT_FALSE(u8_is_locale_utf8("en@x.UTF-8"));  // '@' before any '.'
  EXPECT_FALSE(u8_is_locale_utf8(""));
}

TEST(Utf8Test, DigitClasses) {
  EXPECT_TRUE(octal_digit('0'));
  EXPECT_TRUE(octal_digit('7'));
  EXPECT_FALSE(octal_digit('8'));
  EXPECT_TRUE(hex_digit('a'));
  EXPECT_TRUE(hex_digit('F'));
  EXPECT_FALSE(hex_digit('g'));
}

TEST(Utf8Test, CodePoint) {
  // Returns -1 for a continuation-byte lead, a lead of five or more bytes, or a sequence cut
  // short; an empty string gives 0.
  auto cp = [](const char* s) { return codePoint(reinterpret_cast<const unsigned char*>(s)); };
  EXPECT_EQ(cp("A"), 0x41);
  EXPECT_EQ(cp(""), 0);
  EXPECT_EQ(cp("\xC3\xA9"), 0xE9);
  EXPECT_EQ(cp("\xE2\x82\xAC"), 0x20AC);
  EXPECT_EQ(cp("\xF0\x9F\x98\x80"), 0x1F600);
  EXPECT_EQ(cp("\x80"), -1);
  EXPECT_EQ(cp("\xBF"), -1);
  EXPECT_EQ(cp("\xF8\x80\x80\x80\x80"), -1);
  EXPECT_EQ(cp("\xE2\x82"), -1);  // a terminator inside the sequence
  EXPECT_EQ(cp("\xC3"
               "A"),
            (0x03 << 6) | 0x01);  // not checked to be a continuation byte
}

// fd 1 is pointed at a temporary file, so u8_printf and a plain printf land in one file, and fwide
// then shows stdout never became wide-oriented.
TEST(Utf8Test, PrintfWritesNarrowBytesThatMixWithOtherOutput) {
  char path[] = "/tmp/tessary-u8-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Flushing before dup2 sends earlier buffered output to the old stdout, not into the file.
  fflush(stdout);
  int saved = dup(1);
  ASSERT_EQ(dup2(fd, 1), 1);
  int n = u8_printf("%s=%d ", "\xC3\xA9t\xC3\xA9", 42);
  printf("then narrow printf\n");  // fails when stdout became wide-oriented
  std::string big(2000, 'x');
  u8_printf("%s\n", big.c_str());  // past the first 512-byte buffer
  fflush(stdout);
  EXPECT_LE(fwide(stdout, 0), 0);
  // The flush above has already written everything into the file before fd 1 is restored.
  dup2(saved, 1);
  close(saved);
  close(fd);
  FILE* f = fopen(path, "r");
  std::string text;
  char buf[4096];
  while (size_t got = fread(buf, 1, sizeof buf, f)) text.append(buf, got);
  fclose(f);
  unlink(path);
  // u8_printf returns characters, not bytes: é, t, é, =, 4, 2 and a space make 7, from 10 bytes.
  EXPECT_EQ(n, 7);  // characters
  EXPECT_EQ(text, "\xC3\xA9t\xC3\xA9=42 then narrow printf\n" + big + "\n");
}

}  // namespace
}  // namespace tessary
