// One-shot timers: order of expiry, re-arming, disabling, and setting from
// other threads, with each readiness interface under the reactor.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "threads/event.h"
#include "threads/thread_context.h"
#include "threads/thread_test_util.h"

namespace tessary::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class TimerEventTest : public ::testing::TestWithParam<PollerKind> {
 protected:
  void onReactor(const std::function<void()>& body) { onReactorThread(GetParam(), body); }
};

// Runs the calling thread's reactor until `done` or a second passes.
void runUntil(const std::function<bool()>& done) {
  auto end = Clock::now() + milliseconds(1000);
  while (!done() && Clock::now() < end) Reactor::run(20);
}

TEST_P(TimerEventTest, FireInExpiryOrderAndEqualIntervalsInTheOrderSet) {
  onReactor([] {
    // Many timers over few intervals: most insertions meet equal or later
    // expiries, so both the tail walk and ties are exercised.
    std::mt19937 random(7);
    const int intervals[] = {0, 5, 10, 15, 20};
    std::vector<int> ms(200);
    for (int& m : ms) m = intervals[random() % 5];

    std::vector<int> fired;
    std::vector<std::unique_ptr<FnHandler>> handlers;
    std::vector<std::unique_ptr<TimerEvent>> timers;
    for (size_t i = 0; i < ms.size(); ++i) {
      handlers.push_back(std::make_unique<FnHandler>([&fired, i](Event*) { fired.push_back(int(i)); }));
      timers.push_back(std::make_unique<TimerEvent>(handlers.back().get()));
    }
    for (size_t i = 0; i < ms.size(); ++i) timers[i]->set(ms[i]);
    runUntil([&] { return fired.size() == ms.size(); });

    std::vector<int> expected(ms.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return ms[a] < ms[b]; });
    EXPECT_EQ(fired, expected);
  });
}

TEST_P(TimerEventTest, ReArmedFromItsHandlerFiresAgainAfterTheNewInterval) {
  onReactor([] {
    std::vector<Clock::time_point> times;
    TimerEvent* self = nullptr;
    FnHandler handler([&](Event* e) {
      EXPECT_EQ(e, self);
      times.push_back(Clock::now());
      if (times.size() < 3) self->set(20);
      EXPECT_EQ(self->isQueued(), times.size() < 3);
    });
    TimerEvent timer(&handler);
    self = &timer;
    timer.set(20);
    runUntil([&] { return times.size() == 3; });
    Reactor::run(60);  // a fired timer stays out of the queue
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GE(times[1] - times[0], milliseconds(19));
    EXPECT_GE(times[2] - times[1], milliseconds(19));
    EXPECT_FALSE(timer.isQueued());
  });
}

TEST_P(TimerEventTest, DisabledAtExpiryIsDroppedNotFired) {
  onReactor([] {
    int fires = 0;
    FnHandler handler([&](Event*) { ++fires; });
    TimerEvent timer(&handler);
    timer.set(10);
    timer.enabled(false);
    Reactor::run(60);
    EXPECT_EQ(fires, 0);
    EXPECT_FALSE(timer.isQueued());
    timer.enabled(true);
    Reactor::run(40);
    EXPECT_EQ(fires, 0);  // not re-queued by enabling
    timer.set(10);
    runUntil([&] { return fires == 1; });
    EXPECT_EQ(fires, 1);
  });
}

TEST_P(TimerEventTest, PastDueTimerFiresInTheFirstPassWithoutSleeping) {
  onReactor([] {
    struct Case {
      int ms;
      int waitBeforeRunMs;
    } cases[] = {{5, 20}, {0, 0}, {-50, 0}};
    for (const Case& c : cases) {
      int fires = 0;
      FnHandler handler([&](Event*) { ++fires; });
      TimerEvent timer(&handler);
      timer.set(c.ms);
      std::this_thread::sleep_for(milliseconds(c.waitBeforeRunMs));
      auto start = Clock::now();
      Reactor::run(0);
      EXPECT_EQ(fires, 1) << "set(" << c.ms << ")";
      EXPECT_LT(Clock::now() - start, milliseconds(5)) << "set(" << c.ms << ")";
    }
    // Nothing due: run(0) is one pass that does not sleep.
    auto start = Clock::now();
    Reactor::run(0);
    EXPECT_LT(Clock::now() - start, milliseconds(5));
  });
}

TEST_P(TimerEventTest, SetFromAnotherThreadWakesAReactorSleepingWithoutLimit) {
  for (int ms : {0, 40}) {
    onReactor([ms] {
      std::atomic<TimerEvent*> shared{nullptr};
      Clock::time_point setAt, firedAt;
      FnHandler handler([&](Event*) {
        firedAt = Clock::now();
        ThreadContext::current()->requestStop();
      });
      TimerEvent timer(&handler);
      shared = &timer;
      std::thread setter([&] {
        std::this_thread::sleep_for(milliseconds(50));  // the owner is asleep by now
        setAt = Clock::now();
        shared.load()->set(ms);
      });
      Reactor::run(-1);  // returns once the handler asks it to stop
      setter.join();
      EXPECT_GE(firedAt - setAt, milliseconds(ms)) << "set(" << ms << ")";
      EXPECT_LT(firedAt - setAt, milliseconds(ms + 100)) << "set(" << ms << ")";
    });
  }
}

TEST_P(TimerEventTest, DestroyedByAnotherTimersHandlerNeverFires) {
  onReactor([] {
    int victimFires = 0;
    FnHandler victimHandler([&](Event*) { ++victimFires; });
    auto victim = std::make_unique<TimerEvent>(&victimHandler);
    FnHandler killer([&](Event*) { victim.reset(); });
    TimerEvent first(&killer);
    first.set(0);
    victim->set(0);  // due in the same pass, after `first`
    std::this_thread::sleep_for(milliseconds(2));
    Reactor::run(0);
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(victimFires, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Pollers, TimerEventTest, ::testing::Values(PollerKind::kEpoll, PollerKind::kPoll), pollerName);

}  // namespace
}  // namespace tessary::testing
