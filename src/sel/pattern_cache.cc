/*
 * Keeps compiled VeskPatterns in a vector ordered most recently used first, all behind one mutex,
 * and backs vesk_match with a single process-wide cache of 64 entries. get looks the text up under
 * the lock, compiles on a miss without holding it, then inserts. Two threads may therefore compile
 * the same text at once; insert keeps only the newer entry.
 */
#include "sel/pattern_cache.h"

#include <algorithm>
#include <utility>

namespace tessary {

PatternCache::PatternCache(size_t capacity) : _capacity(capacity) { _entries.reserve(capacity); }

std::shared_ptr<const VeskPattern> PatternCache::get(std::string_view text) {
  if (auto pattern = lookUp(text)) return pattern;
  auto pattern = std::make_shared<const VeskPattern>(text, 0);
  if (text.size() <= kMaxCachedText) insert(text, pattern);
  return pattern;
}

size_t PatternCache::size() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _entries.size();
}

std::shared_ptr<const VeskPattern> PatternCache::lookUp(std::string_view text) {
  std::lock_guard<std::mutex> lock(_mutex);
  auto hit = std::find_if(_entries.begin(), _entries.end(),
                          [text](const Entry& e) { return e.text == text; });
  if (hit == _entries.end()) return nullptr;
  // Moves the hit to the front in one rotation, and the entries that were ahead of it each shift
  // back by one.
  std::rotate(_entries.begin(), hit, hit + 1);
  return _entries.front().pattern;
}

void PatternCache::insert(std::string_view text, std::shared_ptr<const VeskPattern> pattern) {
  if (_capacity == 0) return;
  std::lock_guard<std::mutex> lock(_mutex);
  // Another thread may have compiled the same text meanwhile; keep one entry.
  auto same = std::find_if(_entries.begin(), _entries.end(),
                           [text](const Entry& e) { return e.text == text; });
  if (same != _entries.end()) _entries.erase(same);
  // When full, the last (least recently used) entry goes. With capacity 2 holding [b, a],
  // inserting c gives [c, b].
  if (_entries.size() == _capacity) _entries.pop_back();
  _entries.insert(_entries.begin(), Entry{std::string(text), std::move(pattern)});
}

bool vesk_match(const char* pattern, const char* text) {
  if (pattern == nullptr || text == nullptr) return false;
  // Filters name few distinct patterns; 64 covers them without growing.
  static PatternCache cache(64);
  std::shared_ptr<const VeskPattern> compiled = cache.get(pattern);
  // A pattern that failed to compile matches nothing.
  return !compiled->isError() && compiled->matches(text);
}

}  // namespace tessary
