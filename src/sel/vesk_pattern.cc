/*
 * Compiles a pattern with Oniguruma, using Java syntax and UTF-8, and offers search, whole-subject
 * match, replacement and splitting over it. A failed compile leaves no regex and keeps Oniguruma's
 * error text. Each public operation first checks that the regex exists and that the subject is
 * valid UTF-8 no longer than INT_MAX, so find only ever sees checked input. find reuses a match
 * region kept per thread. forEachMatch repeats find for the global flag, and replace and split
 * gather their pieces through it.
 */
#include "sel/vesk_pattern.h"

#include <oniguruma.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/error_codes.h"
#include "core/log.h"
#include "core/utf8.h"
#include "sel/onig_setup.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/text_sink.h"

namespace tessary {

// The constructor writes Oniguruma's error message into _error, so the buffer must hold the
// longest such message.
static_assert(VeskPattern::kErrorTextSize >= ONIG_MAX_ERROR_MESSAGE_LEN);

namespace {

const OnigUChar* bytes(const char* s) { return reinterpret_cast<const OnigUChar*>(s); }

char* copyText(std::string_view text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  // An allocation failure is thrown, so callers never receive null.
  if (copy == nullptr) throw std::bad_alloc();
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

OnigOptionType compileOptions(int flags) {
  // kGlobal has no Oniguruma option; forEachMatch handles it by searching repeatedly.
  OnigOptionType options = ONIG_OPTION_NONE;
  if ((flags & VeskPattern::kIgnoreCase) != 0) options |= ONIG_OPTION_IGNORECASE;
  if ((flags & VeskPattern::kMultiLine) != 0) options |= ONIG_OPTION_MULTILINE;
  return options;
}

// The match region of the calling thread, reused so that a search costs no
// allocation once the thread has seen its largest group count.
class ThreadRegion {
 public:
  ThreadRegion() { onig_region_init(&_region); }
  ThreadRegion(const ThreadRegion&) = delete;
  ThreadRegion& operator=(const ThreadRegion&) = delete;
  // Passing 0 frees the region's arrays but not the struct itself, which is a member of this
  // object.
  ~ThreadRegion() { onig_region_free(&_region, 0); }
  OnigRegion* get() { return &_region; }

 private:
  OnigRegion _region;
};

OnigRegion* threadRegion() {
  // Each thread gets its own region, built on first use and freed at thread exit, so searches on
  // different threads never share one.
  thread_local ThreadRegion region;
  return region.get();
}

// Oniguruma reads a character's bytes as its lead byte announces them, so a
// cut sequence could send it past the end of the subject: such subjects are
// not searched. Most subjects (host names, paths) are ASCII, which is
// skipped a word at a time; the check costs little beside the search.
// Oniguruma keeps offsets in ints, so longer subjects are not searched either.
bool isValidSubject(std::string_view subject) {
  if (subject.size() > static_cast<size_t>(INT_MAX)) return false;
  size_t ascii = 0;
  for (; ascii + sizeof(uint64_t) <= subject.size(); ascii += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, subject.data() + ascii, sizeof word);
    // A word with any high bit set contains a non-ASCII byte, and validation resumes from that
    // word's start. For example, with 20 ASCII bytes the words at 0 and 8 pass, ascii becomes 16,
    // and Oniguruma checks the last 4 bytes.
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  const OnigUChar* start = bytes(subject.data());
  return onigenc_is_valid_mbc_string(ONIG_ENCODING_UTF8, start + ascii, start + subject.size()) != 0;
}

// Bytes of the character at offset, never past the end of subject.
size_t charLength(std::string_view subject, size_t offset) {
  size_t n = static_cast<size_t>(u8_seqlen(subject.data() + offset));
  // For example, a lead byte announcing 3 bytes with only 2 left gives 2.
  return n < subject.size() - offset ? n : subject.size() - offset;
}

}  // namespace

VeskPattern::VeskPattern(std::string_view text, int flags)
    : _text(text), _flags(flags & kAllFlags) {
  ensureOnigSetUp();
  OnigErrorInfo info{};
  const OnigUChar* begin = bytes(_text.c_str());
  int rc = onig_new(&_regex, begin, begin + _text.size(), compileOptions(_flags),
                    ONIG_ENCODING_UTF8, ONIG_SYNTAX_JAVA, &info);
  if (rc != ONIG_NORMAL) {
    // A null regex marks the error state that the other operations check.
    _regex = nullptr;
    onig_error_code_to_str(reinterpret_cast<OnigUChar*>(_error), rc, &info);
  }
}

VeskPattern::~VeskPattern() {
  if (_regex != nullptr) onig_free(_regex);
}

int VeskPattern::create(std::string_view text, int flags, VeskPattern** out, char* errorText) {
  auto* pattern = new VeskPattern(text, flags);
  if (pattern->isError()) {
    // errorText must have room for kErrorTextSize bytes.
    if (errorText != nullptr) std::memcpy(errorText, pattern->_error, kErrorTextSize);
    delete pattern;
    *out = nullptr;
    return kErrIllegalRegex;
  }
  *out = pattern;
  return 0;
}

bool VeskPattern::find(std::string_view subject, size_t start, Match* match) const {
  // An empty view may have null data; "" gives a valid pointer for the arithmetic below.
  const OnigUChar* begin = bytes(subject.data() != nullptr ? subject.data() : "");
  const OnigUChar* end = begin + subject.size();
  OnigRegion* region = threadRegion();
  // The search begins at begin plus start but runs over the whole subject, so the region's offsets
  // count from the subject's first byte.
  int rc = onig_search(_regex, begin, end, begin + start, end, region, ONIG_OPTION_NONE);
  if (rc >= 0) {
    *match = {static_cast<size_t>(region->beg[0]), static_cast<size_t>(region->end[0])};
    return true;
  }
  // Any negative code other than ONIG_MISMATCH is an engine error; it is logged and reported as no
  // match.
  if (rc != ONIG_MISMATCH) {
    char why[ONIG_MAX_ERROR_MESSAGE_LEN];
    onig_error_code_to_str(reinterpret_cast<OnigUChar*>(why), rc);
    log(0, "Regular expression /%.100s/ gave up on a subject of %zu bytes: %s; taken as no match",
        _text.c_str(), subject.size(), why);
  }
  return false;
}

template <class Visit>
void VeskPattern::forEachMatch(std::string_view subject, Visit visit) const {
  if (_regex == nullptr || !isValidSubject(subject)) return;
  size_t start = 0;
  Match match;
  while (find(subject, start, &match)) {
    visit(match);
    // A non-global pattern visits only its first match.
    if (!isGlobal()) return;
    start = match.end;
    // An empty match leaves the next search where it was: step over one
    // character so that the search moves on.
    if (match.begin == match.end && start < subject.size()) start += charLength(subject, start);
    // Reaching the end stops the loop, so an empty match at the very end is never visited.
    if (start >= subject.size()) return;
  }
}

long VeskPattern::search(std::string_view subject) const {
  if (_regex == nullptr || !isValidSubject(subject)) return -1;
  Match match;
  // The result is a byte offset, not a character index.
  return find(subject, 0, &match) ? static_cast<long>(match.begin) : -1;
}

bool VeskPattern::matches(std::string_view subject) const {
  if (_regex == nullptr || !isValidSubject(subject)) return false;
  Match match;
  // Only the first match the search finds is checked against the whole subject.
  return find(subject, 0, &match) && match.begin == 0 && match.end == subject.size();
}

char* VeskPattern::replace(std::string_view subject, std::string_view replacement) const {
  TextSink sink;
  size_t copied = 0;
  auto copy = [&sink](std::string_view piece) {
    if (!piece.empty()) sink.append(piece.data(), piece.size());
  };
  forEachMatch(subject, [&](const Match& match) {
    copy(subject.substr(copied, match.begin - copied));
    // The replacement is inserted verbatim; group references are not expanded. For example,
    // "a-b-c" with /-/g and "+" gives "a+b+c".
    copy(replacement);
    copied = match.end;
  });
  // With no match at all, the result is a copy of the whole subject.
  copy(subject.substr(copied));
  return sink.take();
}

AnyArray* VeskPattern::split(std::string_view subject) const {
  auto* pieces = new AnyArray();
  auto addPiece = [&](size_t from, size_t to) {
    pieces->append(Any::buildFromString(copyText(subject.substr(from, to - from))));
  };
  size_t copied = 0;
  forEachMatch(subject, [&](const Match& match) {
    // A match at offset 0 adds no leading piece. For example, "a,b,,c" with /,/g gives "a", "b",
    // "" and "c", and ",a" gives just "a".
    if (match.begin > 0) addPiece(copied, match.begin);
    copied = match.end;
  });
  // The last piece is always added, even when empty, so "a," gives "a" and "".
  addPiece(copied, subject.size());
  return pieces;
}

char* VeskPattern::toString(Parser*) {
  TextSink sink;
  sink.push('/');
  sink.append(_text.data(), _text.size());
  sink.push('/');
  // Flags print in the fixed order i, g, m, whatever order the source had.
  if ((_flags & kIgnoreCase) != 0) sink.push('i');
  if ((_flags & kGlobal) != 0) sink.push('g');
  if ((_flags & kMultiLine) != 0) sink.push('m');
  return sink.take();
}

char* VeskPattern::toJSON(Parser* parser) { return quotedText(toString(parser)); }

int VeskPattern::getObjectID() const { return OBJ_VESKPATTERN_ID; }

int VeskPattern::isEqual(const Principal*, bool* out, const Translatable* other) const {
  const VeskPattern* that = asPattern(other);
  *out = that != nullptr && that->_flags == _flags && that->_text == _text;
  return 0;
}

VeskPattern* asPattern(Translatable* obj) { return dynamic_cast<VeskPattern*>(obj); }

const VeskPattern* asPattern(const Translatable* obj) {
  return dynamic_cast<const VeskPattern*>(obj);
}

}  // namespace tessary
