/*
 * Builds text in a heap buffer that grows as needed, and writes JSON string literals using a
 * constant escape table. Every append leaves at least one spare byte, so view() and take() can
 * terminate the text in place. take() hands over the buffer and leaves the sink empty; quotedText
 * wraps this for a single text.
 */
#include "values/text_sink.h"

#include <cstdlib>
#include <new>

namespace tessary {

namespace {

// What each byte below 0x20, the quotation mark and the reverse solidus
// become inside quotes; 0 for bytes that stay. C0 is marked too: C0 80 is
// how the library carries U+0000 (see bridge/java_strings.h).
struct EscapeTable {
  char single[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) single[c] = 'u';
    single[0xC0] = '0';
    single[0x08] = 'b';
    single[0x0C] = 'f';
    single[0x0A] = 'n';
    single[0x0D] = 'r';
    single[0x09] = 't';
    single[0x22] = '"';
    single[0x5C] = '\\';
  }
};
constexpr EscapeTable kEscapes;

}  // namespace

TextSink::~TextSink() { std::free(_data); }

void TextSink::grow(size_t n) {
  // Starts at 64 bytes or doubles, then keeps doubling until it is strictly larger than size plus
  // n; for example, size 60 and n 10 take 64 to 128.
  size_t capacity = _capacity < 64 ? 64 : _capacity * 2;
  while (capacity <= _size + n) capacity *= 2;
  auto* data = static_cast<char*>(std::realloc(_data, capacity));
  if (data == nullptr) throw std::bad_alloc();
  _data = data;
  _capacity = capacity;
}

void TextSink::appendQuoted(const char* text) {
  static constexpr char kHex[] = "0123456789abcdef";
  push('"');
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    const unsigned char* run = p;
    while (*p != 0 && kEscapes.single[*p] == 0) ++p;
    if (p != run) append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (*p == 0) break;
    char e = kEscapes.single[*p];
    if (e == '0') {
      if (p[1] == 0x80) {
        appendLiteral("\\u0000");
        p += 2;
      } else {
        // A C0 not followed by 0x80 is copied as it is.
        push(static_cast<char>(*p++));
      }
      continue;
    }
    char* out = reserve(6);
    out[0] = '\\';
    out[1] = e;
    if (e == 'u') {
      out[2] = '0';
      out[3] = '0';
      out[4] = kHex[*p >> 4];
      out[5] = kHex[*p & 0xF];
      commit(6);
    } else {
      commit(2);
    }
    ++p;
  }
  push('"');
}

const char* TextSink::view() {
  reserve(1)[0] = '\0';
  return _data;
}

char* TextSink::take() {
  // On an empty sink this allocates 64 bytes, so the result is never null.
  reserve(1)[0] = '\0';
  char* out = _data;
  _data = nullptr;
  _size = _capacity = 0;
  return out;
}

char* quotedText(char* text) {
  if (text == nullptr) return nullptr;
  TextSink sink;
  sink.appendQuoted(text);
  std::free(text);
  return sink.take();
}

}  // namespace tessary
