// The thread pool: every queued operation runs exactly once, in queue order
// on a single thread, and stopping runs what was queued first.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "threads/thread_context.h"
#include "threads/thread_pool.h"
#include "threads/thread_stats.h"
#include "threads/thread_test_util.h"

namespace tessary::testing {
namespace {

class RecordingPool : public ThreadPool {
 public:
  explicit RecordingPool(int count) : ThreadPool(count) {}
  ~RecordingPool() override { stop(); }

  void run(DeferredOp* op) override {
    std::lock_guard<std::mutex> hold(_mutex);
    _ran.push_back(static_cast<int>(op->arg(1)));
  }
  std::vector<int> ran() {
    std::lock_guard<std::mutex> hold(_mutex);
    return _ran;
  }

 private:
  std::mutex _mutex;
  std::vector<int> _ran;
};

DeferredOp* numbered(int n) {
  auto* op = new DeferredOp;
  op->setArg(1, static_cast<uintptr_t>(n));
  return op;
}

TEST(ThreadPoolTest, EveryQueuedOperationRunsOnceInQueueOrderOnOneThread) {
  constexpr int kOps = 2000;
  struct Case {
    int threads;
    bool ordered;  // completion order is queue order only with one thread
  } cases[] = {{1, true}, {3, false}};
  for (const Case& c : cases) {
    auto before = thread_stats::snapshot();
    RecordingPool pool(c.threads);
    EXPECT_EQ(thread_stats::snapshot().poolThreads, uint64_t(c.threads));
    for (int i = 0; i < kOps; ++i) pool.queue(numbered(i));
    ASSERT_TRUE(eventually([&] { return pool.ran().size() == size_t(kOps); }));
    std::vector<int> ran = pool.ran();
    if (c.ordered) {
      for (int i = 0; i < kOps; ++i) EXPECT_EQ(ran[size_t(i)], i);
    }
    std::sort(ran.begin(), ran.end());
    for (int i = 0; i < kOps; ++i) ASSERT_EQ(ran[size_t(i)], i) << c.threads << " threads";
    auto after = thread_stats::snapshot();
    EXPECT_EQ(after.poolQueueAdd - before.poolQueueAdd, uint64_t(kOps));
    EXPECT_EQ(after.poolQueueRemove - before.poolQueueRemove, uint64_t(kOps));
  }
}

TEST(ThreadPoolTest, StopRunsWhatWasQueuedThenRefusesMore) {
  RecordingPool pool(2);
  for (int i = 0; i < 500; ++i) pool.queue(numbered(i));
  pool.stop();
  EXPECT_EQ(pool.ran().size(), 500u);
  pool.queue(numbered(500));  // deleted unrun
  EXPECT_EQ(pool.ran().size(), 500u);
}

// Pool threads never run a reactor, so they hold no reactor context.
TEST(ThreadPoolTest, PoolThreadsMakeNoReactorContext) {
  class ContextPool : public ThreadPool {
   public:
    ContextPool() : ThreadPool(2) {}
    ~ContextPool() override { stop(); }
    void run(DeferredOp*) override {
      if (ThreadContext::current() != nullptr) withContext.fetch_add(1);
      ran.fetch_add(1);
    }
    std::atomic<int> withContext{0};
    std::atomic<int> ran{0};
  };
  ContextPool pool;
  for (int i = 0; i < 20; ++i) pool.queue(numbered(i));
  ASSERT_TRUE(eventually([&] { return pool.ran.load() == 20; }));
  EXPECT_EQ(pool.withContext.load(), 0);
}

// Once ~ThreadPool runs the subclass is gone, and a thread busy with an
// operation would call a pure virtual run(): a subclass that does not stop
// its pool is reported.
TEST(ThreadPoolTest, PoolDestroyedWithoutStopIsReported) {
  class UnstoppedPool : public ThreadPool {
   public:
    UnstoppedPool() : ThreadPool(2) {}
    void run(DeferredOp*) override {}
  };
  struct Case {
    const char* what;
    bool stopFirst;
    bool reported;
  } cases[] = {{"stopped", true, false}, {"never stopped", false, true}};
  for (const Case& c : cases) {
    CapturedLog log;
    {
      UnstoppedPool pool;
      if (c.stopFirst) pool.stop();
    }
    EXPECT_EQ(log.text().find("assertion failure: _stopped") != std::string::npos, c.reported)
        << c.what << ": " << log.text();
  }
}

}  // namespace
}  // namespace tessary::testing
