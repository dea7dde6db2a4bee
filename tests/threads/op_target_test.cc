// Deferred operations: synchronous results, per-target order under several
// producers, queue counts across the 32-bit wrap, and operations that can
// never run.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "core/cond_block.h"
#include "threads/daemon_thread.h"
#include "threads/op_target.h"
#include "threads/thread_context.h"
#include "threads/thread_test_util.h"

namespace tessary::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Returns slot 1 as an int and notes the thread it ran on.
class EchoTarget : public OpTarget {
 public:
  using OpTarget::OpTarget;
  int execute(DeferredOp* op) override {
    // Read by the test after the synchronous submit returns, to prove the operation ran on the
    // target's owning thread.
    ranOnOwner = isOwnerThread();
    // The round trip through intptr_t keeps the sign: -7 goes in as a sign-extended uintptr_t and
    // comes back as -7, and INT_MIN likewise.
    return static_cast<int>(static_cast<intptr_t>(op->arg(1)));
  }
  std::atomic<bool> ranOnOwner{false};
};

// Checks that each producer's operations (slot 1 producer, slot 2 sequence)
// arrive in the order submitted.
class OrderTarget : public AsyncOpTarget {
 public:
  // _next keeps one expected sequence number per producer, starting at 0; countStart is passed on
  // as the start of the target's queue counts.
  explicit OrderTarget(int producers, uint32_t countStart = 0)
      : AsyncOpTarget(countStart), _next(static_cast<size_t>(producers), 0) {}
  int execute(DeferredOp* op) override {
    // arg(1) indexes _next unchecked, so every producer number must be below the count given to
    // the constructor.
    uint64_t& next = _next[op->arg(1)];
    if (op->arg(2) != next) outOfOrder.fetch_add(1);
    // Resyncing to the received number counts one gap once: expecting 3 but getting 5 adds one to
    // outOfOrder, then 6 is expected.
    next = op->arg(2) + 1;
    executed.fetch_add(1);
    return 0;
  }
  // Atomic because the test thread reads these while the owning thread writes them; _next is
  // touched only on the owning thread.
  std::atomic<int> outOfOrder{0};
  std::atomic<int> executed{0};

 private:
  std::vector<uint64_t> _next;
};

// A latch an operation can block the owning thread on.
class Gate {
 public:
  void open() {
    CondLock hold(_cond);
    _open = true;
    // Broadcast wakes every thread waiting in pass(), and _open stays set, so later callers pass
    // at once.
    _cond.broadcast();
  }
  void pass() {
    CondLock hold(_cond);
    while (!_open) _cond.wait();
  }

 private:
  CondBlock _cond;
  bool _open = false;
};

// Its execute blocks the owning thread until the gate opens, which holds back everything else
// queued on that thread.
class GateTarget : public AsyncOpTarget {
 public:
  int execute(DeferredOp* op) override {
    op->ptr<Gate>(1)->pass();
    return 0;
  }
};

// Heap-allocated because an asynchronous submit returns before the operation runs, unlike the
// stack operations used for synchronous submits; the tests never delete these.
DeferredOp* asyncOp(uintptr_t a1, uintptr_t a2 = 0) {
  auto* op = new DeferredOp;
  op->setArg(1, a1);
  op->setArg(2, a2);
  return op;
}

// Starts a reactor thread whose targets `make` builds on that thread.
template <class Targets>
std::unique_ptr<ReactorThread> startWith(std::shared_ptr<Targets>* out,
                                         std::function<std::shared_ptr<Targets>()> make) {
  // make() runs on the reactor thread inside run(); its result is stored through out and also
  // handed back as shared_ptr<void>, which keeps the targets alive until the thread ends.
  auto thread = std::make_unique<ReactorThread>([out, make] {
    *out = make();
    return std::static_pointer_cast<void>(*out);
  });
  // The tests use *out right after this returns, so they depend on start() not returning before
  // run() has called setInitialized().
  thread->start();
  return thread;
}

TEST(OpTargetTest, SynchronousSubmitReturnsWhatTheOwningThreadExecuted) {
  std::shared_ptr<EchoTarget> target;
  auto thread = startWith<EchoTarget>(&target, [] { return std::make_shared<EchoTarget>(); });
  for (int value : {0, 1, -7, 4000, INT_MAX, INT_MIN}) {
    DeferredOp op;  // the caller's own; it may live on the stack
    op.setArg(1, static_cast<uintptr_t>(static_cast<intptr_t>(value)));
    EXPECT_EQ(op.execute(target.get()), value);
    EXPECT_TRUE(target->ranOnOwner);
  }
  thread->stop();
  target.reset();
}

TEST(OpTargetTest, AsynchronousOperationsKeepTheirOrderPerProducer) {
  // Four producers of 20000 each, 80000 operations in all, each producer tagging its operations
  // with its own number.
  static constexpr int kProducers = 4;
  static constexpr int kEach = 20000;
  std::shared_ptr<OrderTarget> target;
  auto thread = startWith<OrderTarget>(&target, [] { return std::make_shared<OrderTarget>(kProducers); });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      // A refused submission would give kNotExecuted here instead of 0.
      for (int i = 0; i < kEach; ++i) EXPECT_EQ(asyncOp(uintptr_t(p), uintptr_t(i))->execute(target.get()), 0);
    });
  for (std::thread& t : producers) t.join();
  // Submission returns before execution, so the count is polled until all 80000 have run.
  EXPECT_TRUE(eventually([&] { return target->executed.load() == kProducers * kEach; }));
  EXPECT_EQ(target->outOfOrder.load(), 0);
  thread->stop();
}

// The gate operation is queued first and blocks the owner, so the ten ordered operations pile up
// behind it before any runs.
TEST(OpTargetTest, OperationsQueuedWhileTheOwnerIsBusyRunInOrderAndTheCountsMeet) {
  struct Targets {
    GateTarget gate;
    OrderTarget order{1};
  };
  std::shared_ptr<Targets> targets;
  auto thread = startWith<Targets>(&targets, [] { return std::make_shared<Targets>(); });
  Gate gate;
  asyncOp(reinterpret_cast<uintptr_t>(&gate))->execute(&targets->gate);
  for (int i = 0; i < 10; ++i) asyncOp(0, uintptr_t(i))->execute(&targets->order);
  gate.open();
  EXPECT_TRUE(eventually([&] { return targets->order.executed.load() == 10; }));
  EXPECT_EQ(targets->order.outOfOrder.load(), 0);
  // Each queued operation advances the write count and each drained one the read count, so the two
  // meet once the queue is empty; only the ten ordered operations went to this target.
  EXPECT_TRUE(eventually([&] {
    return targets->order.countEvent().readCount() == targets->order.countEvent().writeCount();
  }));
  EXPECT_EQ(targets->order.countEvent().writeCount(), 10u);
  thread->stop();
}

TEST(OpTargetTest, QueueCountsStartingNearTheWrapKeepWorking) {
  // 16 below 2^32, so both targets' counts wrap past zero on the 17th of the 100 operations.
  static constexpr uint32_t kStart = 0xFFFFFFF0u;
  struct Targets {
    OrderTarget async{1, kStart};
    EchoTarget sync{kStart};
  };
  std::shared_ptr<Targets> targets;
  auto thread = startWith<Targets>(&targets, [] { return std::make_shared<Targets>(); });
  // Run off the test thread so that a stall at the wrap shows up as a timed-out future rather than
  // a hung test.
  auto done = std::async(std::launch::async, [&] {
    for (int i = 0; i < 100; ++i) {
      asyncOp(0, uintptr_t(i))->execute(&targets->async);
      DeferredOp op;
      op.setArg(1, uintptr_t(i));
      EXPECT_EQ(op.execute(&targets->sync), i);
    }
  });
  ASSERT_EQ(done.wait_for(seconds(20)), std::future_status::ready) << "a target stalled at the wrap";
  EXPECT_TRUE(eventually([&] { return targets->async.executed.load() == 100; }));
  EXPECT_EQ(targets->async.outOfOrder.load(), 0);
  // kStart + 100 is computed in uint32_t: 0xFFFFFFF0 + 100 wraps to 84.
  EXPECT_EQ(targets->sync.countEvent().writeCount(), kStart + 100);  // wrapped
  thread->stop();
}

// Submitting synchronously from the owning thread could only deadlock.
TEST(OpTargetTest, SynchronousSubmitFromTheOwningThreadIsRefused) {
  CapturedLog log;
  struct Targets {
    EchoTarget sync;
    class Caller : public AsyncOpTarget {
     public:
      // Runs on the owning thread and submits synchronously to another target of that same thread,
      // which would have to wait for itself.
      int execute(DeferredOp* op) override {
        DeferredOp inner;
        result = inner.execute(op->ptr<EchoTarget>(1));
        return 0;
      }
      std::atomic<int> result{0};
    } caller;
  };
  std::shared_ptr<Targets> targets;
  auto thread = startWith<Targets>(&targets, [] { return std::make_shared<Targets>(); });
  // A sentinel, so the poll below can tell when Caller's execute has stored its result.
  targets->caller.result = 12345;
  asyncOp(reinterpret_cast<uintptr_t>(&targets->sync))->execute(&targets->caller);
  EXPECT_TRUE(eventually([&] { return targets->caller.result.load() != 12345; }));
  EXPECT_EQ(targets->caller.result.load(), OpTarget::kNotExecuted);
  EXPECT_NE(log.text().find("!isOwnerThread()"), std::string::npos);
  thread->stop();
}

// After a worker is stopped, its targets may still be reached (a component
// that kept a pointer): submissions are refused instead of waiting for ever.
TEST(OpTargetTest, SubmitAfterTheOwningThreadEndedIsRefused) {
  CapturedLog log;
  struct Targets {
    EchoTarget sync;
    OrderTarget async{1};
  };
  std::shared_ptr<Targets> targets;  // outlives the thread
  auto thread = startWith<Targets>(&targets, [] { return std::make_shared<Targets>(); });
  // The thread is stopped before any submission, while the test's shared_ptr keeps the targets
  // alive.
  thread->stop();
  // Off the test thread, so a submission that waited for ever becomes a failed five-second wait.
  auto submit = std::async(std::launch::async, [&] {
    DeferredOp op;
    op.setArg(1, 9);
    return op.execute(&targets->sync);
  });
  ASSERT_EQ(submit.wait_for(seconds(5)), std::future_status::ready) << "a submission hung";
  EXPECT_EQ(submit.get(), OpTarget::kNotExecuted);
  // The asynchronous submit is refused at once, and the target's executed count stays at zero.
  EXPECT_EQ(asyncOp(0, 0)->execute(&targets->async), OpTarget::kNotExecuted);  // and freed
  EXPECT_EQ(targets->async.executed.load(), 0);
  EXPECT_NE(log.text().find("its thread has ended"), std::string::npos) << log.text();
}

// The owner never drains: it destroys its targets with operations queued.
class NeverDrainingThread : public DaemonThread {
 public:
  // The thread object lives on the test's stack, so it must not delete itself on exit; the test
  // joins it instead.
  NeverDrainingThread() { setDeleteOnExit(false); }
  EchoTarget* sync = nullptr;
  OrderTarget* async = nullptr;
  Gate destroy;

 protected:
  void run() override {
    // Owned by run(): both targets are destroyed when run() returns after the gate opens, with
    // their operations still queued.
    auto syncTarget = std::make_unique<EchoTarget>();
    auto asyncTarget = std::make_unique<OrderTarget>(1);
    // Published before setInitialized(), because the test uses these pointers right after start().
    sync = syncTarget.get();
    async = asyncTarget.get();
    setInitialized();
    // Blocks without ever running a reactor, so nothing queued on either target executes.
    destroy.pass();
  }
};

TEST(OpTargetTest, DestroyedTargetReleasesWaitersAndFreesQueuedOperations) {
  CapturedLog log;
  NeverDrainingThread thread;
  thread.start();
  // Three asynchronous operations that never run; the log must report them when the target is
  // destroyed.
  for (int i = 0; i < 3; ++i) asyncOp(0, uintptr_t(i))->execute(thread.async);
  // Run off the test thread because a synchronous submit blocks until the target is destroyed.
  auto waiter = std::async(std::launch::async, [&] {
    DeferredOp op;
    op.setArg(1, 5);
    return op.execute(thread.sync);
  });
  // Queued (its count advanced) but never executed.
  ASSERT_TRUE(eventually([&] { return thread.sync->countEvent().writeCount() == 1; }));
  // Still pending after 20 ms, showing that the waiter is blocked, not refused.
  EXPECT_EQ(waiter.wait_for(milliseconds(20)), std::future_status::timeout);
  // Lets run() return; destroying the sync target is what releases the waiter with kNotExecuted.
  thread.destroy.open();
  ASSERT_EQ(waiter.wait_for(seconds(5)), std::future_status::ready);
  EXPECT_EQ(waiter.get(), OpTarget::kNotExecuted);
  thread.join();
  EXPECT_NE(log.text().find("3 operations queued"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace tessary::testing
