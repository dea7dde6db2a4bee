/*
 * Provides text helpers that must not depend on the process locale: number parsing and trimming,
 * URL form encoding, hex dumps, MD5 digest text and ASCII case-insensitive comparison. The hex
 * dumps to a stream and to the log share one row formatter, and every hex output uses the
 * lowercase digit table.
 */
#include "core/text_utils.h"

#include <locale.h>

#include <cstdlib>
#include <cstring>

#include "core/log.h"

namespace tessary {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kRowBytes = 32;
// A row is 32 three-character hex cells, then up to 32 text characters, then a NUL: 96 + 32 + 1 =
// 129.
constexpr size_t kRowSize = kRowBytes * 4 + 1;

// The C locale as an object of its own, for the *_l readers. glibc hands out
// a static object for "C", so this cannot fail.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

void trimNumeric(char* text) {
  if (text == nullptr) return;
  char* dot = strchr(text, '.');
  if (dot == nullptr) return;
  // Drops trailing zeros after the dot but keeps one digit: "2.500" becomes "2.5" and "3.000"
  // becomes "3.0".
  size_t after = strlen(dot + 1);
  while (after > 1 && dot[after] == '0') dot[after--] = '\0';
}

// Using the C locale means '.' is always the decimal point, whatever locale the process has set.
double strtodC(const char* text, char** end) { return strtod_l(text, end, cLocale()); }

long strtolC(const char* text, char** end) { return strtol_l(text, end, 10, cLocale()); }

char* urlEncode(const char* text) {
  if (text == nullptr) text = "";
  size_t len = strlen(text);
  // Three bytes per input byte covers the worst case where every byte becomes %XX. The caller
  // frees the result with free, and a null input yields "".
  auto* out = static_cast<char*>(malloc(3 * len + 1));
  if (out == nullptr) return nullptr;
  char* o = out;
  for (const char* p = text; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    // Unreserved bytes pass through, a space becomes '+', and anything else is percent-encoded in
    // lowercase, so "a b/" becomes "a+b%2f".
    if (isUnreserved(c)) {
      *o++ = static_cast<char>(c);
    } else if (c == ' ') {
      *o++ = '+';
    } else {
      *o++ = '%';
      *o++ = kHexDigits[c >> 4];
      *o++ = kHexDigits[c & 0xf];
    }
  }
  *o = '\0';
  return out;
}

namespace text_detail {

void dumpRow(const unsigned char* data, int n, char* row) {
  char* o = row;
  for (int i = 0; i < kRowBytes; ++i) {
    if (i < n) {
      *o++ = kHexDigits[data[i] >> 4];
      *o++ = kHexDigits[data[i] & 0xf];
      *o++ = ' ';
    } else {
      // Pads the hex column of a short last row so that its text column lines up with full rows.
      memcpy(o, "   ", 3);
      o += 3;
    }
  }
  // Only printable ASCII from 0x20 to 0x7e is shown; other bytes appear as '.'.
  for (int i = 0; i < n; ++i)
    *o++ = data[i] >= 0x20 && data[i] < 0x7f ? static_cast<char>(data[i]) : '.';
  *o = '\0';
}

}  // namespace text_detail

void hexTo(FILE* out, const unsigned char* data, int n) {
  char row[kRowSize];
  for (int at = 0; at < n; at += kRowBytes) {
    int count = n - at < kRowBytes ? n - at : kRowBytes;
    text_detail::dumpRow(data + at, count, row);
    fprintf(out, "%s\n", row);
  }
  // The count line is always printed, even when n is 0 and no rows are written.
  fprintf(out, "%d bytes...\n", n);
}

void hex(const unsigned char* data, int n) { hexTo(stdout, data, n); }

void logHex(const unsigned char* data, int n) {
  log(0, "--- %d bytes...", n);
  char row[kRowSize];
  for (int at = 0; at < n; at += kRowBytes) {
    int count = n - at < kRowBytes ? n - at : kRowBytes;
    text_detail::dumpRow(data + at, count, row);
    log(0, "%s", row);
  }
  log(0, "---");
}

// Needs 33 bytes at out: 32 hex digits and a NUL.
void md5_digestToString(const unsigned char* digest, char* out) {
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHexDigits[digest[i] >> 4];
    out[2 * i + 1] = kHexDigits[digest[i] & 0xf];
  }
  out[32] = '\0';
}

// Only A to Z are folded, so bytes of 0x80 and above must match exactly.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace tessary
