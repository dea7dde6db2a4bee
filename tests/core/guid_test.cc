// GUID texts: shape, the counter marking, uniqueness across threads.
#include "core/guid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessary {
namespace {

// Copies the text and then releases the buffer with freeGuid, so each caller holds only a
// std::string and never touches the freed buffer.
std::string take(char* guid) {
  std::string text(guid);
  freeGuid(guid);
  return text;
}

// The hexadecimal form of a marked GUID.
std::string unmark(std::string text) {
  // Maps 'g' through 'v' back to the hex digit at the same index, so 'g' becomes '0' and 'u'
  // becomes 'e'. Hyphens and unmarked digits pass through unchanged.
  for (char& c : text)
    if (c >= 'g' && c <= 'v') c = "0123456789abcdef"[c - 'g'];
  return text;
}

TEST(GuidTest, ShapeIs36CharactersWithFourHyphens) {
  // The letters run up to 'v' because a marked digit is shifted 16 places, from '0'-'f' to
  // 'g'-'v'.
  static const std::regex shape("[0-9a-v]{8}-[0-9a-v]{4}-[0-9a-v]{4}-[0-9a-v]{4}-[0-9a-v]{12}");
  for (int i = 0; i < 100; ++i) {
    std::string g = take(makeGuid());
    ASSERT_EQ(g.size(), 36u);
    EXPECT_TRUE(std::regex_match(g, shape)) << g;
    // Index 14 holds the UUID version digit. It is read after unmarking because the counter may
    // have marked it.
    EXPECT_EQ(unmark(g)[14], '1') << "a version-1 UUID: " << g;
  }
}

// Bit i of the counter marks the i-th hex digit from the left, skipping hyphens. So 1 turns digit
// 0 from '0' into 'g', and 1<<8 turns digit 8, the 'e' after the first hyphen, into 'u'.
// 0xFFFFFFFF marks all 32 digits, and unmarking restores the original.
TEST(GuidTest, CounterMarksDigitsFromTheLeft) {
  const std::string uuid = "0123abcd-ef01-2345-6789-abcdef012345";
  std::string t = uuid;
  guid_detail::markWithCounter(t.data(), 0);
  EXPECT_EQ(t, uuid);
  t = uuid;
  guid_detail::markWithCounter(t.data(), 1);
  EXPECT_EQ(t, "g123abcd-ef01-2345-6789-abcdef012345");
  t = uuid;
  guid_detail::markWithCounter(t.data(), 1u << 8);  // digit 8 is the first after a hyphen
  EXPECT_EQ(t, "0123abcd-uf01-2345-6789-abcdef012345");
  t = uuid;
  guid_detail::markWithCounter(t.data(), 0xFFFFFFFFu);
  EXPECT_EQ(t, "ghijqrst-uvgh-ijkl-mnop-qrstuvghijkl");
  EXPECT_EQ(unmark(t), uuid);
}

TEST(GuidTest, TheFirstGuidsOfAProcessFollowTheCounter) {
  // In a fresh process, the counter starts at 0.
  // "threadsafe" runs the test in a newly started copy of the binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // EXPECT_EXIT runs the block in a child process, so the verdict travels back as the exit code.
  // The first GUID must be unmarked (counter 0), the second must have only digit 0 marked (counter
  // 1), and the third must have only digit 1 marked (counter 2).
  EXPECT_EXIT(
      {
        std::string first = take(makeGuid());
        std::string second = take(makeGuid());
        std::string third = take(makeGuid());
        bool ok = std::strspn(first.c_str(), "0123456789abcdef-") == 36 && second[0] >= 'g' &&
                  second[0] <= 'v' && std::strspn(second.c_str() + 1, "0123456789abcdef-") == 35 &&
                  third[0] <= 'f' && third[1] >= 'g' && third[1] <= 'v';
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(GuidTest, UniqueAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kEach = 2000;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread appends only to its own vector, made[t], so push_back needs no lock.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(take(makeGuid()));
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> all;
  std::set<std::string> hexForms;
  for (const auto& list : made) {
    for (const auto& g : list) {
      all.insert(g);
      hexForms.insert(unmark(g));
    }
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  // The UUIDs themselves are distinct too, not only their markings.
  EXPECT_EQ(hexForms.size(), static_cast<size_t>(kThreads * kEach));
}

// The buffer is first filled with 'z', so an untouched or unterminated result fails the regex. A
// nonzero return must be exactly -1, and the test then skips.
TEST(GuidTest, FirstMacHasSixBytes) {
  char mac[18];
  memset(mac, 'z', sizeof mac);
  int rc = getFirstMac(mac);
  if (rc != 0) {
    EXPECT_EQ(rc, -1);
    GTEST_SKIP() << "no interface with an IPv4 address here";
  }
  static const std::regex shape("([0-9a-f]{2}:){5}[0-9a-f]{2}");
  EXPECT_TRUE(std::regex_match(std::string(mac), shape)) << mac;
}

}  // namespace
}  // namespace tessary
