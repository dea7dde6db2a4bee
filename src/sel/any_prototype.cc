/*
 * Provides the string members of Any values and of the String prototype. callMemberFn takes the
 * value's text, looks up a handler by member index and calls it with the text as a view, the
 * arguments and the out slot. Each handler returns 0 with a new value in *out, or an error code.
 * The helpers argAt, integerOf, textOf and textForm give every handler the same rules for missing
 * and unconvertible arguments. Positions in indexOf, slice, substring and the others count bytes,
 * while charAt and charCodeAt count UTF-8 characters. AnyStringPrototype handles fromCharCode
 * first and then falls back to the same dispatch.
 */
#include "sel/any_prototype.h"

#include <string>
#include <string_view>

#include "core/utf8.h"
#include "sel/member_args.h"
#include "sel/member_names.h"
#include "sel/vesk_pattern.h"
#include "values/any.h"
#include "values/any_array.h"

namespace tessary {

namespace {

// Every function below reads the subject as a view over a terminated text.
using Text = std::string_view;
constexpr size_t kNone = Text::npos;

// The length of the UTF-8 sequence at pos, cut at the end of s.
size_t sequenceLength(Text s, size_t pos) {
  // This keeps a truncated final sequence from reaching past the text. For example, a lead byte
  // that claims 3 bytes with only 2 left gives 2.
  size_t n = static_cast<size_t>(u8_seqlen(s.data() + pos));
  return n < s.size() - pos ? n : s.size() - pos;
}

// The byte range of character i (counted in UTF-8 characters).
int characterAt(Text s, Any** args, size_t* begin, size_t* end) {
  const Any* arg = argAt(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  long long index;
  if (!integerOf(arg, &index)) return kErrNotConvertible;
  if (index < 0) return kErrIndexOutOfRange;
  // The loop walks one sequence at a time and counts index down. For example, on "aéb" (é is two
  // bytes), index 1 gives bytes 1 to 3, and index 3 runs off the end, giving kErrIndexOutOfRange.
  for (size_t pos = 0; pos < s.size(); --index) {
    size_t n = sequenceLength(s, pos);
    if (index == 0) {
      *begin = pos;
      *end = pos + n;
      return 0;
    }
    pos += n;
  }
  return kErrIndexOutOfRange;
}

// An optional integer argument; 49 when present but not a number.
int optionalInteger(Any** args, int i, long long fallback, long long* out) {
  const Any* arg = argAt(args, i);
  *out = fallback;
  if (arg == nullptr) return 0;
  return integerOf(arg, out) ? 0 : kErrNotConvertible;
}

// The first argument as text; 48 when missing, 49 when it has none.
int searchText(Any** args, Text* out) {
  const Any* arg = argAt(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  const char* text = textOf(arg);
  if (text == nullptr) return kErrNotConvertible;
  *out = text;
  return 0;
}

long long size(Text s) { return static_cast<long long>(s.size()); }

int charAt(Parser*, Text s, Any** args, Any** out) {
  size_t begin, end;
  if (int rc = characterAt(s, args, &begin, &end)) return rc;
  *out = Any::createChar(std::string(s.substr(begin, end - begin)).c_str());
  return 0;
}

int charCodeAt(Parser*, Text s, Any** args, Any** out) {
  size_t begin, end;
  if (int rc = characterAt(s, args, &begin, &end)) return rc;
  // u8_nextchar decodes the code point at an int byte offset, so the begin offset is converted
  // first.
  int i = static_cast<int>(begin);
  *out = new Any(static_cast<int>(u8_nextchar(s.data(), &i)));
  return 0;
}

int concat(Parser* parser, Text s, Any** args, Any** out) {
  std::string result(s);
  std::string piece;
  for (int i = 0; args != nullptr && args[i] != nullptr; ++i) {
    if (!textForm(parser, args[i], &piece)) return kErrNotConvertible;
    result += piece;
  }
  *out = newString(result);
  return 0;
}

int includes(Parser*, Text s, Any** args, Any** out) {
  Text sought;
  long long from;
  if (int rc = searchText(args, &sought)) return rc;
  if (int rc = optionalInteger(args, 1, 0, &from)) return rc;
  // A negative start searches from 0. A start past the end finds nothing, even for an empty sought
  // text.
  if (from < 0) from = 0;
  *out = new Any(from <= size(s) && s.find(sought, static_cast<size_t>(from)) != kNone);
  return 0;
}

int indexOf(Parser*, Text s, Any** args, Any** out) {
  Text sought;
  long long from;
  if (int rc = searchText(args, &sought)) return rc;
  if (int rc = optionalInteger(args, 1, 0, &from)) return rc;
  if (from < 0) from = 0;
  long long found = -1;
  if (sought.empty()) {
    // An empty sought text is found at the start, clamped to the length. For example, indexOf("",
    // 10) on "abc" gives 3.
    found = from < size(s) ? from : size(s);
  } else if (from < size(s)) {
    size_t pos = s.find(sought, static_cast<size_t>(from));
    if (pos != kNone) found = static_cast<long long>(pos);
  }
  *out = new Any(static_cast<int>(found));
  return 0;
}

int lastIndexOf(Parser*, Text s, Any** args, Any** out) {
  Text sought;
  long long from;
  if (int rc = searchText(args, &sought)) return rc;
  // The default start is the last byte; larger starts clamp to it and negative ones to 0. An empty
  // sought text gives that clamped start.
  if (int rc = optionalInteger(args, 1, size(s) - 1, &from)) return rc;
  if (from > size(s) - 1) from = size(s) - 1;
  if (from < 0) from = 0;
  long long found = from;
  if (!sought.empty()) {
    size_t pos = s.rfind(sought, static_cast<size_t>(from));
    found = pos == kNone ? -1 : static_cast<long long>(pos);
  }
  *out = new Any(static_cast<int>(found));
  return 0;
}

int startsWith(Parser*, Text s, Any** args, Any** out) {
  Text sought;
  long long pos;
  if (int rc = searchText(args, &sought)) return rc;
  if (int rc = optionalInteger(args, 1, 0, &pos)) return rc;
  // A position outside 0 to length gives false, not an error. For example, startsWith("c", 2) on
  // "abc" is true.
  bool result = pos >= 0 && pos <= size(s) &&
                s.substr(static_cast<size_t>(pos)).starts_with(sought);
  *out = new Any(result);
  return 0;
}

int endsWith(Parser*, Text s, Any** args, Any** out) {
  Text sought;
  long long end;
  if (int rc = searchText(args, &sought)) return rc;
  if (int rc = optionalInteger(args, 1, size(s), &end)) return rc;
  // Unlike startsWith, an end outside 0 to length is an error. For example, endsWith("b", 2) on
  // "abc" tests "ab" and gives true.
  if (end < 0 || end > size(s)) return kErrIndexOutOfRange;
  *out = new Any(s.substr(0, static_cast<size_t>(end)).ends_with(sought));
  return 0;
}

// The pattern an argument refers to, or none.
const VeskPattern* patternOf(const Any* arg) {
  return arg != nullptr ? asPattern(arg->getObjectOf(OBJ_VESKPATTERN_ID)) : nullptr;
}

int search(Parser*, Text s, Any** args, Any** out) {
  const Any* arg = argAt(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  const VeskPattern* pattern = patternOf(arg);
  // Only a pattern object is accepted; plain text is not turned into a pattern here.
  if (pattern == nullptr) return kErrNotConvertible;
  *out = new Any(static_cast<int>(pattern->search(s)));
  return 0;
}

// Every occurrence of from replaced by to, left to right. An empty from
// occurs nowhere.
std::string replaceAll(Text s, Text from, Text to) {
  std::string result;
  size_t pos = 0;
  // The search resumes after each replaced occurrence, so replaced text is never scanned again.
  // For example, replacing "aa" in "aaa" with "b" gives "ba".
  for (size_t hit; !from.empty() && (hit = s.find(from, pos)) != kNone; pos = hit + from.size()) {
    result.append(s.substr(pos, hit - pos));
    result.append(to);
  }
  result.append(s.substr(pos));
  return result;
}

int replace(Parser* parser, Text s, Any** args, Any** out) {
  const Any* target = argAt(args, 0);
  const Any* replacement = argAt(args, 1);
  if (target == nullptr || replacement == nullptr) return kErrMissingArguments;
  std::string to;
  if (!textForm(parser, replacement, &to)) return kErrNotConvertible;
  // A pattern target is tried first. Otherwise the target must have text, and every occurrence is
  // replaced, not only the first.
  if (const VeskPattern* pattern = patternOf(target)) {
    *out = Any::buildFromString(pattern->replace(s, to));
    return 0;
  }
  const char* from = textOf(target);
  if (from == nullptr) return kErrNotConvertible;
  *out = newString(replaceAll(s, from, to));
  return 0;
}

// Byte-wise, so multi-byte characters pass unchanged.
int changeCase(Text s, bool upper, Any** out) {
  std::string result(s);
  for (char& c : result) {
    // Only ASCII letters change. Every byte of a multi-byte sequence is 0x80 or above and never
    // falls in these ranges.
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  *out = newString(result);
  return 0;
}

int toLowerCase(Parser*, Text s, Any**, Any** out) { return changeCase(s, false, out); }
int toUpperCase(Parser*, Text s, Any**, Any** out) { return changeCase(s, true, out); }

// The two integer bounds of substring and slice; b defaults to the length.
int bounds(Any** args, Text s, long long* a, long long* b) {
  const Any* first = argAt(args, 0);
  if (first == nullptr) return kErrMissingArguments;
  if (!integerOf(first, a)) return kErrNotConvertible;
  return optionalInteger(args, 1, size(s), b);
}

long long clamp(long long v, long long low, long long high) {
  return v < low ? low : v > high ? high : v;
}

int substring(Parser*, Text s, Any** args, Any** out) {
  long long a, b;
  if (int rc = bounds(args, s, &a, &b)) return rc;
  // Both bounds clamp into 0 to length and are swapped when reversed. For example, substring(4, 1)
  // on "hello" gives "ell".
  a = clamp(a, 0, size(s));
  b = clamp(b, 0, size(s));
  if (a > b) std::swap(a, b);
  *out = newString(s.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
  return 0;
}

int slice(Parser*, Text s, Any** args, Any** out) {
  long long a, b;
  if (int rc = bounds(args, s, &a, &b)) return rc;
  // Negative bounds count back from the end. For example, slice(-3, -1) on "hello" gives a = 2 and
  // b = 4, which is "ll". Reversed bounds give an empty string instead of being swapped.
  if (a < 0) a = a < -size(s) ? 0 : a + size(s);
  if (b < 0) b = b < -size(s) ? 0 : b + size(s);
  b = clamp(b, 0, size(s));
  Text piece = a < b ? s.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)) : Text();
  *out = newString(piece);
  return 0;
}

// The pieces between occurrences of sep; a trailing empty piece is dropped.
// An empty sep splits into characters.
AnyArray* splitText(Text s, Text sep) {
  auto* pieces = new AnyArray();
  size_t pos = 0;
  // The loop stops once pos reaches the end, so an empty piece after a final separator is never
  // added. For example, "a,b," split on "," gives "a" and "b", and an empty text gives an empty
  // array.
  while (pos < s.size()) {
    // With an empty separator each step advances one UTF-8 sequence, so every character becomes
    // its own piece.
    size_t hit = sep.empty() ? pos + sequenceLength(s, pos) : s.find(sep, pos);
    if (hit == kNone) break;
    pieces->append(newString(s.substr(pos, hit - pos)));
    pos = hit + sep.size();
  }
  if (pos < s.size()) pieces->append(newString(s.substr(pos)));
  return pieces;
}

int split(Parser*, Text s, Any** args, Any** out) {
  const Any* sep = argAt(args, 0);
  const Any* limit = argAt(args, 1);
  if (limit != nullptr && (limit->getType() == kAnyInt32 || limit->getType() == kAnyInt64))
    return kErrNotConvertible;
  AnyArray* pieces;
  // With no separator, the whole text is the single element.
  if (sep == nullptr) {
    pieces = new AnyArray();
    pieces->append(newString(s));
  } else if (const VeskPattern* pattern = patternOf(sep)) {
    pieces = pattern->split(s);
  } else if (const char* text = textOf(sep)) {
    pieces = splitText(s, text);
  } else {
    return kErrNotConvertible;
  }
  *out = newObjectValue(pieces);
  return 0;
}

using StringFn = int (*)(Parser* parser, Text s, Any** args, Any** out);

StringFn stringFunction(int member) {
  switch (member) {
    case kM_charAt: return charAt;
    case kM_charCodeAt: return charCodeAt;
    case kM_concat: return concat;
    case kM_includes: return includes;
    case kM_indexOf: return indexOf;
    case kM_lastIndexOf: return lastIndexOf;
    case kM_startsWith: return startsWith;
    case kM_endsWith: return endsWith;
    case kM_search: return search;
    case kM_replace: return replace;
    case kM_toLowerCase:
    // The locale variants map to the same byte-wise case change.
    case kM_toLocaleLowerCase: return toLowerCase;
    case kM_toUpperCase:
    case kM_toLocaleUpperCase: return toUpperCase;
    case kM_substring: return substring;
    case kM_slice: return slice;
    case kM_split: return split;
    default: return nullptr;
  }
}

// One byte per argument: the low eight bits of each integer.
int fromCharCode(Any** args, Any** out) {
  std::string result;
  for (int i = 0; args != nullptr && args[i] != nullptr; ++i) {
    long long code;
    if (!integerOf(args[i], &code)) return kErrNotConvertible;
    // For example, 321 (0x141) keeps 0x41 and yields "A". Bytes above 0x7F go in raw, not encoded
    // as UTF-8.
    result.push_back(static_cast<char>(code & 0xFF));
  }
  *out = newString(result);
  return 0;
}

}  // namespace

AnyPrototype::AnyPrototype() : AnyPrototype("Any") {}

AnyPrototype::AnyPrototype(const char* name) : BuiltinPrototype(OBJ_ANY_ID, name) {}

int AnyPrototype::callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                               Any** args) {
  *out = nullptr;
  auto* value = dynamic_cast<Any*>(self);
  if (value == nullptr) return kErrNoSuchFunction;
  // Encoded values, and values holding an OBJ_JAVAOBJECT_ID object, are refused before their text
  // is read.
  if (value->isEncoded() || value->getObjectOf(OBJ_JAVAOBJECT_ID) != nullptr)
    return kErrTypeMismatch;
  const char* text = textOf(value);
  StringFn fn = name != nullptr ? stringFunction(memberIndex(name)) : nullptr;
  // A value without text and an unknown member both give kErrNoSuchFunction.
  if (text == nullptr || fn == nullptr) return kErrNoSuchFunction;
  return fn(parser, text, args, out);
}

AnyStringPrototype::AnyStringPrototype() : AnyPrototype("String") {}

int AnyStringPrototype::callMemberFn(Parser* parser, Any** out, Translatable* self,
                                     const char* name, Any** args) {
  *out = nullptr;
  switch (name != nullptr ? memberIndex(name) : 0) {
    case kM_fromCharCode: return fromCharCode(args, out);
    case kM_fromCodePoint: return kErrNotImplemented;
    // Every other member goes through the Any dispatch, so String gets the same text members.
    default: return AnyPrototype::callMemberFn(parser, out, self, name, args);
  }
}

}  // namespace tessary
