// Daemon threads: the start hand-shake, self-deletion, reaping, deferred
// deletions, the calling thread's object and the cooperative stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "threads/daemon_thread.h"
#include "threads/thread_context.h"
#include "threads/thread_java_env.h"
#include "threads/thread_stats.h"
#include "threads/thread_test_util.h"

namespace tessary::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A thread whose body is a function; `deleted` (if given) counts destructions.
class FnThread : public DaemonThread {
 public:
  // The body receives the thread object, so it can call setInitialized, stopRequested and the
  // other members on itself; the using line below makes setInitialized public.
  explicit FnThread(std::function<void(FnThread*)> body, bool deleteOnExit = false,
                    std::atomic<int>* deleted = nullptr)
      : _body(std::move(body)), _deleted(deleted) {
    setDeleteOnExit(deleteOnExit);
  }
  ~FnThread() override {
    // Counting in the destructor is the only way a test can tell that a self-deleting thread has
    // freed its object, since the test must not touch it after start().
    if (_deleted != nullptr) _deleted->fetch_add(1);
  }
  using DaemonThread::setInitialized;

 protected:
  void run() override { _body(this); }

 private:
  std::function<void(FnThread*)> _body;
  std::atomic<int>* _deleted;
};

TEST(DaemonThreadTest, StartReturnsOnlyAfterTheBodyIsInitialised) {
  std::atomic<bool> ready{false};
  FnThread thread([&](FnThread* self) {
    // The body sleeps 50 ms before setting ready, so ready being true right after start() shows
    // that start() waited for setInitialized.
    std::this_thread::sleep_for(milliseconds(50));
    ready = true;
    self->setInitialized();
  });
  thread.start();
  EXPECT_TRUE(ready);
  thread.join();
  EXPECT_TRUE(thread.hasExited());
}

TEST(DaemonThreadTest, BodyThatNeverInitialisesStillReleasesItsStarter) {
  // The body returns without calling setInitialized; the test expects start() to return anyway
  // instead of waiting forever.
  FnThread thread([](FnThread*) {});
  thread.start();
  thread.join();
  EXPECT_TRUE(thread.hasExited());
}

TEST(DaemonThreadTest, SelfDeletingThreadsEndingRightAfterStartAreSafe) {
  constexpr int kThreads = 200;
  std::atomic<int> deleted{0};
  auto before = thread_stats::snapshot();
  for (int i = 0; i < kThreads; ++i) {
    auto* thread = new FnThread([](FnThread* self) { self->setInitialized(); }, true, &deleted);
    // The pointer is dropped at once: nothing in the loop may use it after start().
    thread->start();  // the object may be gone as soon as this returns
  }
  EXPECT_TRUE(eventually([&] { return deleted.load() == kThreads; }));
  // The base part of the last objects may still be on its way out.
  EXPECT_TRUE(eventually([&] {
    // Waits for the stats counter as well as the destructor count, because the derived destructor
    // runs before the base part records the exit.
    return thread_stats::snapshot().daemonExited - before.daemonExited == uint64_t(kThreads);
  }));
  EXPECT_EQ(thread_stats::snapshot().daemonStarted - before.daemonStarted, uint64_t(kThreads));
}

// An ended thread that is never reaped keeps its stack mapped: the address
// space shows whether every way of ending a thread reaps it.
TEST(DaemonThreadTest, EndedThreadsAreReapedHoweverTheyEnd) {
  enum class Ending { kJoinedWhileRunning, kJoinedAfterExit, kDeletedWithoutJoin, kSelfDeleting };
  constexpr int kThreads = 40;
  // kStackKib assumes an 8 MiB stack. The limit used below is half of one batch's stacks: 40 *
  // 8192 / 2 = 163840 KiB.
  constexpr long kStackKib = 8 * 1024;
  auto batch = [](Ending ending) {
    std::atomic<int> deleted{0};
    std::vector<FnThread*> threads;
    for (int i = 0; i < kThreads; ++i) {
      bool selfDeleting = ending == Ending::kSelfDeleting;
      auto* t = new FnThread(
          [ending](FnThread* self) {
            self->setInitialized();
            if (ending == Ending::kJoinedWhileRunning) std::this_thread::sleep_for(milliseconds(20));
          },
          selfDeleting, &deleted);
      t->start();
      if (!selfDeleting) threads.push_back(t);
    }
    for (FnThread* t : threads) {
      // For these two endings the thread has already finished before it is joined or deleted; for
      // kDeletedWithoutJoin, delete is the only thing that may reap it.
      if (ending == Ending::kJoinedAfterExit || ending == Ending::kDeletedWithoutJoin)
        eventually([t] { return t->hasExited(); });
      if (ending != Ending::kDeletedWithoutJoin) t->join();
      delete t;
    }
    // Waits for every destructor, the self-deleting ones included, before the address space is
    // measured.
    eventually([&] { return deleted.load() == kThreads; });
  };
  // Many threads at once: fills the C library's cache of stacks and its
  // per-thread allocation arenas, which it keeps.
  batch(Ending::kJoinedWhileRunning);
  // Runs after a warm-up batch, so stacks and arenas that the C library keeps are already in place
  // and do not count as growth.
  for (Ending ending : {Ending::kJoinedWhileRunning, Ending::kJoinedAfterExit,
                        Ending::kDeletedWithoutJoin, Ending::kSelfDeleting}) {
    long before = addressSpaceKib();
    batch(ending);
    // Unreaped, the batch would hold kThreads stacks.
    EXPECT_TRUE(eventually([&] { return addressSpaceKib() - before < kThreads * kStackKib / 2; }))
        << "ending " << int(ending) << ": grew by " << addressSpaceKib() - before << " KiB";
  }
}

TEST(DaemonThreadTest, JoinFromSeveralCallersReapsOnce) {
  FnThread thread([](FnThread* self) {
    self->setInitialized();
    std::this_thread::sleep_for(milliseconds(30));
  });
  thread.start();
  std::vector<std::thread> joiners;
  // Four threads call join() at once while the body still sleeps; the test expects all of them to
  // return and the thread to be reaped only once.
  for (int i = 0; i < 4; ++i) joiners.emplace_back([&] { thread.join(); });
  for (std::thread& j : joiners) j.join();
  EXPECT_TRUE(thread.hasExited());
  thread.join();  // once more, after the end: returns at once
}

TEST(DaemonThreadTest, DetachedThreadRefusesJoinAndASecondDetach) {
  CapturedLog log;
  FnThread thread([](FnThread* self) { self->setInitialized(); });
  // Detaching before start means join() and a second setDetached each trip the "!_detached"
  // assertion, which the captured log should show twice.
  thread.setDetached();
  thread.start();
  ASSERT_TRUE(eventually([&] { return thread.hasExited(); }));
  thread.join();
  thread.setDetached();
  std::string text = log.text();
  size_t first = text.find("assertion failure: !_detached");
  ASSERT_NE(first, std::string::npos) << text;
  // The second search starts one character past the first match, so it finds only a second
  // occurrence.
  EXPECT_NE(text.find("assertion failure: !_detached", first + 1), std::string::npos) << text;
}

TEST(DaemonThreadTest, DeferredDeletionsFromTwoThreadsAllRunNewestFirst) {
  FnThread owner([](FnThread* self) { self->setInitialized(); });
  constexpr int kEach = 10000;
  std::vector<int> ran;
  struct Item {
    std::vector<int>* ran;
    int value;
  };
  auto record = [](void* p) {
    auto* item = static_cast<Item*>(p);
    item->ran->push_back(item->value);
    delete item;
  };
  std::thread a([&] {
    // Thread a defers values 0..9999 and thread b defers 10000..19999, both at the same time on
    // one owner's list, so concurrent pushes are exercised.
    for (int i = 0; i < kEach; ++i) owner.deleteLater(new Item{&ran, i}, record);
  });
  std::thread b([&] {
    for (int i = 0; i < kEach; ++i) owner.deleteLater(new Item{&ran, kEach + i}, record);
  });
  a.join();
  b.join();
  EXPECT_TRUE(owner.processLaterList());
  ASSERT_EQ(ran.size(), size_t(2 * kEach));
  // Newest first: each thread's own entries come out in reverse.
  int lastA = kEach, lastB = 2 * kEach;
  for (int v : ran) {
    int& last = v < kEach ? lastA : lastB;
    EXPECT_LT(v, last);
    last = v;
  }
  // The list was emptied by the call above, so there is nothing left to run and the call returns
  // false.
  EXPECT_FALSE(owner.processLaterList());
}

TEST(DaemonThreadTest, DeletionThatDefersAnotherRunsItOnTheNextCall) {
  FnThread owner([](FnThread* self) { self->setInitialized(); });
  struct Chain {
    DaemonThread* owner;
    int* ran;
    int left;
  };
  // A static function pointer lets the captureless lambda defer another copy of itself, which a
  // lambda cannot do by naming itself.
  static void (*step)(void*) = [](void* p) {
    auto* c = static_cast<Chain*>(p);
    ++*c->ran;
    if (c->left > 0) c->owner->deleteLater(new Chain{c->owner, c->ran, c->left - 1}, step);
    delete c;
  };
  int ran = 0;
  owner.deleteLater(new Chain{&owner, &ran, 2}, step);
  // The first call runs only the entry present when it starts; the entry that step defers waits
  // for the next call, so ran is 1 here.
  EXPECT_TRUE(owner.processLaterList());
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(owner.processLaterList());
  EXPECT_TRUE(owner.processLaterList());
  EXPECT_EQ(ran, 3);
  // After three calls the chain (left 2, 1, 0) is used up, so the list is empty.
  EXPECT_FALSE(owner.processLaterList());
}

TEST(DaemonThreadTest, CurrentThreadIsTheRunningObjectAndNoneElsewhere) {
  EXPECT_EQ(DaemonThread::getCurrentThread(), nullptr);
  std::thread([] { EXPECT_EQ(DaemonThread::getCurrentThread(), nullptr); }).join();
  DaemonThread* seen = nullptr;
  bool same = false;
  ThreadJavaEnv* javaEnv = nullptr;
  FnThread thread([&](FnThread* self) {
    seen = DaemonThread::getCurrentThread();
    same = self->isSameThread();
    // Read inside the body: while the thread runs, ThreadJavaEnv::current() must be the thread's
    // own javaEnv(), and its owner the thread object.
    javaEnv = ThreadJavaEnv::current();
    EXPECT_EQ(self->javaEnv(), javaEnv);
    EXPECT_EQ(javaEnv->owner(), self);
    self->setInitialized();
  });
  thread.start();
  thread.join();
  EXPECT_EQ(seen, &thread);
  EXPECT_TRUE(same);
  EXPECT_NE(javaEnv, nullptr);
  EXPECT_FALSE(thread.isSameThread());
  // Once the thread has ended, the test expects the object to hold no Java environment and to no
  // longer match the calling thread.
  EXPECT_EQ(thread.javaEnv(), nullptr);
}

// A reactor context holds descriptors: a thread that never runs a reactor
// must not have one, and one made late must still be reachable by a stop.
TEST(DaemonThreadTest, ReactorContextIsMadeOnFirstUseAndStillStops) {
  ThreadContext* before = nullptr;
  ThreadContext* made = nullptr;
  ThreadContext* published = nullptr;
  bool madeStopped = false;
  std::atomic<bool> idle{false};
  FnThread thread([&](FnThread* self) {
    // Read before get(): a thread that has not asked for a reactor context is expected to have
    // none.
    before = ThreadContext::current();
    self->setInitialized();
    idle = true;
    while (!self->stopRequested()) std::this_thread::sleep_for(milliseconds(1));
    made = ThreadContext::get();
    published = self->context();
    // The stop was requested before this context existed; it must still show as requested, so a
    // reactor run on it would return at once.
    madeStopped = made->stopRequested();  // so its reactor would return at once
  });
  thread.start();
  ASSERT_TRUE(eventually([&] { return idle.load(); }));
  // Still null: the body has not yet called ThreadContext::get().
  EXPECT_EQ(thread.context(), nullptr);
  thread.stop();
  EXPECT_EQ(before, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(published, made);
  EXPECT_TRUE(madeStopped);
}

TEST(DaemonThreadTest, StopEndsAThreadSleepingInItsReactor) {
  for (int delayMs : {0, 30}) {
    // The factory returns an empty shared_ptr.
    ReactorThread thread([] { return std::shared_ptr<void>(); });
    thread.start();
    // With 0 the stop is usually asked before the reactor sleeps; with 30 it comes while the
    // reactor is asleep. Both must end within a second.
    std::this_thread::sleep_for(milliseconds(delayMs));  // 0: asked before it sleeps
    auto start = Clock::now();
    thread.stop();
    EXPECT_TRUE(thread.hasExited());
    EXPECT_LT(Clock::now() - start, milliseconds(1000)) << "stop after " << delayMs << " ms";
  }
}

}  // namespace
}  // namespace tessary::testing
