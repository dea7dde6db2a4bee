// Counters advanced by other threads: the handler runs until the read count
// catches up with the write count, across the 32-bit wrap, and an advance
// wakes a sleeping reactor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "threads/event.h"
#include "threads/thread_context.h"
#include "threads/thread_test_util.h"

namespace tessary::testing {
namespace {

using std::chrono::milliseconds;

TEST(CountEventTest, HandlerRunsUntilTheCountsMeetAlsoAcrossTheWrap) {
  struct Case {
    uint32_t start;
    int advances;
  } cases[] = {{0, 5}, {0xFFFFFFFEu, 5}, {0xFFFFFFFFu, 1}, {0x7FFFFFFFu, 3}};
  for (const Case& c : cases) {
    onReactorThread(PollerKind::kEpoll, [&] {
      int calls = 0;
      CountEvent* self = nullptr;
      FnHandler handler([&](Event*) {
        ++calls;
        self->advanceReadCount();
      });
      CountEvent counter(&handler, c.start);
      self = &counter;
      // Advanced by another thread while the owner is not in its reactor.
      std::thread([&] {
        for (int i = 0; i < c.advances; ++i) counter.advanceWriteCount();
      }).join();
      EXPECT_TRUE(counter.isDue());
      Reactor::run(0);
      EXPECT_EQ(calls, c.advances) << "start " << c.start;
      EXPECT_EQ(counter.readCount(), counter.writeCount());
      EXPECT_EQ(counter.readCount(), c.start + static_cast<uint32_t>(c.advances));
      EXPECT_FALSE(counter.isDue());
    });
  }
}

// A handler that reads more than was written leaves the read count ahead:
// the event is not due then, also when the counts straddle the wrap.
TEST(CountEventTest, ReadCountAheadOfTheWriteCountIsNotDue) {
  for (uint32_t start : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
    onReactorThread(PollerKind::kEpoll, [start] {
      int calls = 0;
      CountEvent* self = nullptr;
      FnHandler handler([&](Event*) {
        ++calls;
        self->advanceReadCount();
        self->advanceReadCount();
        // Ends a run of repeated calls so that the fault shows as a count.
        if (calls == 3) self->enabled(false);
      });
      CountEvent counter(&handler, start);
      self = &counter;
      counter.advanceWriteCount();
      Reactor::run(0);
      EXPECT_EQ(calls, 1) << "start " << start;
      EXPECT_EQ(counter.readCount(), start + 2);
      EXPECT_FALSE(counter.isDue()) << "start " << start;
    });
  }
}

TEST(CountEventTest, AdvanceWakesAReactorSleepingWithoutLimit) {
  for (PollerKind kind : {PollerKind::kEpoll, PollerKind::kPoll}) {
    onReactorThread(kind, [] {
      std::atomic<CountEvent*> shared{nullptr};
      CountEvent* self = nullptr;
      FnHandler handler([&](Event*) {
        self->advanceReadCount();
        ThreadContext::current()->requestStop();
      });
      CountEvent counter(&handler);
      self = &counter;
      shared = &counter;
      std::thread producer([&] {
        std::this_thread::sleep_for(milliseconds(30));
        shared.load()->advanceWriteCount();
      });
      auto start = std::chrono::steady_clock::now();
      Reactor::run(-1);
      producer.join();
      EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
      EXPECT_FALSE(counter.isDue());
    });
  }
}

TEST(CountEventTest, DisabledCounterWaitsUntilEnabledFromAnotherThread) {
  onReactorThread(PollerKind::kEpoll, [] {
    int calls = 0;
    CountEvent* self = nullptr;
    FnHandler handler([&](Event*) {
      ++calls;
      self->advanceReadCount();
      ThreadContext::current()->requestStop();
    });
    CountEvent counter(&handler);
    self = &counter;
    counter.enabled(false);
    counter.advanceWriteCount();
    Reactor::run(20);
    EXPECT_EQ(calls, 0);
    std::thread enabler([&] {
      std::this_thread::sleep_for(milliseconds(30));
      counter.enabled(true);
    });
    Reactor::run(-1);
    enabler.join();
    EXPECT_EQ(calls, 1);
  });
}

}  // namespace
}  // namespace tessary::testing
