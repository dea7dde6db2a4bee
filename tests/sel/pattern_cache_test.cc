// PatternCache and vesk_match: compiled once per text, shared across threads,
// least recently used dropped first.
#include "sel/pattern_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tessary {
namespace {

// With capacity 2, the same text returns the same pointer. Getting "a+" again makes it the most
// recent, so adding "c+" evicts "b+", and a later "b+" compiles a new object that differs from b.
TEST(PatternCacheTest, KeepsRecentTextsAndDropsTheOldest) {
  PatternCache cache(2);
  auto a = cache.get("a+");
  EXPECT_EQ(cache.get("a+"), a);
  auto b = cache.get("b+");
  EXPECT_EQ(cache.get("a+"), a);  // a is now the most recent
  cache.get("c+");                // drops b
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.get("a+"), a);
  EXPECT_NE(cache.get("b+"), b);
  // A dropped pattern stays usable by whoever holds it.
  EXPECT_TRUE(b->matches("bb"));
}

// A text one character longer than kMaxCachedText is still compiled and matches, but it is not
// stored, so size stays 0. A pattern that fails to compile, "(", is kept as an error object, and
// the same one is returned on the next get.
TEST(PatternCacheTest, LongTextsAndBadPatterns) {
  PatternCache cache(4);
  std::string longText(PatternCache::kMaxCachedText + 1, 'a');
  EXPECT_TRUE(cache.get(longText)->matches(longText));
  EXPECT_EQ(cache.size(), 0u);
  auto bad = cache.get("(");
  EXPECT_TRUE(bad->isError());
  EXPECT_EQ(cache.get("("), bad);
}

// Null pattern, null text and uncompilable patterns all give false rather than an error. Matching
// covers the whole text and is case sensitive.
TEST(PatternCacheTest, VeskMatchIsAWholeStringMatchWithoutFlags) {
  struct { const char* pattern; const char* text; bool match; } cases[] = {
      {"host-[0-9]+", "host-12", true},
      {"host-[0-9]+", "host-12x", false},
      {"HOST-.*", "host-1", false},
      {"a|ab", "ab", false},
      {"(", "(", false},
      {nullptr, "a", false},
      {"a", nullptr, false},
  };
  for (int round = 0; round < 2; ++round) {  // compiled, then cached
    for (const auto& c : cases) {
      EXPECT_EQ(vesk_match(c.pattern, c.text), c.match)
          << (c.pattern ? c.pattern : "(none)") << " on " << (c.text ? c.text : "(none)");
    }
  }
}

// Four threads each ask 500 times for one of five texts while the capacity is 3, so entries are
// evicted while other threads still hold them. Every pattern "7{n}" must match exactly n sevens
// and reject n + 1.
TEST(PatternCacheTest, ThreadsShareTheCache) {
  PatternCache cache(3);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, &wrong, t] {
      for (int i = 0; i < 500; ++i) {
        // The length cycles through 1 to 5, shifted by the thread number, so the threads ask for
        // different texts at the same moment.
        std::string digits(static_cast<size_t>(1 + (i + t) % 5), '7');
        auto pattern = cache.get("7{" + std::to_string(digits.size()) + "}");
        if (!pattern->matches(digits) || pattern->matches(digits + "7")) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(cache.size(), 3u);
}

}  // namespace
}  // namespace tessary
