// Sessions: sharing a root provider by key, use counts, locking to the root
// provider, the end of a session and of its provider, the acting principal.
#include "dir/directory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/error_codes.h"
#include "dir/directory_listener.h"
#include "dir/directory_spi.h"
#include "dir/listener_registry.h"
#include "dir/network_provider.h"
#include "dir/provider_table.h"
#include "null_provider.h"
#include "values/dir_name.h"
#include "principal/principal.h"

namespace tessary {
namespace {

// A network provider as the client would be: it locks the session it was
// made for when asked to, and lets go of it when deleted.
class FakeNetworkProvider : public testing::NullProvider {
 public:
  // Counts the fakes that are alive. The constructor raises it and the destructor lowers it, so a
  // test that reads it before and after can tell whether every provider the factory made was
  // destroyed.
  static std::atomic<int> live;
  // Read only in the constructor, so a test must set it before starting the session whose provider
  // should lock it. SetUp clears it before each test.
  static std::atomic<bool> lockSessions;

  explicit FakeNetworkProvider(Directory* session) {
    ++live;
    // The session is kept only when lockToSPI accepts the lock. For a provider that is not the
    // session's root, _locked stays null, and the destructor then has nothing to release.
    if (lockSessions && session != nullptr && session->lockToSPI(this)) _locked = session;
  }
  ~FakeNetworkProvider() override {
    // Releasing here is what lets a table sweep that deletes this provider also free a session
    // that was disposed while still locked.
    if (_locked != nullptr) Directory::testDispose(_locked);
    --live;
  }
  bool isIdle() override { return true; }
  bool isNetworkSPI() override { return true; }

  // Lets go of the session as the client does when its link ends.
  void letGo() {
    // The pointer is taken and _locked is cleared before the release. Otherwise the destructor
    // would release the same session a second time.
    Directory* d = _locked;
    _locked = nullptr;
    Directory::testDispose(d);
  }

 private:
  Directory* _locked = nullptr;
};
std::atomic<int> FakeNetworkProvider::live{0};
std::atomic<bool> FakeNetworkProvider::lockSessions{false};

struct QuietListener : DirectoryListener {
  void onObjectAdded(const DirNameEntry*, const Attributes*, const Acl*) override {}
  void onObjectDeleted(const DirNameEntry*, const Attributes*) override {}
  void onObjectModified(const DirNameEntry*, const Attributes*, const Acl*) override {}
  void onLostConnection() override {}
  void onConnected() override {}
};

// Installed as the network provider factory in SetUp, so each client session's root provider is
// one of these fakes, built for the session named in spec.
std::unique_ptr<DirectorySPI> makeFake(const NetworkProviderSpec& spec) {
  return std::make_unique<FakeNetworkProvider>(spec.session);
}

class DirectorySessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setNetworkProviderFactory(&makeFake);
    FakeNetworkProvider::lockSessions = false;
    // The live session count at the start of each test. TearDown requires the same count at the
    // end, so every session a test starts must be gone by then.
    _sessions = Directory::liveSessions();
  }
  void TearDown() override {
    // Two sweeps retire whatever these tests left idle.
    ProviderTable::shared().sweep(nullptr);
    ProviderTable::shared().sweep(nullptr);
    // Clears the factory, so later code has no network provider unless it installs one.
    setNetworkProviderFactory(nullptr);
    EXPECT_EQ(_sessions, Directory::liveSessions()) << "a session leaked";
  }

  static Directory* start(const char* domain, const char* host = "server", const char* port = "14000") {
    int err = 0;
    // Both callback arguments are null. Checking err here turns any failed start into a test
    // failure at the point of the start call.
    Directory* d = Directory::startClientDirectoryService(domain, host, port, nullptr, nullptr, &err);
    EXPECT_EQ(0, err);
    return d;
  }

 private:
  int _sessions = 0;
};

TEST_F(DirectorySessionTest, SessionsOfOneDomainShareTheirRootProvider) {
  Directory* a = start("acme");
  Directory* b = start("acme");
  // A null domain makes the session key from host and port. byHost therefore gets a provider of
  // its own, even though the host is the same.
  Directory* byHost = start(nullptr, "server", "14001");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(byHost, nullptr);
  EXPECT_EQ(a->rootProvider(), b->rootProvider());
  EXPECT_NE(a->rootProvider(), byHost->rootProvider());
  // The key carries a prefix: D before a domain, as in "Dacme", and H before host:port, as in
  // "Hserver:14001".
  EXPECT_EQ("Dacme", a->domainKey());
  EXPECT_EQ("Hserver:14001", byHost->domainKey());
  DirectorySPI* shared = a->rootProvider();
  // The use count is the number of sessions on the shared provider. It is 2 for a and b, 1 after a
  // is disposed and 0 after b is disposed. Disposing byHost does not change it.
  EXPECT_EQ(2, ProviderTable::shared().useCount(shared));
  Directory::dispose(a);
  EXPECT_EQ(1, ProviderTable::shared().useCount(shared));
  Directory::dispose(b);
  Directory::dispose(byHost);
  EXPECT_EQ(0, ProviderTable::shared().useCount(shared));
}

TEST_F(DirectorySessionTest, LogoutFreesTheSessionAndTwoSweepsItsProvider) {
  const int providers = FakeNetworkProvider::live;
  Directory* d = start("logout");
  DirectorySPI* spi = d->rootProvider();
  Directory::dispose(d);
  // The first sweep after the last session ends deletes nothing; it only marks the provider. The
  // second sweep returns 1 for the one provider it deletes, and the unchanged live count shows
  // that the fake's destructor ran.
  EXPECT_EQ(0, ProviderTable::shared().sweep(nullptr));
  EXPECT_TRUE(spi->getMarkedForDeletion());
  EXPECT_EQ(1, ProviderTable::shared().sweep(nullptr));
  EXPECT_EQ(providers, FakeNetworkProvider::live);
}

TEST_F(DirectorySessionTest, ALockedSessionLivesUntilItsProviderLetsGo) {
  FakeNetworkProvider::lockSessions = true;
  const int live = Directory::liveSessions();
  Directory* d = start("locked");
  // The cast holds because makeFake built this root provider.
  auto* spi = static_cast<FakeNetworkProvider*>(d->rootProvider());
  EXPECT_EQ(spi, d->lockedSPI());
  Directory::dispose(d);
  // dispose alone does not free a locked session. The live count stays one higher until letGo
  // releases the session.
  EXPECT_EQ(live + 1, Directory::liveSessions()) << "disposal waits for the provider";
  spi->letGo();
  EXPECT_EQ(live, Directory::liveSessions());
}

TEST_F(DirectorySessionTest, ASweptProviderReleasesTheSessionLockedToIt) {
  FakeNetworkProvider::lockSessions = true;
  const int live = Directory::liveSessions();
  Directory* d = start("swept");
  Directory::dispose(d);
  // The second sweep deletes the provider, and its destructor releases the locked session. The
  // count comes back without any letGo.
  ProviderTable::shared().sweep(nullptr);
  ProviderTable::shared().sweep(nullptr);
  EXPECT_EQ(live, Directory::liveSessions());
}

TEST_F(DirectorySessionTest, OnlyTheRootProviderLocksTheSession) {
  Directory* d = start("root");
  // lockSessions is false here, so this fake's constructor locks nothing and the lock attempts
  // below are the only ones.
  FakeNetworkProvider other(d);  // made later: not the session's root
  EXPECT_FALSE(d->lockToSPI(&other));
  EXPECT_TRUE(d->lockToSPI(d->rootProvider()));
  // The root was accepted once already, so a second lock fails even for the root provider.
  EXPECT_FALSE(d->lockToSPI(d->rootProvider())) << "locked once";
  Directory::dispose(d);
  // A session locked by hand outlives dispose. testDispose does the release that a provider's
  // destructor or letGo would otherwise do.
  Directory::testDispose(d);
}

TEST_F(DirectorySessionTest, WithoutANetworkProviderNoClientSessionStarts) {
  // With no factory installed, the start call returns null and reports kErrNoServiceProvider
  // instead of creating a session.
  setNetworkProviderFactory(nullptr);
  int err = 0;
  EXPECT_EQ(nullptr, Directory::startClientDirectoryService("none", "h", "1", nullptr, nullptr, &err));
  EXPECT_EQ(kErrNoServiceProvider, err);
}

TEST_F(DirectorySessionTest, ASubstituteActsOnItsOwnThreadOnly) {
  // A fake built with a null session locks nothing, so dispose alone ends the server session
  // started on it.
  FakeNetworkProvider root(nullptr);
  int err = 0;
  Directory* d = Directory::startServerDirectoryService(&root, nullptr, nullptr, "guid-1", &err);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ("Dguid-1", d->domainKey());
  std::shared_ptr<const Principal> login = d->findPrincipal();
  ASSERT_NE(login, nullptr);
  Principal other("alice", "acme", "sig", 7);
  // The substitute is seen only by findPrincipal on this thread. The thread started below still
  // gets the login principal.
  d->substituteUser(&other);
  std::shared_ptr<const Principal> here = d->findPrincipal();
  EXPECT_EQ(7, here->getSessionId());
  std::shared_ptr<const Principal> there;
  std::thread([&] { there = d->findPrincipal(); }).join();
  EXPECT_EQ(login, there);
  d->revertUser();
  EXPECT_EQ(login, d->findPrincipal());
  // here still gives the substitute's session id after revertUser, because the shared_ptr keeps
  // the principal alive.
  EXPECT_EQ(7, here->getSessionId()) << "a principal handed out stays valid";
  Directory::dispose(d);
}

// Sessions started and ended while sweeps run: nothing deadlocks, nothing is
// freed twice (TSan and ASan watch), and everything is gone at the end.
TEST_F(DirectorySessionTest, StartsListenersDisposalsAndSweepsRaceSafely) {
  // With locking on, each disposal waits for its provider. The sweeps and idle checks therefore
  // meet sessions in every state.
  FakeNetworkProvider::lockSessions = true;
  const int providers = FakeNetworkProvider::live;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      const char* domains[] = {"one", "two", "three"};
      std::unique_ptr<DirName> watched(DirName::createFromString("/host:", nullptr));
      for (int i = 0; !stop; ++i) {
        // Offsetting by t starts the three threads on different domains, while they still share
        // providers across iterations.
        Directory* d = start(domains[(i + t) % 3]);
        if (d == nullptr) continue;
        d->findPrincipal();
        // A listener that the sweeps retry, sometimes bound to the provider.
        QuietListener l;
        int id = 0;
        // Only even iterations confirm the listener with the root provider. The rest stay
        // unconfirmed and are left for the retries to meet.
        if (ListenerRegistry::shared().add(d, *watched, &l, d->findPrincipal(), &id) == 0 &&
            i % 2 == 0)
          Directory::listenComplete(id, d->rootProvider());
        // Disposal removes the session's listeners, so the registry holds no pointer to l after it
        // leaves scope at the end of the iteration.
        Directory::dispose(d);
      }
    });
  }
  // The fourth thread runs the idle check without pause, so it races the starts, listener
  // registrations and disposals.
  threads.emplace_back([&] {
    while (!stop) Directory::testIdleProviders();
  });
  // The threads run for about half a second. How many iterations that gives depends on the
  // machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stop = true;
  for (std::thread& t : threads) t.join();
  ProviderTable::shared().sweep(nullptr);
  ProviderTable::shared().sweep(nullptr);
  // After the joins and two final sweeps, every fake the factory built must have been destroyed.
  EXPECT_EQ(providers, FakeNetworkProvider::live);
}

}  // namespace
}  // namespace tessary
