// The threads' figures reach the host's performance block when it has one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "core/perf_data.h"
#include "core/stats.h"
#include "threads/thread_stats.h"

namespace tessary {
namespace {

class HostBlockTest : public ::testing::Test {
 protected:
  // The block is zeroed and given this process's pid before perfData points at it, and counters
  // are reset and registered only after that, so they are registered while the block is in place.
  void SetUp() override {
    memset(&block, 0, sizeof block);
    block.ownerPid = getpid();
    perfData = &block;
    perfResetForTest();
    registerStatCounters();
  }
  // perfData is cleared before resetting, so later tests register their counters with no block.
  void TearDown() override {
    perfData = nullptr;
    perfResetForTest();
    registerStatCounters();
  }
  PerfBlock block;
};

TEST_F(HostBlockTest, CountersSlotsAndChildrenAreMirroredIntoTheBlock) {
  struct Case {
    void (*count)();
    // Holds the address of the global counter pointer, so the loop reads the pointer as it stands
    // after SetUp registered it.
    int32_t** counter;
  };
  const Case cases[] = {
      {&thread_stats::countTimerFired, &_stat_evt_timer_fired},
      {&thread_stats::countFdFired, &_stat_evt_fd_fired},
      {&thread_stats::countDaemonStarted, &_stat_dthreads_started},
      {&thread_stats::countOpAdded, &_stat_np_add},
      {&thread_stats::countSigWrongThread, &_stat_sig_wrong_thread},
  };
  for (const Case& c : cases) {
    ASSERT_NE(*c.counter, nullptr);
    // Each call must raise its own counter by exactly one over the value read just before.
    int32_t before = readStat(*c.counter);
    c.count();
    EXPECT_EQ(readStat(*c.counter), before + 1);
  }
  thread_stats::setPoolThreads(7);
  EXPECT_EQ(readStat(_stat_thread_pool_threads), 7);

  // The block was zeroed in SetUp, so the first slot taken is index 0 in every per-thread array of
  // the block.
  int slot = thread_stats::acquirePerfSlot("coms");
  ASSERT_GE(slot, 0);
  ASSERT_EQ(perfThreadCount(), 1);
  EXPECT_EQ(strncmp(block.threadNames[0], "coms", kPerfNameSize), 0);
  thread_stats::perfSlotBusy(slot);
  EXPECT_NE(block.busySince[0], 0);
  thread_stats::perfSlotIdle(slot);
  thread_stats::perfSlotCountHandled(slot);
  EXPECT_EQ(block.busySince[0], 0);
  EXPECT_EQ(block.threadCounts[0].handled, 1u);

  // An arbitrary pid that is only stored and forgotten, never waited on; the loop after
  // forgetChild checks that no entry still holds it.
  pid_t child = 424242;
  thread_stats::registerChild(child);
  bool stored = false;
  for (int32_t pid : block.childPids) stored = stored || pid == child;
  EXPECT_TRUE(stored);
  thread_stats::forgetChild(child);
  for (int32_t pid : block.childPids) EXPECT_NE(pid, child);
}

}  // namespace
}  // namespace tessary
