// TextSink: a growable byte buffer that text forms are written into, handed
// out as one fresh heap string (free()) at the end.
#ifndef TESSARY_VALUES_TEXT_SINK_H_
#define TESSARY_VALUES_TEXT_SINK_H_

#include <cstddef>
#include <cstring>

namespace tessary {

class TextSink {
 public:
  TextSink() = default;
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;
  ~TextSink();

  void append(const char* text, size_t n) {
    if (_size + n >= _capacity) grow(n);
    std::memcpy(_data + _size, text, n);
    _size += n;
  }
  void append(const char* text) { append(text, std::strlen(text)); }
  template <size_t N>
  void appendLiteral(const char (&text)[N]) {
    append(text, N - 1);
  }
  void push(char c) {
    if (_size + 1 >= _capacity) grow(1);
    _data[_size++] = c;
  }
  // Room for n more bytes at end(); commit(k) keeps k of them.
  char* reserve(size_t n) {
    if (_size + n >= _capacity) grow(n);
    return _data + _size;
  }
  void commit(size_t n) { _size += n; }
  // Forgets the last n bytes.
  void drop(size_t n) { _size -= n; }

  // Text in double quotes, escaped as JSON strings are; C0 80 (the
  // library's form of U+0000) is written \u0000.
  void appendQuoted(const char* text);

  size_t size() const { return _size; }
  // The text so far (terminated), still owned by the sink.
  const char* view();
  // The text as a fresh heap string; the sink is empty afterwards.
  char* take();

 private:
  void grow(size_t n);

  char* _data = nullptr;
  size_t _size = 0;
  size_t _capacity = 0;
};

// The JSON form of an object whose text form is plain text (a name, an ACL):
// that text as a JSON string. Takes text (fresh heap text, freed here) and
// returns fresh heap text; none for none.
char* quotedText(char* text);

}  // namespace tessary

#endif  // TESSARY_VALUES_TEXT_SINK_H_
