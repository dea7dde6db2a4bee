// The character-set converter and the encoding table.
#include "core/encoding_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encodings.h"

namespace tessary {
namespace {

class Collector : public EncodingOutput {
 public:
  // Each chunk's length is kept so tests can check that output arrives in pieces no larger than
  // kBufferSize.
  void fromConverter(const char* data, int len) override {
    text.append(data, static_cast<size_t>(len));
    chunks.push_back(len);
  }
  void encodingError(const char* message) override { errors.emplace_back(message); }
  std::string text;
  std::vector<int> chunks;
  std::vector<std::string> errors;
};

struct Sample {
  const char* encoding;
  std::string input;
  std::string utf8;
};

// "aé€😀" and other texts in several encodings.
const std::vector<Sample>& samples() {
  static const std::vector<Sample> list = {
      {"UTF-8", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC",
       "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"UTF-16BE", std::string("\x00\x61\x00\xE9\x20\xAC\xD8\x3D\xDE\x00", 10),
       "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"UTF-16LE", std::string("\x61\x00\xE9\x00\xAC\x20\x3D\xD8\x00\xDE", 10),
       "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"UTF-16", std::string("\xFE\xFF\x00\x61\x00\xE9\x20\xAC\xD8\x3D\xDE\x00", 12),
       "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // the byte-order mark is dropped
      {"Shift_JIS", "abc\x93\xFA\x96\x7B\x8C\xEA\xB1",
       "abc\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xEF\xBD\xB1"},  // 日本語ｱ
      {"ISO-8859-1", "caf\xE9 \xFF", "caf\xC3\xA9 \xC3\xBF"},
      {"windows-1252", "\x80 \x93x\x94", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
      {"KOI8-R", "\xC1\xC2", "\xD0\xB0\xD0\xB1"},
      {"ibm-943_P15A-2003", "\x93\xFA", "\xE6\x97\xA5"},  // from the table
  };
  return list;
}

// Feeds input in pieces split at the absolute offsets in cuts, which must ascend, then the rest.
// For example, cuts {2,5} on 7 bytes append [0,2), [2,5) and [5,7). finish() must return 0 and add
// nothing, so every complete character was already passed on by append.
std::string convertInPieces(const char* encoding, const std::string& input,
                            const std::vector<size_t>& cuts, Collector& out) {
  EncodingConverter converter(&out, encoding);
  size_t at = 0;
  for (size_t cut : cuts) {
    converter.append(input.data() + at, static_cast<unsigned>(cut - at));
    at = cut;
  }
  // This last piece is empty when the final cut equals the input size.
  converter.append(input.data() + at, static_cast<unsigned>(input.size() - at));
  std::string beforeFinish = out.text;
  EXPECT_EQ(converter.finish(), 0) << encoding;
  EXPECT_EQ(out.text, beforeFinish) << "finish added nothing: " << encoding;
  return out.text;
}

TEST(EncodingConverterTest, ConvertsWholeTexts) {
  for (const Sample& s : samples()) {
    Collector out;
    EXPECT_EQ(convertInPieces(s.encoding, s.input, {}, out), s.utf8) << s.encoding;
    EXPECT_TRUE(out.errors.empty()) << s.encoding << ": " << out.errors.front();
  }
}

TEST(EncodingConverterTest, CharactersSplitAcrossTwoAppendsComeOutOnceAndWhole) {
  for (const Sample& s : samples()) {
    // Every cut from 0 to the full size is tried, including empty pieces and splits inside each
    // multi-byte character.
    for (size_t cut = 0; cut <= s.input.size(); ++cut) {
      Collector out;
      EXPECT_EQ(convertInPieces(s.encoding, s.input, {cut}, out), s.utf8)
          << s.encoding << " cut at " << cut;
      EXPECT_TRUE(out.errors.empty());
    }
  }
}

TEST(EncodingConverterTest, OneByteAtATime) {
  for (const Sample& s : samples()) {
    std::vector<size_t> cuts;
    // Cuts at 1 through size-1 give one byte per append.
    for (size_t i = 1; i < s.input.size(); ++i) cuts.push_back(i);
    Collector out;
    EXPECT_EQ(convertInPieces(s.encoding, s.input, cuts, out), s.utf8) << s.encoding;
  }
}

TEST(EncodingConverterTest, LargeInputsComeOutInBufferSizedPieces) {
  // Each of the 100000 bytes becomes two UTF-8 bytes, 200000 in all, delivered over more than 40
  // callbacks of at most kBufferSize each.
  std::string input(100000, '\xE9');
  std::string expected;
  for (size_t i = 0; i < input.size(); ++i) expected += "\xC3\xA9";
  Collector out;
  EncodingConverter converter(&out, "ISO-8859-1");
  converter.append(input.data(), static_cast<unsigned>(input.size()));
  EXPECT_EQ(out.text, expected);
  EXPECT_GT(out.chunks.size(), 40u);
  for (int n : out.chunks) EXPECT_LE(n, EncodingConverter::kBufferSize);
  // A Shift_JIS text whose characters straddle the 4096-byte source pieces.
  std::string sjis;
  std::string sjisUtf8;
  for (int i = 0; i < 5000; ++i) {
    // Every i divisible by 3 adds one byte and the other two add two bytes each. That gives 1667 +
    // 3333×2 = 8333 bytes, so some two-byte characters are split across the 4096-byte pieces.
    sjis += i % 3 ? "\x93\xFA" : "a";
    sjisUtf8 += i % 3 ? "\xE6\x97\xA5" : "a";
  }
  Collector out2;
  EncodingConverter sj(&out2, "Shift_JIS");
  sj.append(sjis.data(), static_cast<unsigned>(sjis.size()));
  EXPECT_EQ(out2.text, sjisUtf8);
  EXPECT_EQ(sj.finish(), 0);
}

TEST(EncodingConverterTest, AnUnknownEncodingIsReported) {
  Collector out;
  EncodingConverter converter(&out, "no-such-charset");
  // The constructor reports the unknown name at once, and the converter is then unusable.
  ASSERT_EQ(out.errors.size(), 1u);
  EXPECT_EQ(out.errors[0].rfind(
                "Invalid encoding. Cannot create ucnv converter for no-such-charset, U_", 0),
            0u)
      << out.errors[0];
  EXPECT_FALSE(converter.usable());
  // Each append on an unusable converter reports a further error and emits nothing, and finish()
  // returns -1.
  converter.append("abc", 3);
  ASSERT_EQ(out.errors.size(), 2u);
  EXPECT_EQ(out.errors[1], "Error converting character set: U_ILLEGAL_ARGUMENT_ERROR");
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(converter.finish(), -1);
}

TEST(EncodingConverterTest, MalformedBytesBecomeSubstitutes) {
  Collector out;
  EncodingConverter converter(&out, "UTF-8");
  // The byte 0xFF is malformed in UTF-8. It comes out as the substitute character with no error
  // reported, and the bytes on either side are kept.
  converter.append(
      "a\xFF"
      "b",
      3);
  EXPECT_EQ(converter.finish(), 0);
  EXPECT_EQ(out.text,
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_TRUE(out.errors.empty());
}

TEST(EncodingConverterTest, FinishReportsATruncatedFinalCharacter) {
  struct Case {
    const char* encoding;
    std::string tail;
  };
  // Each tail is "ok" followed by an incomplete character in that encoding.
  const Case cases[] = {{"UTF-8", "ok\xE6\x97"},
                        {"Shift_JIS", "ok\x93"},
                        {"UTF-16BE", std::string("\x00o\x00k\xD8\x3D", 6)},
                        {"UTF-16LE", std::string("o\x00k\x00\x3D", 5)}};
  for (const Case& c : cases) {
    Collector out;
    EncodingConverter converter(&out, c.encoding);
    converter.append(c.tail.data(), static_cast<unsigned>(c.tail.size()));
    EXPECT_EQ(out.text, "ok") << c.encoding;  // the partial character waits
    // finish() returns -1, reports the truncation once and emits the substitute for the partial
    // character.
    EXPECT_EQ(converter.finish(), -1) << c.encoding;
    ASSERT_EQ(out.errors.size(), 1u) << c.encoding;
    EXPECT_EQ(out.errors[0], "Truncated character at end of input");
    // ICU's substitute for the partial character: U+FFFD, or U+001A for Shift_JIS.
    EXPECT_EQ(out.text, c.encoding == std::string("Shift_JIS") ? "ok\x1A" : "ok\xEF\xBF\xBD")
        << c.encoding;
    // Ready for a new text.
    std::string fresh = c.encoding == std::string("UTF-16LE")   ? std::string("x\x00", 2)
                        : c.encoding == std::string("UTF-16BE") ? std::string("\x00x", 2)
                                                                : std::string("x");
    // Only the collected text is cleared; the converter itself is reused.
    out.text.clear();
    converter.append(fresh.data(), static_cast<unsigned>(fresh.size()));
    EXPECT_EQ(out.text, "x") << c.encoding;
    EXPECT_EQ(converter.finish(), 0);
  }
}

TEST(EncodingConverterTest, WithoutFinishAPartialCharacterStaysInside) {
  Collector out;
  {
    EncodingConverter converter(&out, "UTF-8");
    // Destroyed without finish(), the converter drops the partial character silently and reports
    // no error.
    converter.append("a\xE6", 2);
  }
  EXPECT_EQ(out.text, "a");
  EXPECT_TRUE(out.errors.empty());
}

TEST(EncodingConverterTest, DetectionPicksTheEncodingFromTheFirstData) {
  std::string text;
  for (int i = 0; i < 20; ++i)
    text +=
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3"
        "\x81\x99\xE3\x80\x82 ";
  Collector out;
  // "*" asks for detection. The converter is usable at once, before any data has arrived.
  EncodingConverter converter(&out, "*");
  EXPECT_TRUE(converter.usable());
  converter.append(text.data(), 40);
  converter.append(text.data() + 40, static_cast<unsigned>(text.size() - 40));
  EXPECT_EQ(converter.finish(), 0);
  // The output equals the input byte for byte, so the detected encoding converts this text as
  // UTF-8.
  EXPECT_EQ(out.text, text);
  EXPECT_TRUE(out.errors.empty());
}

TEST(EncodingConverterTest, DetectionOfShiftJis) {
  std::string sjis;
  for (int i = 0; i < 30; ++i)
    sjis += "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x82\xC5\x82\xB7\x81\x42";
  Collector out;
  EncodingConverter converter(&out, "*");
  converter.append(sjis.data(), static_cast<unsigned>(sjis.size()));
  std::string expected;
  for (int i = 0; i < 30; ++i)
    expected +=
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3"
        "\x81\x99\xE3\x80\x82";
  EXPECT_EQ(out.text, expected);
}

TEST(EncodingTableTest, Has255EntriesInOrderEndedByNull) {
  int count = 0;
  while (_enc[count] != nullptr) ++count;
  // The table holds 255 names followed by a null. The first 32 start with '/' and no later entry
  // does.
  EXPECT_EQ(count, 255);
  EXPECT_STREQ(_enc[0], "/UTF-8/windows-65001");
  EXPECT_STREQ(_enc[7], "/Shift_JIS/Japanese");
  EXPECT_STREQ(_enc[31], "/IBM424/Hebrew");
  EXPECT_STREQ(_enc[32], "UTF16_PlatformEndian");
  EXPECT_STREQ(_enc[40], "UTF-7/windows-65000");
  EXPECT_STREQ(_enc[254], "ebcdic-xml-us");
  for (int i = 0; i < 32; ++i) EXPECT_EQ(_enc[i][0], '/') << i;
  for (int i = 32; i < 255; ++i) EXPECT_NE(_enc[i][0], '/') << i;
}

TEST(EncodingTableTest, EveryNameOpensInIcu) {
  for (int i = 0; _enc[i] != nullptr; ++i) {
    std::string name = _enc[i];
    // Turns an entry into the name ICU is given by dropping a leading '/' and keeping text up to
    // the next '/'. So "/Shift_JIS/Japanese" becomes "Shift_JIS" and "UTF-7/windows-65000" becomes
    // "UTF-7".
    if (name[0] == '/') name.erase(0, 1);
    name = name.substr(0, name.find('/'));
    Collector out;
    EncodingConverter converter(&out, name.c_str());
    // The constructor reports a name it cannot open, so no errors means ICU opened this one.
    EXPECT_TRUE(out.errors.empty()) << i << " " << name;
  }
}

}  // namespace
}  // namespace tessary
