/*
 * Tests DelayedEvent, a slot that one thread completes with a value or an error while another
 * thread waits for it. Each event gets an id at construction, and ids are unique across threads.
 * lockById finds a live event by that id and holds it until release(), and a waiter in waitResult
 * resumes only after that release. moreTime() extends a timed wait, and a listener hears of a
 * release only once the event is complete. DelayedEvent2 is used through the same calls.
 */
#include "core/delayed_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace tessary {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(DelayedEventTest, IdsAreUniqueNonZeroAndIncreaseByOne) {
  std::vector<int64_t> ids[2];
  auto make = [](std::vector<int64_t>* out) {
    for (int i = 0; i < 2000; ++i) {
      DelayedEvent e;
      out->push_back(e.id());
    }
  };
  std::thread a(make, &ids[0]), b(make, &ids[1]);
  a.join();
  b.join();
  std::vector<int64_t> all(ids[0]);
  all.insert(all.end(), ids[1].begin(), ids[1].end());
  std::sort(all.begin(), all.end());
  EXPECT_GT(all.front(), 0);
  EXPECT_EQ(std::set<int64_t>(all.begin(), all.end()).size(), all.size());
  // 4000 ids from two threads that are all distinct and span exactly size-1 must be consecutive,
  // for example N through N+3999, with no gaps or repeats.
  EXPECT_EQ(all.back() - all.front(), static_cast<int64_t>(all.size()) - 1);
}

TEST(DelayedEventTest, LockByIdFindsOnlyLiveEvents) {
  int64_t id;
  {
    DelayedEvent e;
    id = e.id();
    DelayedEvent* found = DelayedEvent::lockById(id);
    ASSERT_EQ(found, &e);
    found->release();
  }
  // Once the event is destroyed its id finds nothing, and 0 is never handed out as an id.
  EXPECT_EQ(DelayedEvent::lockById(id), nullptr);
  EXPECT_EQ(DelayedEvent::lockById(0), nullptr);
}

TEST(DelayedEventTest, WaiterSeesValueOrError) {
  DelayedEvent value;
  int payload = 7;
  std::thread([&] { value.setValue(&payload); }).join();
  value.waitResult();
  EXPECT_TRUE(value.isDone());
  EXPECT_FALSE(value.isError());
  EXPECT_EQ(value.value(), &payload);

  DelayedEvent failed;
  std::string message = "no such asset";
  std::thread([&] { failed.setError(message.c_str(), 29); }).join();
  message = "overwritten";  // the event keeps its own copy
  ASSERT_TRUE(failed.waitResult(1000));
  EXPECT_TRUE(failed.isError());
  EXPECT_EQ(failed.errorCode(), 29);
  EXPECT_STREQ(failed.errorMessage(), "no such asset");

  DelayedEvent2 bare;
  bare.setError(13);
  EXPECT_TRUE(bare.waitResult(10));
  EXPECT_EQ(bare.errorCode(), 13);
  EXPECT_EQ(bare.errorMessage(), nullptr);
}

TEST(DelayedEventTest, TimedWaitGivesUpWhenNobodyAnswers) {
  DelayedEvent2 e;
  auto start = Clock::now();
  EXPECT_FALSE(e.waitResult(100));
  EXPECT_GE(Clock::now() - start, milliseconds(95));
  EXPECT_FALSE(e.isDone());
}

// Six nudges 100 ms apart keep a 200 ms wait alive past 600 ms. After the last nudge the 200 ms
// interval lapses, about 800 ms in all.
TEST(DelayedEventTest, MoreTimeExtendsTheWaitUntilTheCallsStop) {
  DelayedEvent e;
  std::atomic<bool> stop{false};
  std::thread nudger([&] {
    for (int i = 0; i < 6 && !stop; ++i) {
      std::this_thread::sleep_for(milliseconds(100));
      e.moreTime();
    }
  });
  auto start = Clock::now();
  EXPECT_FALSE(e.waitResult(200));
  auto waited = Clock::now() - start;
  stop = true;
  nudger.join();
  EXPECT_GE(waited, milliseconds(600));   // kept waiting while asked
  EXPECT_LT(waited, milliseconds(2000));  // and gave up once the calls stopped
}

TEST(DelayedEventTest, WaiterResumesOnlyAfterTheHandlerReleases) {
  DelayedEvent e;
  std::atomic<bool> released{false};
  std::thread handler([&] {
    DelayedEvent* found = DelayedEvent::lockById(e.id());
    ASSERT_NE(found, nullptr);
    found->setValue(nullptr);
    // The result is set before this pause, yet waitResult must not return until release(), so
    // released is already true when it does.
    std::this_thread::sleep_for(milliseconds(50));
    released = true;
    found->release();
  });
  e.waitResult();
  EXPECT_TRUE(released);
  handler.join();
}

class RecordingListener : public DelayedEventListener {
 public:
  void onDelayedEventChange(DelayedEvent* event) override { seen.push_back(event); }
  std::vector<DelayedEvent*> seen;
};

TEST(DelayedEventTest, ReleaseTellsTheListenerOnlyOnceComplete) {
  RecordingListener listener;
  DelayedEvent e(&listener);
  // A release with no result set does not call the listener.
  DelayedEvent::lockById(e.id())->release();
  EXPECT_TRUE(listener.seen.empty());
  DelayedEvent* found = DelayedEvent::lockById(e.id());
  found->setError(14);
  found->release();
  ASSERT_EQ(listener.seen.size(), 1u);
  EXPECT_EQ(listener.seen[0], &e);
}

TEST(DelayedEventTest, ManyOutstandingEventsStayFindable) {
  std::vector<std::unique_ptr<DelayedEvent>> events;
  for (int i = 0; i < 10000; ++i) events.push_back(std::make_unique<DelayedEvent>());
  // Every 997th of the 10000 events, 11 in all, is looked up.
  for (int i = 0; i < 10000; i += 997) {
    DelayedEvent* found = DelayedEvent::lockById(events[static_cast<size_t>(i)]->id());
    ASSERT_EQ(found, events[static_cast<size_t>(i)].get());
    found->release();
  }
  // An id a million past the first lies beyond every event made here, so the lookup finds nothing.
  EXPECT_EQ(DelayedEvent2::lockById(events[0]->id() + 1000000), nullptr);
}

}  // namespace
}  // namespace tessary
