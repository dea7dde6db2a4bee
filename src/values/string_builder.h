// StringBuilder: a growable text buffer for building names, ACL texts and
// other texts piece by piece.
//
// The text is always terminated. Lengths stay within the int range: an append
// that would pass it is refused and changes nothing.
#ifndef TESSARY_VALUES_STRING_BUILDER_H_
#define TESSARY_VALUES_STRING_BUILDER_H_

namespace tessary {

class StringBuilder {
 public:
  // A length that means "up to the terminator".
  static constexpr unsigned kToTerminator = static_cast<unsigned>(-1);

  StringBuilder() = default;
  StringBuilder(const StringBuilder&) = delete;
  StringBuilder& operator=(const StringBuilder&) = delete;
  ~StringBuilder();

  // Appends len bytes of s (kToTerminator: all of s). Returns the length
  // before the append, or -1 when the text would grow past the int range.
  // A null s appends nothing.
  int append(const char* s, unsigned len);
  int append(const char* s) { return append(s, kToTerminator); }

  // The text, still owned by the builder ("" while empty).
  const char* get() const { return _buffer != nullptr ? _buffer : ""; }
  // The text as a heap string (free()) that the caller now owns; the builder
  // is empty afterwards. Never none.
  char* take();
  // Frees the buffer and empties the builder.
  void clear();

  int length() const { return _length; }
  int capacity() const { return _capacity; }

 private:
  bool reserve(unsigned long long needed);

  int _length = 0;
  int _capacity = 0;
  char* _buffer = nullptr;
};

}  // namespace tessary

#endif  // TESSARY_VALUES_STRING_BUILDER_H_
