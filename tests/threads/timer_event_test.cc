// One-shot timers: order of expiry, re-arming, disabling, and setting from
// other threads, with each readiness interface under the reactor.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <random>
#include <string>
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
    // Intervals far enough apart that setting them all (slow under the
    // sanitizers) cannot reorder two groups.
    std::mt19937 random(7);
    const int intervals[] = {0, 50, 100, 150, 200};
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

// Timers re-armed, replaced and destroyed at random, with a few intervals
// mixed: each armed timer fires once, and in the order of its expiry as
// bracketed by the clock around its last set().
TEST_P(TimerEventTest, RandomReArmsKeepTheQueueInExpiryOrder) {
  onReactor([] {
    auto nowNs = [] {
      return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    };
    struct Slot {
      std::unique_ptr<TimerEvent> timer;
      int64_t earliest = 0, latest = 0;  // expiry bounds, ns
      bool armed = false;
      int fires = 0;
    };
    constexpr int kTimers = 24;  // few, so that neighbours are re-armed often
    std::vector<Slot> slots(kTimers);
    std::vector<int> order;
    std::vector<std::unique_ptr<FnHandler>> handlers;
    for (int i = 0; i < kTimers; ++i) {
      handlers.push_back(std::make_unique<FnHandler>([&slots, &order, i](Event*) {
        ++slots[size_t(i)].fires;
        order.push_back(i);
      }));
      slots[size_t(i)].timer = std::make_unique<TimerEvent>(handlers.back().get());
    }
    std::mt19937 random(11);
    const int intervals[] = {5, 10, 20, 40};
    for (int step = 0; step < 4000; ++step) {
      Slot& s = slots[random() % kTimers];
      if (random() % 8 == 0) {  // replaced: the old one leaves the queue
        s.timer = std::make_unique<TimerEvent>(handlers[size_t(&s - slots.data())].get());
        s.armed = false;
        continue;
      }
      int ms = intervals[random() % 4];
      int64_t before = nowNs();
      s.timer->set(ms);
      s.earliest = before + int64_t(ms) * 1000000;
      s.latest = nowNs() + int64_t(ms) * 1000000;
      s.armed = true;
    }
    size_t armed = 0;
    for (const Slot& s : slots) armed += s.armed;
    runUntil([&] { return order.size() >= armed; });
    Reactor::run(50);
    ASSERT_EQ(order.size(), armed);
    for (const Slot& s : slots) EXPECT_EQ(s.fires, s.armed ? 1 : 0);
    for (size_t k = 1; k < order.size(); ++k)
      EXPECT_LE(slots[size_t(order[k - 1])].earliest, slots[size_t(order[k])].latest) << "fire " << k;
  });
}

// A timer re-armed in its handler is queued only when the handler returns,
// after a timer set later with the same interval: it must still go first.
TEST_P(TimerEventTest, ReArmedInItsHandlerGoesBeforeATimerSetLaterMeanwhile) {
  onReactor([] {
    std::string fired;
    TimerEvent* a = nullptr;
    TimerEvent* b = nullptr;
    FnHandler handlerA([&](Event*) {
      fired += 'a';
      if (fired.size() == 1) {
        a->set(20);
        b->set(20);
      }
    });
    FnHandler handlerB([&](Event*) { fired += 'b'; });
    TimerEvent timerA(&handlerA), timerB(&handlerB);
    a = &timerA;
    b = &timerB;
    timerA.set(0);
    runUntil([&] { return fired.size() == 3; });
    EXPECT_EQ(fired, "aab");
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

// The reactor's debug log shows each pass's sleep limit: a timer past due
// must fire in the first pass, and the wait be given a zero limit, never a
// negative one (which would mean no limit).
TEST_P(TimerEventTest, PastDueTimerFiresInTheFirstPassWithoutSleeping) {
  struct Case {
    const char* what;
    bool timer;
    int ms;
    int waitBeforeRunMs;
  } cases[] = {
      {"set(5), run 20 ms later", true, 5, 20},
      {"set(0)", true, 0, 0},
      {"set(-50)", true, -50, 0},
      {"nothing due", false, 0, 0},
  };
  onReactor([&cases] {
    for (const Case& c : cases) {
      int fires = 0;
      FnHandler handler([&](Event*) { ++fires; });
      TimerEvent timer(&handler);
      if (c.timer) timer.set(c.ms);
      std::this_thread::sleep_for(milliseconds(c.waitBeforeRunMs));
      std::string text;
      {
        CapturedLog log;
        _event_debug = true;
        Reactor::run(0);
        _event_debug = false;
        text = log.text();
      }
      EXPECT_EQ(fires, c.timer ? 1 : 0) << c.what;
      EXPECT_NE(text.find("will sleep: 0.0\n"), std::string::npos) << c.what << ": " << text;
      EXPECT_EQ(text.find("will sleep: -"), std::string::npos) << c.what << ": " << text;
    }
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
