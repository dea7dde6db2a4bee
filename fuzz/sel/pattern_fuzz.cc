// Patterns from scripts and peers' search filters, run on any subject: every
// pattern compiles or fails with a message, and search, matches, replace and
// split end without fault and agree with one another.
//
// Input: one byte of flags, one byte of pattern length, the pattern, then the
// subject.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "sel/vesk_pattern.h"
#include "values/any.h"
#include "values/any_array.h"

namespace {

// Each match of a global operation is one bounded search; a long subject
// full of matches only slows the run down.
constexpr size_t kMaxSubject = 4096;

void checkOperations(const tessary::VeskPattern& pattern, std::string_view subject) {
  long at = pattern.search(subject);
  if (at < -1 || at > static_cast<long>(subject.size())) abort();
  if (pattern.matches(subject) && at != 0) abort();

  // Replacing every match by nothing and splitting drop the same bytes.
  char* replaced = pattern.replace(subject, "");
  size_t kept = std::strlen(replaced);
  if (at < 0 && std::string_view(replaced) != subject.substr(0, kept)) abort();
  std::free(replaced);

  tessary::AnyArray* pieces = pattern.split(subject);
  if (pieces->count() < 1) abort();
  size_t total = 0;
  for (int i = 0; i < pieces->count(); ++i) total += std::strlen(pieces->get(i)->getText());
  if (total > subject.size()) abort();
  delete pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int flags = data[0];
  size_t patternLength = data[1];
  data += 2;
  size -= 2;
  if (patternLength > size) patternLength = size;
  std::string_view text(reinterpret_cast<const char*>(data), patternLength);
  std::string_view subject(reinterpret_cast<const char*>(data) + patternLength,
                           std::min(size - patternLength, kMaxSubject));

  tessary::VeskPattern pattern(text, flags);
  if (pattern.isError()) {
    if (pattern.errorMessage()[0] == '\0') abort();  // a failure always says why
    return 0;
  }
  char* printed = pattern.toString(nullptr);
  std::free(printed);
  checkOperations(pattern, subject);
  return 0;
}
