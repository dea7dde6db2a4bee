// The provider table: sharing by key, use counts, and the two-step idle
// sweep.
#include "dir/provider_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "core/error_codes.h"
#include "dir/directory_spi.h"
#include "null_provider.h"

namespace tessary {
namespace {

// A provider that answers nothing and counts its live instances.
class FakeProvider : public testing::NullProvider {
 public:
  // Counts the instances alive at any moment. The constructor and destructor keep it current, and
  // tests compare it with a value taken at their start to see whether the table really destroyed a
  // provider. It is atomic because the concurrency test builds providers on eight threads at once.
  static std::atomic<int> live;
  FakeProvider() { ++live; }
  ~FakeProvider() override { --live; }

  // The sweep skips a provider that reports false here. The flag below lets a test keep one
  // provider busy without taking a lock on it.
  bool isIdle() override { return idle; }

  // Starts true, so every fake can be swept unless a test clears the flag. It is atomic so it can
  // be read safely from any thread.
  std::atomic<bool> idle{true};
};
std::atomic<int> FakeProvider::live{0};

// Builds the factory that findOrAdd calls when it needs a new provider. When `made` is given, the
// factory stores the raw pointer of what it built, so the test can still reach the provider after
// the table has taken ownership of it.
ProviderTable::Factory fake(FakeProvider** made = nullptr) {
  return [made] {
    auto p = std::make_unique<FakeProvider>();
    if (made != nullptr) *made = p.get();
    return p;
  };
}

// The second argument of findOrAdd is the number of uses to add. Two calls on one key with 1 each
// give a single provider with a use count of 2. A different key gets its own provider.
TEST(ProviderTableTest, SessionsForOneKeyShareAProvider) {
  ProviderTable table;
  DirectorySPI* first = table.findOrAdd("Dacme", 1, fake());
  DirectorySPI* second = table.findOrAdd("Dacme", 1, fake());
  DirectorySPI* host = table.findOrAdd("Hserver:14000", 1, fake());
  EXPECT_EQ(first, second);
  EXPECT_NE(first, host);
  EXPECT_EQ(2, table.useCount(first));
  table.release(first);
  EXPECT_EQ(1, table.useCount(first));
  // The table holds one entry per distinct key, here "Dacme" and "Hserver:14000". Releasing a use
  // does not unlink the entry.
  EXPECT_EQ(2u, table.size());
  // A resolution finds it without counting as a session.
  EXPECT_EQ(first, table.find("Dacme", 0));
  // find with 0 returns the shared provider but leaves its use count at 1.
  EXPECT_EQ(1, table.useCount(first));
  EXPECT_EQ(nullptr, table.find("Dother", 0));
}

// A provider marked for deletion is skipped by a later findOrAdd, so a second provider is built
// under the same key. A temporary provider added directly stays in the table, but a key lookup
// never returns it.
TEST(ProviderTableTest, MarkedAndTemporaryProvidersAreNeverHandedOut) {
  ProviderTable table;
  DirectorySPI* marked = table.findOrAdd("Dacme", 0, fake());
  marked->setMarkedForDeletion(true);
  DirectorySPI* fresh = table.findOrAdd("Dacme", 1, fake());
  EXPECT_NE(marked, fresh);

  auto temp = std::make_unique<FakeProvider>();
  temp->setTemporary(true);
  DirectorySPI* tempRaw = temp.get();
  table.add(std::move(temp), "Htemp", 0);
  EXPECT_EQ(nullptr, table.find("Htemp", 0));
  EXPECT_TRUE(table.contains(tempRaw));
}

// Each sweep pass first marks idle, unused providers and deletes them on a later pass only if they
// are still eligible. Four providers are shielded here in four different ways: a session use
// count, a lock, isIdle returning false, and the predicate below.
TEST(ProviderTableTest, TheSweepMarksThenDeletesAndSkipsWhatIsInUse) {
  const int before = FakeProvider::live;
  ProviderTable table;
  FakeProvider *idle, *session, *held, *busy, *listened;
  table.findOrAdd("Hidle", 0, fake(&idle));
  table.findOrAdd("Hsession", 1, fake(&session));
  table.findOrAdd("Hheld", 0, fake(&held));
  table.findOrAdd("Hbusy", 0, fake(&busy));
  table.findOrAdd("Hlistened", 0, fake(&listened));
  held->addLock();
  busy->idle = false;
  // The sweep treats any provider for which this predicate returns true as in use. Here it returns
  // true only for `listened`.
  auto bound = [&](DirectorySPI* p) { return p == listened; };

  EXPECT_EQ(0, table.sweep(bound)) << "marking never deletes in the same pass";
  EXPECT_TRUE(idle->getMarkedForDeletion());
  for (FakeProvider* p : {session, held, busy, listened}) EXPECT_FALSE(p->getMarkedForDeletion());

  // The second pass deletes the one provider marked in the first pass. The return value is the
  // number of providers deleted.
  EXPECT_EQ(1, table.sweep(bound));
  EXPECT_FALSE(table.contains(idle));
  EXPECT_EQ(4u, table.size()) << "skipped entries stay linked";
  // One fewer instance is alive, so the sweep destroyed the provider rather than only unlinking
  // it.
  EXPECT_EQ(before + 4, FakeProvider::live);

  // Released, the held one goes in two sweeps too.
  held->removeLock();
  // Removing the lock does not carry over a mark from the earlier passes. The held provider needs
  // a fresh marking pass before a deleting one.
  EXPECT_EQ(0, table.sweep(bound));
  EXPECT_EQ(1, table.sweep(bound));
  EXPECT_FALSE(table.contains(held));
}

// The second pass checks the predicate again. A provider marked in the first pass that is now
// bound is unmarked and kept, not deleted.
TEST(ProviderTableTest, AMarkedProviderThatGainsAListenerIsKept) {
  ProviderTable table;
  FakeProvider* p;
  table.findOrAdd("Hx", 0, fake(&p));
  bool listening = false;
  auto bound = [&](DirectorySPI*) { return listening; };
  table.sweep(bound);
  ASSERT_TRUE(p->getMarkedForDeletion());
  // Flipped only after the first pass has marked the provider, so the second pass sees a marked
  // provider that has become bound.
  listening = true;
  EXPECT_EQ(0, table.sweep(bound));
  EXPECT_TRUE(table.contains(p));
  EXPECT_FALSE(p->getMarkedForDeletion());
}

// Eight threads race to add the same key. All of them must get one provider with a use count of 8.
// Every extra instance built by a losing factory must already be gone, and the table's destructor
// must delete the winner when the inner block ends.
TEST(ProviderTableTest, ConcurrentStartsForOneKeyEndWithOneProvider) {
  const int before = FakeProvider::live;
  {
    ProviderTable table;
    std::vector<std::thread> threads;
    std::vector<DirectorySPI*> got(8);
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([&, i] { got[i] = table.findOrAdd("Dacme", 1, fake()); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(1u, std::set<DirectorySPI*>(got.begin(), got.end()).size());
    EXPECT_EQ(8, table.useCount(got[0]));
    EXPECT_EQ(before + 1, FakeProvider::live) << "the losers were deleted";
  }
  EXPECT_EQ(before, FakeProvider::live) << "the table deletes what it holds";
}

// The oldest provider is found only when the predicate picks it out. An always-true predicate
// returns the provider added last.
TEST(ProviderTableTest, FindIfWalksNewestFirst) {
  ProviderTable table;
  FakeProvider *older, *newer;
  table.findOrAdd("Ha", 0, fake(&older));
  table.findOrAdd("Hb", 0, fake(&newer));
  EXPECT_EQ(newer, table.findIf([](DirectorySPI*) { return true; }));
  EXPECT_EQ(older, table.findIf([&](DirectorySPI* p) { return p == older; }));
  EXPECT_EQ(nullptr, table.findIf([](DirectorySPI*) { return false; }));
}

// Shows the base DirectorySPI behaviour through a provider that overrides nothing relevant. Each
// instance gets its own domain GUID starting with 'G'. Reading and writing give
// kErrNotImplemented, and listing returns 0.
TEST(DirectorySpiTest, DefaultsAndDomainGuid) {
  FakeProvider a, b;
  EXPECT_EQ('G', a.getDomainGuid()[0]);
  EXPECT_GT(a.getDomainGuid().size(), 1u);
  EXPECT_NE(a.getDomainGuid(), b.getDomainGuid());
  EXPECT_EQ("generic SPI", a.toString());
  EXPECT_FALSE(a.isNetworkSPI());
  EXPECT_EQ(nullptr, a.network());
  EXPECT_EQ(kErrNotImplemented, a.openForRead(nullptr, nullptr, "r", nullptr));
  EXPECT_EQ(kErrNotImplemented, a.openForWrite(nullptr, nullptr, nullptr));
  EXPECT_EQ(0, a.list(nullptr, nullptr, nullptr));
}

// Appends its own id to a shared vector on each disconnect, so a test can read the order in which
// listeners were called.
struct RecordingDisconnect : DisconnectListener {
  std::vector<int>* order;
  int id;
  void onDisconnect(Connection*) override { order->push_back(id); }
};

// The listener list is static and shared by every test. The two stack listeners are removed before
// the test ends so the list holds no pointers to objects that have gone out of scope.
TEST(DirectorySpiTest, DisconnectListenersHearNewestFirst) {
  std::vector<int> order;
  RecordingDisconnect first, second;
  first.order = second.order = &order;
  first.id = 1;
  second.id = 2;
  DirectorySPI::addDisconnectListener(&first);
  DirectorySPI::addDisconnectListener(&second);
  DirectorySPI::fireDisconnectEvent(nullptr);
  // Removed before the order is checked, so even a failing expectation below leaves the static
  // list clean.
  DirectorySPI::removeDisconnectListenerForTest(&first);
  DirectorySPI::removeDisconnectListenerForTest(&second);
  EXPECT_EQ((std::vector<int>{2, 1}), order);
}

}  // namespace
}  // namespace tessary
