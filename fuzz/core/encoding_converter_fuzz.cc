// Text from peers and files reaches the EncodingConverter in pieces of any
// size. Whatever the bytes, the output must be valid UTF-8, and converting the
// text in pieces must give exactly what converting it at once gives (a
// character split between appends comes out once and whole).
//
// Input: byte 0 picks the encoding, byte 1 seeds the cut points, the rest is
// the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/encoding_converter.h"

namespace {

const char* const kEncodings[] = {
    "UTF-8",   "UTF-16", "UTF-16BE",          "UTF-16LE",   "UTF-32",       "Shift_JIS",  "EUC-JP",
    "GB18030", "Big5",   "ISO-2022-JP",       "ISO-8859-1", "windows-1252", "KOI8-R",     "UTF-7",
    "SCSU",    "BOCU-1", "ibm-930_P120-1999", "HZ",         "EUC-KR",       "ISO-8859-8", "*",
};

class Collector : public tessary::EncodingOutput {
 public:
  void fromConverter(const char* data, int len) override {
    if (len <= 0 || len > tessary::EncodingConverter::kBufferSize) abort();
    text.append(data, static_cast<size_t>(len));
  }
  void encodingError(const char* message) override { errors.emplace_back(message); }
  std::string text;
  std::vector<std::string> errors;
};

// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;  // cut short
    for (size_t k = 1; k <= n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char* encoding = kEncodings[data[0] % (sizeof kEncodings / sizeof kEncodings[0])];
  uint32_t seed = data[1];
  const char* text = reinterpret_cast<const char*>(data + 2);
  size_t len = size - 2;

  Collector whole;
  {
    tessary::EncodingConverter converter(&whole, encoding);
    converter.append(text, static_cast<unsigned>(len));
    converter.finish();
  }
  if (!validUtf8(whole.text)) abort();

  Collector pieces;
  {
    tessary::EncodingConverter converter(&pieces, encoding);
    size_t at = 0;
    while (at < len) {
      seed = seed * 1103515245u + 12345u;
      size_t n = 1 + (seed >> 16) % 7;
      if ((seed >> 8) % 5 == 0) n = 1 + (seed >> 4) % 5000;  // sometimes past the 4 KiB buffer
      if (n > len - at) n = len - at;
      converter.append(text + at, static_cast<unsigned>(n));
      at += n;
    }
    converter.finish();
  }
  if (!validUtf8(pieces.text)) abort();
  // Detection sees only the first piece, so it may choose differently.
  if (encoding[0] != '*' && (pieces.text != whole.text || pieces.errors != whole.errors)) abort();
  return 0;
}
