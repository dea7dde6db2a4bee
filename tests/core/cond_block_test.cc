#include "core/cond_block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tessary {
namespace {

using Clock = std::chrono::steady_clock;

long elapsedMs(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(CondBlockTest, TimedWaitRunsItsFullInterval) {
  // Deadlines that cross a second boundary must be normalised; try the wait at
  // several phases of the current second.
  CondBlock block;
  for (int phase = 0; phase < 3; ++phase) {
    CondLock hold(block);
    auto start = Clock::now();
    bool signalled = false;
    while (!signalled && elapsedMs(start) < 350) signalled = block.wait(350 - static_cast<int>(elapsedMs(start)));
    long waited = elapsedMs(start);
    EXPECT_FALSE(signalled);
    EXPECT_GE(waited, 340);
    EXPECT_LT(waited, 2000);
  }
}

TEST(CondBlockTest, SignalWakesAWaiter) {
  CondBlock block;
  bool ready = false;
  std::thread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CondLock hold(block);
    ready = true;
    block.signal();
  });
  {
    CondLock hold(block);
    auto start = Clock::now();
    while (!ready && elapsedMs(start) < 5000) block.wait(5000);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(block.isLocked());
  }
  producer.join();
}

// The destructor wakes a waiter at once, and returns only after the waiter
// has left wait() and let go of the mutex (it is still using the block).
TEST(CondBlockTest, DestructionWakesWaitersAndWaitsForThemToLeave) {
  for (int round = 0; round < 50; ++round) {
    auto* block = new CondBlock();
    std::atomic<bool> waiting{false};
    std::atomic<bool> left{false};
    bool signalled = false;
    std::thread waiter([&] {
      block->lock();
      waiting = true;
      signalled = block->wait(10000);
      left = true;
      block->unlock();
    });
    while (!waiting) std::this_thread::yield();
    block->lock();  // the waiter is inside wait() now
    block->unlock();
    delete block;
    EXPECT_TRUE(left) << "round " << round;
    waiter.join();
    ASSERT_TRUE(signalled) << "round " << round << ": the wait timed out";
  }
}

}  // namespace
}  // namespace tessary
