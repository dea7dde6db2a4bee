// After the public-domain UTF-8 routines by Jeff Bezanson, with the reads
// bounded (six bytes a sequence, never over a terminator or a length) and the
// writes checked against the buffer size.
#include "core/utf8.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tessary {

namespace {

// Every loop below that steps over continuation bytes stops after six bytes, so a long run of
// stray continuation bytes is split into several characters rather than read as one.
constexpr int kMaxSeq = 6;

// The values the bytes of a sequence of each length add beyond the code
// point, when accumulated six bits at a time.
constexpr uint32_t kOffsetsFromUtf8[kMaxSeq] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                                0x03C82080u, 0xFA082080u, 0x82082080u};

// A continuation byte has its top two bits set to 10, that is 0x80-0xBF.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes below 0xC0, including stray continuation bytes, count as a one-byte sequence; for example
// 0xE2 gives 2 trailing bytes.
int trailingBytes(unsigned char lead) {
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

// Moves i past the character at s[i], which is not the terminator.
void advance(const char* s, int* i) {
  // Counts the lead byte and then up to five continuation bytes; the terminator is not a
  // continuation byte, so the walk stops on it.
  int n = 1;
  ++*i;
  while (n < kMaxSeq && isContinuation(s[*i])) {
    ++*i;
    ++n;
  }
}

// Copies the escape `text` of `len` bytes if it fits in the room left.
bool put(char* buf, int size, int* at, const char* text, int len) {
  // size - *at is the room left; a negative len (a failed snprintf from u8_escape_wchar) or one
  // that does not fit writes nothing, so a sequence is never cut in half.
  if (len < 0 || len > size - *at) return false;
  memcpy(buf + *at, text, static_cast<size_t>(len));
  *at += len;
  return true;
}

}  // namespace

int u8_seqlen(const char* s) { return trailingBytes(static_cast<unsigned char>(*s)) + 1; }

uint32_t u8_nextchar(const char* s, int* i) {
  uint32_t ch = 0;
  int size = 0;
  do {
    // Each byte is shifted in six bits at a time and the length's offset is subtracted at the end:
    // C3 A9 gives (0xC3 << 6) + 0xA9 = 0x3169, minus 0x3080 = 0xE9. Callers check that s[*i] is
    // not the terminator before calling.
    ch = (ch << 6) + static_cast<unsigned char>(s[(*i)++]);
    ++size;
  } while (size < kMaxSeq && isContinuation(s[*i]));
  return ch - kOffsetsFromUtf8[size - 1];
}

int u8_strlen(const char* s) {
  int count = 0;
  int i = 0;
  while (s[i] != '\0' && u8_nextchar(s, &i) != 0) ++count;
  return count;
}

int u8_offset(const char* s, int n) {
  int offset = 0;
  // An n past the last character gives the terminator's offset; n <= 0 gives 0.
  while (n > 0 && s[offset] != '\0') {
    advance(s, &offset);
    --n;
  }
  return offset;
}

int u8_charnum(const char* s, int offset) {
  int count = 0;
  int at = 0;
  // advance jumps whole sequences, so an offset inside a sequence still counts that sequence: for
  // C3 A9 and offset 1 the result is 1.
  while (at < offset && s[at] != '\0') {
    advance(s, &at);
    ++count;
  }
  return count;
}

void u8_inc(const char* s, int* i) {
  if (s[*i] != '\0') advance(s, i);
}

void u8_dec(const char* s, int* i) {
  if (*i <= 0) return;
  --*i;
  int n = 1;
  // Steps back over at most five continuation bytes to reach a lead byte, never below index 0.
  while (*i > 0 && n < kMaxSeq && isContinuation(s[*i])) {
    --*i;
    ++n;
  }
}

int u8_toucs(uint32_t* dst, int size, const char* src, int length) {
  // With no room at all nothing is written, not even the terminator.
  if (size <= 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  long remaining = length;  // used only when length >= 0
  int count = 0;
  // One slot of dst is kept for the terminating 0 written after the loop.
  while (count < size - 1) {
    int trailing = trailingBytes(*p);
    if (length < 0) {
      if (*p == 0) break;
      bool cut = false;
      for (int k = 1; k <= trailing; ++k) {
        if (p[k] == 0) {
          cut = true;
          break;
        }
      }
      if (cut) break;
    } else if (trailing + 1 > remaining) {
      break;
    }
    uint32_t ch = 0;
    // The same six-bit accumulation as u8_nextchar, but the length comes from the lead byte alone,
    // already checked above against the terminator or the remaining length.
    for (int k = 0; k <= trailing; ++k) ch = (ch << 6) + p[k];
    p += trailing + 1;
    remaining -= trailing + 1;
    dst[count++] = ch - kOffsetsFromUtf8[trailing];
  }
  dst[count] = 0;
  return count;
}

int u8_wc_toutf8(char* dst, uint32_t cp) {
  if (cp < 0x80) {
    dst[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    // For example 0xE9: (0xE9 >> 6) | 0xC0 = 0xC3 and (0xE9 & 0x3F) | 0x80 = 0xA9.
    dst[0] = static_cast<char>((cp >> 6) | 0xC0);
    dst[1] = static_cast<char>((cp & 0x3F) | 0x80);
    return 2;
  }
  if (cp < 0x10000) {
    dst[0] = static_cast<char>((cp >> 12) | 0xE0);
    dst[1] = static_cast<char>(((cp >> 6) & 0x3F) | 0x80);
    dst[2] = static_cast<char>((cp & 0x3F) | 0x80);
    return 3;
  }
  if (cp < 0x110000) {
    dst[0] = static_cast<char>((cp >> 18) | 0xF0);
    dst[1] = static_cast<char>(((cp >> 12) & 0x3F) | 0x80);
    dst[2] = static_cast<char>(((cp >> 6) & 0x3F) | 0x80);
    dst[3] = static_cast<char>((cp & 0x3F) | 0x80);
    return 4;
  }
  return 0;
}

int u8_toutf8(char* dst, int size, const uint32_t* src, int count) {
  int i = 0;
  int at = 0;
  while (count < 0 ? src[i] != 0 : i < count) {
    char seq[4];
    int len = u8_wc_toutf8(seq, src[i]);
    // A code point that encodes to nothing is skipped yet still counted in the returned i.
    if (len > 0 && !put(dst, size, &at, seq, len)) break;
    ++i;
  }
  // When the bytes fill all of size there is no room, and the output is left unterminated.
  if (at < size) dst[at] = '\0';
  return i;
}

const char* u8_strchr(const char* s, uint32_t cp, int* index) {
  int i = 0;
  int last = 0;
  *index = 0;
  while (s[i] != '\0') {
    uint32_t c = u8_nextchar(s, &i);
    // last holds the byte index where the current character began, so the result points at its
    // lead byte; *index is the characters before it.
    if (c == cp) return s + last;
    last = i;
    ++*index;
  }
  return nullptr;
}

const char* u8_memchr(const char* s, uint32_t cp, size_t size, int* index) {
  size_t i = 0;
  size_t last = 0;
  *index = 0;
  while (i < size) {
    uint32_t c = 0;
    int len = 0;
    do {
      c = (c << 6) + static_cast<unsigned char>(s[i++]);
      ++len;
    } while (i < size && len < kMaxSeq && isContinuation(s[i]));
    c -= kOffsetsFromUtf8[len - 1];
    if (c == cp) return s + last;
    last = i;
    ++*index;
  }
  return nullptr;
}

int u8_escape_wchar(char* buf, int size, uint32_t cp) {
  // A negative size becomes 0, so snprintf writes nothing and only returns the length needed.
  auto n = static_cast<size_t>(size < 0 ? 0 : size);
  switch (cp) {
    case '\a':
      return snprintf(buf, n, "\\a");
    case '\b':
      return snprintf(buf, n, "\\b");
    case '\t':
      return snprintf(buf, n, "\\t");
    case '\n':
      return snprintf(buf, n, "\\n");
    case '\v':
      return snprintf(buf, n, "\\v");
    case '\f':
      return snprintf(buf, n, "\\f");
    case '\r':
      return snprintf(buf, n, "\\r");
    case '\\':
      return snprintf(buf, n, "\\\\");
    default:
      break;
  }
  // 0x1B gives "\x1B" and 0 gives "\x0".
  if (cp < 32 || cp == 0x7F) return snprintf(buf, n, "\\x%hhX", static_cast<unsigned char>(cp));
  if (cp > 0xFFFF) return snprintf(buf, n, "\\U%.8X", cp);
  if (cp >= 0x80) return snprintf(buf, n, "\\u%.4hX", static_cast<unsigned short>(cp));
  return snprintf(buf, n, "%c", static_cast<char>(cp));
}

int u8_escape(char* buf, int size, const char* src, int quotes) {
  int at = 0;
  int i = 0;
  while (src[i] != '\0' && at < size) {
    // Sixteen bytes hold the longest escape, "\U" and eight digits, plus snprintf's terminator.
    char escaped[16];
    int len;
    if (quotes && src[i] == '"') {
      memcpy(escaped, "\\\"", 2);
      len = 2;
      ++i;
    } else {
      len = u8_escape_wchar(escaped, sizeof escaped, u8_nextchar(src, &i));
    }
    if (!put(buf, size, &at, escaped, len)) break;
  }
  if (at < size) buf[at] = '\0';
  return at;
}

bool octal_digit(char c) { return c >= '0' && c <= '7'; }

bool hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int u8_read_escape_sequence(const char* s, uint32_t* cp) {
  // Zero-filled so the digits gathered (at most eight) are always terminated for strtoul; i starts
  // at 1 to skip the escape letter.
  char digits[9] = {};
  int count = 0;
  int i = 1;
  switch (s[0]) {
    case '\0':
      *cp = 0;
      return 0;
    case 'n':
      *cp = '\n';
      return 1;
    case 't':
      *cp = '\t';
      return 1;
    case 'r':
      *cp = '\r';
      return 1;
    case 'b':
      *cp = '\b';
      return 1;
    case 'f':
      *cp = '\f';
      return 1;
    case 'v':
      *cp = '\v';
      return 1;
    case 'a':
      *cp = '\a';
      return 1;
    default:
      break;
  }
  if (octal_digit(s[0])) {
    i = 0;
    do {
      digits[count++] = s[i++];
    } while (octal_digit(s[i]) && count < 3);
    *cp = static_cast<uint32_t>(strtoul(digits, nullptr, 8));
    // Returns the octal digits consumed: "1234" reads "123", which is 83, and returns 3.
    return i;
  }
  int maxDigits = s[0] == 'x' ? 2 : s[0] == 'u' ? 4 : s[0] == 'U' ? 8 : 0;
  if (maxDigits > 0) {
    while (hex_digit(s[i]) && count < maxDigits) digits[count++] = s[i++];
    *cp = count > 0 ? static_cast<uint32_t>(strtoul(digits, nullptr, 16))
                    : static_cast<unsigned char>(s[0]);
    // "x41" gives 0x41 and returns 3; a lone "x" gives 'x' and returns 1.
    return i;
  }
  // Any other character stands for itself, all of its sequence.
  int at = 0;
  *cp = u8_nextchar(s, &at);
  return at;
}

int u8_unescape(char* buf, int size, const char* src) {
  int at = 0;
  while (*src != '\0' && at < size) {
    char seq[kMaxSeq];
    int len;
    // A backslash followed by the terminator falls to the copy branch, which keeps it as itself.
    if (*src == '\\' && src[1] != '\0') {
      uint32_t cp;
      ++src;
      src += u8_read_escape_sequence(src, &cp);
      // A code point above 0x10FFFF encodes to 0 bytes, and put then writes nothing for it.
      len = u8_wc_toutf8(seq, cp);
    } else {
      // A character copied as it is, all of its sequence at once.
      len = 0;
      do {
        seq[len++] = *src++;
      } while (len < kMaxSeq && isContinuation(*src));
    }
    if (!put(buf, size, &at, seq, len)) break;
  }
  if (at < size) buf[at] = '\0';
  return at;
}

int u8_vprintf(const char* fmt, va_list args) {
  char first[512];
  va_list copy;
  // A va_list can be traversed only once, so the first pass uses a copy and the second, needed
  // only when 512 bytes were too few, uses args itself.
  va_copy(copy, args);
  int n = vsnprintf(first, sizeof first, fmt, copy);
  va_end(copy);
  if (n < 0) return -1;
  const char* text = first;
  std::unique_ptr<char[]> larger;
  if (static_cast<size_t>(n) >= sizeof first) {
    larger.reset(new char[static_cast<size_t>(n) + 1]);
    vsnprintf(larger.get(), static_cast<size_t>(n) + 1, fmt, args);
    text = larger.get();
  }
  fwrite(text, 1, static_cast<size_t>(n), stdout);
  fflush(stdout);
  int characters = 0;
  for (int i = 0; i < n; ++i)
    if (!isContinuation(text[i])) ++characters;
  return characters;
}

int u8_printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = u8_vprintf(fmt, args);
  va_end(args);
  return n;
}

bool u8_is_locale_utf8(const char* locale) {
  auto ends = [](char c) { return c == '\0' || c == '@' || c == '+' || c == ','; };
  // Returns at the first '.', so any later dot belongs to the codeset: "en_US.UTF-8@euro" gives
  // true, "xx.UTF-8.x" and "en_US.utf-8" give false, "C" gives false.
  for (const char* p = locale; !ends(*p); ++p) {
    if (*p != '.') continue;
    const char* codeset = ++p;
    while (!ends(*p)) ++p;
    size_t len = static_cast<size_t>(p - codeset);
    return (len == 5 && strncmp(codeset, "UTF-8", 5) == 0) ||
           (len == 4 && strncmp(codeset, "utf8", 4) == 0);
  }
  return false;
}

int codePoint(const unsigned char* p) {
  unsigned c = p[0];
  // Example: E2 82 AC gives 2, then (2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
  if (c < 0x80) return static_cast<int>(c);
  int more;
  unsigned cp;
  if (c >= 0xC0 && c <= 0xDF) {
    more = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF7) {
    more = 3;
    cp = c & 0x07;
  } else {
    return -1;
  }
  for (int k = 1; k <= more; ++k) {
    // Checked before each trailing byte is used, so a sequence cut by the terminator never reads
    // beyond it.
    if (p[k] == 0) return -1;
    cp = (cp << 6) | (p[k] & 0x3Fu);
  }
  return static_cast<int>(cp);
}

}  // namespace tessary
