#include "dir/resolve_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/error_codes.h"
#include "dir/dir_clock.h"
#include "values/any.h"

namespace tessary {
namespace {

std::atomic<int64_t> gNowMs{0};
int64_t testNow() { return gNowMs.load(); }

DirectoryObject object(const char* domain, int id) { return DirectoryObject(domain, new Any(id)); }

// A fresh cache on a clock the test moves.
class ResolveCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNowMs = 0;
    DirClock::setForTest(&testNow);
  }
  void TearDown() override { DirClock::setForTest(nullptr); }

  static void at(int64_t seconds) { gNowMs = seconds * 1000; }

  bool finds(const DirectoryObject& parent, const DirNameEntry& e,
             const DirectoryObject& resolved) {
    std::unique_ptr<DirectoryObject> hit = cache.lookup(parent, e);
    return hit != nullptr && *hit == resolved;
  }
  bool misses(const DirectoryObject& parent, const DirNameEntry& e) {
    return cache.lookup(parent, e) == nullptr;
  }

  ResolveCache cache;
  DirNameEntry entry{"cn", "name", "a"};
};

TEST_F(ResolveCacheTest, HitIsACopyOfWhatWasInserted) {
  DirectoryObject parent = object("Dx", 1);
  DirectoryObject resolved("Hhost:1", new Any("obj"));
  cache.insert(parent, entry, resolved);
  std::unique_ptr<DirectoryObject> hit = cache.lookup(parent, entry);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(*hit == resolved);
  // The caller owns its copy: changing it leaves the cache alone.
  hit->setDomainId("Hchanged:1");
  hit->setId(nullptr);
  EXPECT_TRUE(finds(parent, entry, resolved));
}

TEST_F(ResolveCacheTest, OnlyTheSameParentAndEntryHit) {
  DirectoryObject parent = object("Dx", 1);
  cache.insert(parent, entry, object("Dx", 2));
  struct Case {
    const char* name;
    DirectoryObject parent;
    DirNameEntry entry;
  } cases[] = {
      {"other domain", object("Dy", 1), DirNameEntry("cn", "name", "a")},
      {"other id", object("Dx", 3), DirNameEntry("cn", "name", "a")},
      {"domain root", DirectoryObject("Dx", nullptr), DirNameEntry("cn", "name", "a")},
      {"other class", object("Dx", 1), DirNameEntry("ou", "name", "a")},
      {"other value", object("Dx", 1), DirNameEntry("cn", "name", "b")},
      {"other attribute", object("Dx", 1), DirNameEntry("cn", "alias", "a")},
  };
  for (const Case& c : cases) EXPECT_TRUE(misses(c.parent, c.entry)) << c.name;
  EXPECT_TRUE(finds(parent, entry, object("Dx", 2)));
}

// Parents whose hashes are equal (an id hashing to 0 zeroes the domain's
// part; an int32, int64 and double 5 all hash to 5) share a bucket and a
// hash: only equality tells them apart.
TEST_F(ResolveCacheTest, CollidingKeysAreAllFound) {
  std::vector<std::unique_ptr<DirectoryObject>> parents;
  parents.push_back(std::make_unique<DirectoryObject>("D1", new Any(0)));
  parents.push_back(std::make_unique<DirectoryObject>("D2", new Any(0)));
  parents.push_back(std::make_unique<DirectoryObject>("", new Any(0)));
  parents.push_back(std::make_unique<DirectoryObject>("Dx", new Any(5)));
  parents.push_back(std::make_unique<DirectoryObject>("Dx", new Any(5LL)));
  parents.push_back(std::make_unique<DirectoryObject>("Dx", new Any(5.0)));
  for (size_t i = 0; i < parents.size(); ++i)
    cache.insert(*parents[i], entry, object("Dr", static_cast<int>(i)));
  for (size_t i = 0; i < parents.size(); ++i)
    EXPECT_TRUE(finds(*parents[i], entry, object("Dr", static_cast<int>(i)))) << i;
}

TEST_F(ResolveCacheTest, ManyMoreEntriesThanBucketsAreFound) {
  for (int i = 0; i < 3 * ResolveCache::kBuckets; ++i)
    cache.insert(object("Dx", i), entry, object("Dr", i));
  for (int i = 0; i < 3 * ResolveCache::kBuckets; ++i)
    EXPECT_TRUE(finds(object("Dx", i), entry, object("Dr", i))) << i;
}

TEST_F(ResolveCacheTest, IdleLimitIsInclusiveAndAHitRefreshes) {
  DirectoryObject parent = object("Dx", 1);
  cache.insert(parent, entry, object("Dr", 1));
  at(100);
  EXPECT_TRUE(finds(parent, entry, object("Dr", 1)));
  at(220);  // idle 120 s since the hit, 220 s since the insert
  EXPECT_TRUE(finds(parent, entry, object("Dr", 1)));
  at(341);  // idle 121 s
  EXPECT_TRUE(misses(parent, entry));
}

TEST_F(ResolveCacheTest, LookupDropsIdleEntriesItPasses) {
  // Same hash, same bucket: a lookup for any of them walks past the others.
  DirectoryObject stale("D1", new Any(0));
  DirectoryObject used("D2", new Any(0));
  DirectoryObject absent("D3", new Any(0));
  cache.insert(stale, entry, object("Dr", 1));
  cache.insert(used, entry, object("Dr", 2));
  at(60);
  EXPECT_TRUE(finds(used, entry, object("Dr", 2)));
  at(121);
  EXPECT_TRUE(misses(absent, entry));
  EXPECT_TRUE(finds(used, entry, object("Dr", 2)));
  // Back in time the stale entry would be fresh again, had it been kept.
  at(0);
  EXPECT_TRUE(misses(stale, entry));
}

TEST_F(ResolveCacheTest, NoServiceProviderPurgesThatDomainOnly) {
  struct Key {
    DirectoryObject parent;
    bool purged;
  } keys[] = {
      {object("Dbad", 1), true},
      {object("Dbad", 2), true},
      {DirectoryObject("Dbad", nullptr), true},
      {object("Dgood", 1), false},
      {object("Dbadder", 1), false},
      {object("", 1), false},
      {DirectoryObject(nullptr, new Any(1)), false},
  };
  for (const Key& k : keys) cache.insert(k.parent, entry, object("Dr", 1));
  // Only the domain of the object the error came from counts, not its id.
  cache.notifyError(object("Dbad", 99), kErrNoServiceProvider);
  for (const Key& k : keys) {
    EXPECT_EQ(misses(k.parent, entry), k.purged)
        << (k.parent.domainId() != nullptr ? k.parent.domainId() : "<none>");
  }
}

TEST_F(ResolveCacheTest, NoServiceProviderForNoDomainPurgesOnlyNoDomain) {
  DirectoryObject none(nullptr, new Any(1));
  DirectoryObject empty("", new Any(1));
  cache.insert(none, entry, object("Dr", 1));
  cache.insert(empty, entry, object("Dr", 2));
  cache.notifyError(DirectoryObject(), kErrNoServiceProvider);
  EXPECT_TRUE(misses(none, entry));
  EXPECT_TRUE(finds(empty, entry, object("Dr", 2)));
}

TEST_F(ResolveCacheTest, OtherErrorsPurgeNothing) {
  DirectoryObject parent = object("Dbad", 1);
  cache.insert(parent, entry, object("Dr", 1));
  for (int code : {0, 1, 8, 10, kErrNoSuchAsset, -kErrNoServiceProvider}) {
    cache.notifyError(parent, code);
    EXPECT_TRUE(finds(parent, entry, object("Dr", 1))) << code;
  }
}

TEST_F(ResolveCacheTest, ClearEmptiesEveryBucket) {
  for (int i = 0; i < 250; ++i) cache.insert(object("Dx", i), entry, object("Dr", i));
  cache.clear();
  for (int i = 0; i < 250; ++i) EXPECT_TRUE(misses(object("Dx", i), entry)) << i;
}

TEST(ResolveCacheShared, IsOneInstance) { EXPECT_EQ(&ResolveCache::shared(), &ResolveCache::shared()); }

// Threads insert, look up, purge and expire in the same buckets at once; a
// hit must always be what was inserted for its key. Run under
// ThreadSanitizer to see the locking.
TEST_F(ResolveCacheTest, ConcurrentUseStaysConsistent) {
  constexpr int kThreads = 4;
  constexpr int kKeys = 150;
  constexpr int kRounds = 4;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::string domain = "D" + std::to_string(t);
      DirNameEntry name("cn", "name", "shared");
      for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kKeys; ++i)
          cache.insert(object(domain.c_str(), i), name, object("Dr", t * kKeys + i));
        for (int other = 0; other < kThreads; ++other) {
          std::string otherDomain = "D" + std::to_string(other);
          for (int i = 0; i < kKeys; ++i) {
            auto hit = cache.lookup(object(otherDomain.c_str(), i), name);
            if (hit != nullptr && *hit != object("Dr", other * kKeys + i)) ++wrong;
          }
        }
        if (t == 0) {
          cache.notifyError(object("D1", 0), kErrNoServiceProvider);
          gNowMs += 200 * 1000;  // expires everything not touched since
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tessary
