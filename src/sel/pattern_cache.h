// PatternCache: the compiled patterns of recently used pattern texts (without
// flags), so that whole-string filters given as text are not compiled on
// every call. Thread-safe; a pattern handed out stays valid while its holder
// keeps it, even after the cache drops it.
#ifndef TESSARY_SEL_PATTERN_CACHE_H_
#define TESSARY_SEL_PATTERN_CACHE_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sel/vesk_pattern.h"

namespace tessary {

class PatternCache {
 public:
  // Texts longer than this are compiled each time, never kept.
  static constexpr size_t kMaxCachedText = 1024;

  explicit PatternCache(size_t capacity);
  PatternCache(const PatternCache&) = delete;
  PatternCache& operator=(const PatternCache&) = delete;

  // The compiled pattern of text with no flags (possibly in error); compiled
  // outside the lock on a miss. The least recently used entry makes room.
  std::shared_ptr<const VeskPattern> get(std::string_view text);

  size_t size() const;

 private:
  struct Entry {
    std::string text;
    std::shared_ptr<const VeskPattern> pattern;
  };
  std::shared_ptr<const VeskPattern> lookUp(std::string_view text);
  void insert(std::string_view text, std::shared_ptr<const VeskPattern> pattern);

  const size_t _capacity;
  mutable std::mutex _mutex;
  std::vector<Entry> _entries;  // most recently used first
};

// True when pattern (no flags) compiles and matches the whole of text (see
// VeskPattern::matches). Uses a process-wide cache; null arguments: false.
bool vesk_match(const char* pattern, const char* text);

}  // namespace tessary

#endif  // TESSARY_SEL_PATTERN_CACHE_H_
