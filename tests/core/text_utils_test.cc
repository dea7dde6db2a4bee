// Number trimming, URL encoding, dumps and digest text.
#include "core/text_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "support/scratch_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// trimNumeric writes into the buffer in place; c_str() ends the returned copy at the NUL it
// placed, so the result has the trimmed length.
std::string trimmed(const char* text) {
  std::string s(text);
  trimNumeric(s.data());
  return s.c_str();
}

// Trailing zeros after the point are dropped but one digit always stays after it; text with no
// point, or nothing after the point, is left alone.
TEST(TextUtilsTest, TrimNumeric) {
  EXPECT_EQ(trimmed("1.000000"), "1.0");
  EXPECT_EQ(trimmed("2.500000"), "2.5");
  EXPECT_EQ(trimmed("2.5"), "2.5");
  EXPECT_EQ(trimmed("-0.000100"), "-0.0001");
  EXPECT_EQ(trimmed("100"), "100");
  EXPECT_EQ(trimmed("100."), "100.");
  EXPECT_EQ(trimmed("7.0"), "7.0");
  EXPECT_EQ(trimmed(""), "");
}

// Space becomes '+', and every byte other than letters, digits and "-._~" becomes %xx in
// lowercase; the result is heap memory the caller frees.
TEST(TextUtilsTest, UrlEncode) {
  char* out = urlEncode("a &\xC3\xA9");
  EXPECT_STREQ(out, "a+%26%c3%a9");
  free(out);
  out = urlEncode("AZaz09-._~/?=\x01\xff");
  EXPECT_STREQ(out, "AZaz09-._~%2f%3f%3d%01%ff");
  free(out);
  out = urlEncode("");
  EXPECT_STREQ(out, "");
  free(out);
}

// A row is "xx " for each of 32 bytes, then 32 text characters: 96 + 32 = 128 characters plus the
// NUL fits in 129.
TEST(TextUtilsTest, DumpRows) {
  unsigned char data[40];
  for (int i = 0; i < 40; ++i) data[i] = static_cast<unsigned char>(i + 60);
  char row[129];
  text_detail::dumpRow(data, 32, row);
  std::string full(row);
  EXPECT_EQ(full.size(), 32u * 3 + 32);
  EXPECT_EQ(full.substr(0, 9), "3c 3d 3e ");
  EXPECT_EQ(full.substr(96), std::string(reinterpret_cast<char*>(data), 32));
  const unsigned char shortRow[] = {0x00, 'A', 0x7f, 0xff};
  // A short row pads its hex area with spaces; 0x00, 0x7F and 0xFF show as '.', while 'A' shows as
  // itself.
  text_detail::dumpRow(shortRow, 4, row);
  EXPECT_EQ(std::string(row), "00 41 7f ff " + std::string(28 * 3, ' ') + ".A..");
}

// 33 bytes make one full row of 32 and a row of one byte, followed by a line with the count.
TEST(TextUtilsTest, HexPrintsRowsAndTheCount) {
  unsigned char data[33];
  memset(data, 'x', sizeof data);
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  hexTo(f, data, 33);
  rewind(f);
  std::string text;
  char buf[512];
  while (fgets(buf, sizeof buf, f)) text += buf;
  fclose(f);
  std::string row1 = std::string(32 * 3, ' ');
  for (int i = 0; i < 32; ++i) row1.replace(i * 3, 2, "78");
  row1 += std::string(32, 'x');
  std::string row2 = "78 " + std::string(31 * 3, ' ') + "x";
  EXPECT_EQ(text, row1 + "\n" + row2 + "\n33 bytes...\n");
}

// 40 bytes make two rows, between a header line with the count and a closing line ending in "---":
// four lines in all.
TEST(TextUtilsTest, LogHexWritesOneEntryPerRow) {
  testing::ScratchDir dir("tessary-hex");
  ASSERT_EQ(setLog((dir / "l.log").c_str()), 0);
  unsigned char data[40] = {};
  logHex(data, 40);
  setLog(nullptr);
  std::ifstream in(dir / "l.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("--- 40 bytes..."), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("00 00 00"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("00 " + std::string(3, ' ')), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].substr(lines[3].size() - 3), "---");
}

TEST(TextUtilsTest, Md5DigestText) {
  const unsigned char digest[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                    0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  char out[33];
  // Filling with 'z' first means STREQ only passes if the terminator is written at out[32].
  memset(out, 'z', sizeof out);
  md5_digestToString(digest, out);
  EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
}

// '[' and '{' differ only in the bit that separates the cases of letters, so folding by that bit
// alone would wrongly match them.
TEST(TextUtilsTest, EqualsIgnoreCaseFoldsOnlyAsciiLetters) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"BuiltIn"sv, "builtin"sv, true},
      {""sv, ""sv, true},
      {"owner"sv, "owners"sv, false},
      {"a@b"sv, "A@B"sv, true},
      {"["sv, "{"sv, false},                // 0x5B and 0x7B differ by the case bit
      {"\xC3\x89"sv, "\xC3\xA9"sv, false},  // not ASCII letters: compared as they are
      {"x\0y"sv, "X\0Y"sv, true},          // the whole view, past a NUL
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace tessary
