/*
 * Tests AssetCache against a clock the test controls: SetUp points DirClock at testNowMs, tests
 * move g_nowMs forward or back to age entries, and TearDown clears the override. Entries are added
 * and looked up per principal, assets by id and endpoints by name. The cases pin down copies on
 * lookup, the thirty-second life and its exact boundary, removal of stale entries during lookups,
 * newest-first order among duplicates, isolation between principals, and forceRemove by name.
 */
#include "dir/asset_cache.h"

#include <gtest/gtest.h>

#include "dir/dir_clock.h"

namespace tessary::testing {
namespace {

// The shared clock value that testNowMs returns; each test sets it to age or un-age entries.
int64_t g_nowMs = 0;
int64_t testNowMs() { return g_nowMs; }

class AssetCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from the same fixed time, so ages are plain offsets from it.
    g_nowMs = 1000000;
    DirClock::setForTest(&testNowMs);
  }
  // Clears the override installed in SetUp, so later suites do not read g_nowMs.
  void TearDown() override { DirClock::setForTest(nullptr); }

  // Builds an asset with an id, a name, an optional description and a key made from the name, so
  // assets of different names carry different keys.
  static Asset asset(const char* id, const char* name, const char* description = nullptr) {
    Asset a;
    a.setText(Asset::kId, id);
    a.setText(Asset::kName, name);
    if (description != nullptr) a.setText(Asset::kDescription, description);
    a.setText(Asset::kKey, "agent key of " + std::string(name));
    return a;
  }
  static Endpoint endpoint(const char* name, const char* asset) {
    Endpoint e;
    e.setName(name);
    e.setAsset(asset);
    return e;
  }

  AssetCache cache;
};

TEST_F(AssetCacheTest, FreshEntryIsFoundAsACopy) {
  Asset a = asset("id-1", "web01");
  cache.add("alice", a);
  cache.add("alice", endpoint("web01-ssh", "id-1"));
  // 29000 ms is under the thirty-second life, so the entry is still fresh.
  g_nowMs += 29000;
  auto found = cache.lookupAsset("alice", "id-1");
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(*found == a);
  // Changing the returned asset must not reach the cache: the next lookup still shows the original
  // key.
  found->setText(Asset::kKey, "changed");
  EXPECT_EQ(cache.lookupAsset("alice", "id-1")->key(), a.key());

  auto ep = cache.lookupEndpoint("alice", "web01-ssh");
  ASSERT_NE(ep, nullptr);
  EXPECT_EQ(ep->asset(), std::optional<std::string>("id-1"));
}

// Assets are found by id, endpoints by name, each only among its own kind.
TEST_F(AssetCacheTest, KeysAndKinds) {
  cache.add("alice", asset("id-1", "web01"));
  cache.add("alice", endpoint("ep", "id-1"));
  cache.add("alice", asset("ep-as-id", "other"));
  EXPECT_EQ(cache.lookupAsset("alice", "web01"), nullptr);  // a name, not an id
  EXPECT_EQ(cache.lookupAsset("alice", "ep"), nullptr);
  EXPECT_EQ(cache.lookupEndpoint("alice", "ep-as-id"), nullptr);
  EXPECT_EQ(cache.lookupEndpoint("alice", "other"), nullptr);
  // A null key finds nothing for either kind.
  EXPECT_EQ(cache.lookupAsset("alice", nullptr), nullptr);
  EXPECT_EQ(cache.lookupEndpoint("alice", nullptr), nullptr);
  EXPECT_NE(cache.lookupAsset("alice", "id-1"), nullptr);

  cache.add("alice", Asset());  // no id: never found
  EXPECT_EQ(cache.lookupAsset("alice", ""), nullptr);
}

TEST_F(AssetCacheTest, EntriesLiveThirtySeconds) {
  struct Case {
    int64_t ageMs;
    bool found;
  };
  // At exactly 30000 ms the entry is still found and at 30001 ms it is gone, so the age limit is
  // inclusive.
  const Case cases[] = {{0, true}, {30000, true}, {30001, false}, {31000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ageMs);
    cache.clear();
    const int64_t added = g_nowMs;
    cache.add("alice", asset("id-1", "web01"));
    cache.add("alice", endpoint("ep", "id-1"));
    g_nowMs = added + c.ageMs;
    EXPECT_EQ(cache.lookupAsset("alice", "id-1") != nullptr, c.found);
    EXPECT_EQ(cache.lookupEndpoint("alice", "ep") != nullptr, c.found);
    // A stale entry is gone, not just hidden: it stays gone if the clock is
    // read as earlier again.
    g_nowMs = added;
    EXPECT_EQ(cache.lookupAsset("alice", "id-1") != nullptr, c.found);
  }
}

// A lookup drops the stale entries it passes, of any kind and principal.
TEST_F(AssetCacheTest, StaleEntriesOfOthersAreDroppedOnTheWay) {
  const int64_t added = g_nowMs;
  cache.add("bob", asset("id-2", "db01"));
  // Bob's entry is now 31000 ms old and stale; alice's entry is fresh.
  g_nowMs += 31000;
  cache.add("alice", asset("id-1", "web01"));
  // This miss for alice passes bob's stale entry and drops it.
  EXPECT_EQ(cache.lookupAsset("alice", "id-9"), nullptr);
  g_nowMs = added;
  // At bob's add time his entry would be fresh again, so this miss proves the earlier lookup
  // removed it.
  EXPECT_EQ(cache.lookupAsset("bob", "id-2"), nullptr);
}

TEST_F(AssetCacheTest, NewestDuplicateIsFoundFirst) {
  cache.add("alice", asset("id-1", "web01", "old"));
  g_nowMs += 1000;
  cache.add("alice", asset("id-1", "web01", "new"));
  // Both entries share id "id-1"; the one added 1000 ms later is returned.
  auto found = cache.lookupAsset("alice", "id-1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->text(Asset::kDescription), std::optional<std::string>("new"));
}

// One principal's fetched record, agent key and all, is never handed to
// another's resolution.
TEST_F(AssetCacheTest, AnotherPrincipalsEntryIsNotReturned) {
  cache.add("alice", asset("id-1", "web01"));
  cache.add("alice", endpoint("ep", "id-1"));
  // The principal must match exactly: an empty name or "alice " with a trailing space finds
  // nothing.
  for (const char* other : {"bob", "", "alice "}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(cache.lookupAsset(other, "id-1"), nullptr);
    EXPECT_EQ(cache.lookupEndpoint(other, "ep"), nullptr);
  }
  cache.add("bob", asset("id-1", "web01", "bob's"));
  // Bob's entry with the same id does not replace alice's, which still has no description.
  EXPECT_EQ(cache.lookupAsset("alice", "id-1")->text(Asset::kDescription), std::nullopt);
  EXPECT_EQ(cache.lookupAsset("bob", "id-1")->text(Asset::kDescription),
            std::optional<std::string>("bob's"));
}

TEST_F(AssetCacheTest, ForceRemoveDropsTheNewestAssetOfThatNameForAnyone) {
  cache.add("alice", asset("id-1", "web01", "alice's"));
  cache.add("bob", asset("id-1", "web01", "bob's"));
  cache.add("bob", endpoint("web01", "id-1"));  // an endpoint of the name stays

  // Only the most recently added asset named "web01" goes, here bob's, whatever its principal.
  cache.forceRemove("web01");
  EXPECT_EQ(cache.lookupAsset("bob", "id-1"), nullptr);
  EXPECT_NE(cache.lookupAsset("alice", "id-1"), nullptr);
  EXPECT_NE(cache.lookupEndpoint("bob", "web01"), nullptr);

  // The second call removes the next newest, alice's.
  cache.forceRemove("web01");
  EXPECT_EQ(cache.lookupAsset("alice", "id-1"), nullptr);
  cache.forceRemove("web01");  // nothing left: no harm
  // A null name removes nothing; bob's endpoint of that name is still found below.
  cache.forceRemove(nullptr);
  EXPECT_NE(cache.lookupEndpoint("bob", "web01"), nullptr);
}

}  // namespace
}  // namespace tessary::testing
