// The cache of answers: keys, ageing and use counts.
#include <gtest/gtest.h>

#include "security/cred_cache.h"

namespace tessary {
namespace {

// Clock handed to the cache; the tests move g_now to age entries.
int64_t g_now = 1000;
int64_t clock() { return g_now; }

// Builds an entry that answers both a name look-up and an id look-up.
std::unique_ptr<CredCacheEntry> user(const std::string& name, int64_t uid) {
  auto e = std::make_unique<CredCacheEntry>();
  e->name = name;
  e->id = uid;
  e->hasName = e->hasId = true;
  return e;
}

// A negative answer, keyed by name only, so that a repeated look-up of an absent name is answered
// from the cache.
std::unique_ptr<CredCacheEntry> missingByName(const std::string& name) {
  auto e = std::make_unique<CredCacheEntry>();
  e->name = name;
  e->hasName = true;
  e->noexist = true;
  return e;
}

class CredCacheTest : public ::testing::Test {
 protected:
  // g_now is global and the tests advance it, so it is reset before each test.
  void SetUp() override { g_now = 1000; }
  CredCache _cache{&clock};
};

TEST_F(CredCacheTest, EntriesAreFoundByTheKeysTheyAnswer) {
  // add hands back a held entry, so each add is paired with release.
  _cache.release(_cache.add(user("root", 0), 1));
  _cache.release(_cache.add(missingByName("ghost"), 1));
  CredCacheEntry* e = _cache.findById(kCredUser, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "root");
  _cache.release(e);
  e = _cache.findByName(kCredUser, "ghost");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->noexist);
  _cache.release(e);
  EXPECT_EQ(_cache.findByName(kCredGroup, "root"), nullptr) << "kinds are apart";
}

TEST_F(CredCacheTest, ANewerAnswerReplacesOnlyEntriesWithItsKeys) {
  _cache.release(_cache.add(user("alice", 1001), 1));
  _cache.release(_cache.add(user("bob", 1002), 1));
  CredCacheEntry* held = _cache.findByName(kCredUser, "alice");
  // The newer "alice" displaces the old entry under both of its keys: id 1001 no longer matches,
  // while bob's entry is untouched.
  _cache.release(_cache.add(user("alice", 1003), 1));  // renumbered
  EXPECT_EQ(_cache.findById(kCredUser, 1001), nullptr);
  CredCacheEntry* e = _cache.findById(kCredUser, 1002);
  ASSERT_NE(e, nullptr) << "another user's entry survives";
  _cache.release(e);
  // The displaced entry stays valid and counted while it is held. size drops from 3 to 2 only on
  // release.
  EXPECT_EQ(held->name, "alice") << "an entry in use stays readable";
  EXPECT_EQ(_cache.size(), 3u);
  _cache.release(held);
  EXPECT_EQ(_cache.size(), 2u);
}

TEST_F(CredCacheTest, EntriesExpireAfter300SecondsAndAreFreedWhenUnused) {
  _cache.release(_cache.add(user("alice", 1001), 1));
  CredCacheEntry* held = _cache.add(user("bob", 1002), 1);
  // 301 seconds is past the 300-second limit. The unheld entry is freed; the held one stays hidden
  // until it is released and flushed.
  g_now += 301;
  EXPECT_EQ(_cache.findByName(kCredUser, "alice"), nullptr);
  EXPECT_EQ(_cache.findByName(kCredUser, "bob"), nullptr);
  EXPECT_EQ(_cache.size(), 1u) << "the entry in use is kept";
  _cache.release(held);
  _cache.flush();
  EXPECT_EQ(_cache.size(), 0u);
}

TEST_F(CredCacheTest, FlushKeepsEntriesInUseUntilReleased) {
  // flush hides every entry at once, but an entry still held is freed only when it is released.
  CredCacheEntry* held = _cache.add(user("alice", 1001), 1);
  _cache.flush();
  EXPECT_EQ(_cache.findByName(kCredUser, "alice"), nullptr);
  EXPECT_EQ(_cache.size(), 1u);
  _cache.release(held);
  EXPECT_EQ(_cache.size(), 0u);
}

}  // namespace
}  // namespace tessary
