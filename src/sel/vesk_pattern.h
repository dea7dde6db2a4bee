// VeskPattern: a compiled regular expression (Oniguruma, UTF-8, Java syntax)
// with the script flags i (ignore case), m (dot matches a newline) and g
// (global replace and split).
//
// A pattern that does not compile keeps its error text and matches nothing.
// Subjects are UTF-8 texts; a subject with a broken sequence (a stray
// continuation byte, a cut character) matches nothing. A search that passes
// the backtracking limits (sel/onig_setup.h) is logged and counts as no
// match. One pattern may be searched from several threads at once.
#ifndef TESSARY_SEL_VESK_PATTERN_H_
#define TESSARY_SEL_VESK_PATTERN_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "mesg/translatable.h"

// Oniguruma's compiled regex. Its header stays out of this one: it defines
// names that clash with the C library's <regex.h>.
struct re_pattern_buffer;

namespace tessary {

class AnyArray;

// Object id of patterns. The script Error object carries the same id, so
// code that finds a pattern by id must check the dynamic type (asPattern).
inline constexpr int OBJ_VESKPATTERN_ID = 9223;

class VeskPattern : public Translatable {
 public:
  enum Flag : int { kIgnoreCase = 1, kMultiLine = 2, kGlobal = 4 };
  static constexpr int kAllFlags = kIgnoreCase | kMultiLine | kGlobal;
  // Room for Oniguruma's longest error text and its terminator.
  static constexpr int kErrorTextSize = 90;

  // Compiles text with the given flags (other bits are ignored); check
  // isError() before use.
  VeskPattern(std::string_view text, int flags);
  VeskPattern(const VeskPattern&) = delete;
  VeskPattern& operator=(const VeskPattern&) = delete;
  ~VeskPattern() override;

  // A new pattern in *out, or kErrIllegalRegex (and none) when text does not
  // compile; the error text then goes to errorText when given
  // (kErrorTextSize bytes).
  static int create(std::string_view text, int flags, VeskPattern** out,
                    char* errorText = nullptr);

  bool isError() const { return _regex == nullptr; }
  // Oniguruma's text for the compilation error; "" when there is none.
  const char* errorMessage() const { return _error; }
  const char* text() const { return _text.c_str(); }
  size_t textLength() const { return _text.size(); }
  int flags() const { return _flags; }
  bool isGlobal() const { return (_flags & kGlobal) != 0; }

  // Byte offset of the first match in subject, or -1.
  long search(std::string_view subject) const;
  // True when the first match found starts at 0 and ends at the end of
  // subject (so /a|ab/ does not match "ab").
  bool matches(std::string_view subject) const;
  // A fresh heap text (free()): subject with the first match, or every match
  // when global, replaced by replacement taken literally.
  char* replace(std::string_view subject, std::string_view replacement) const;
  // A new array of new strings: the pieces of subject around the first
  // match, or every match when global. A match at offset 0 gives no empty
  // first piece; the last piece is always there, even when empty.
  AnyArray* split(std::string_view subject) const;

  // "/text/" followed by i, g, m for the flags set.
  char* toString(Parser* parser) override;
  char* toJSON(Parser* parser) override;
  int getObjectID() const override;
  // Equal: another pattern with the same text and flags.
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;

 private:
  struct Match {
    size_t begin;
    size_t end;
  };
  // Calls visit(match) for the first match, or each match when global, in
  // order; after an empty match the search moves on by one character.
  template <class Visit>
  void forEachMatch(std::string_view subject, Visit visit) const;
  // The first match at or after byte start; false when there is none.
  bool find(std::string_view subject, size_t start, Match* match) const;

  std::string _text;
  int _flags;
  re_pattern_buffer* _regex = nullptr;
  char _error[kErrorTextSize] = "";
};

// obj as a pattern, or none when it is something else (an Error shares the id).
VeskPattern* asPattern(Translatable* obj);
const VeskPattern* asPattern(const Translatable* obj);

}  // namespace tessary

#endif  // TESSARY_SEL_VESK_PATTERN_H_
