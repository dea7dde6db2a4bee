// A thread's reactor context: released when the thread ends, safe for events
// that outlive it, misuse reported without harm, and kept apart from a
// forked child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "threads/event.h"
#include "threads/thread_context.h"
#include "threads/thread_stats.h"
#include "threads/thread_test_util.h"

namespace tessary::testing {
namespace {

using std::chrono::milliseconds;

TEST(ThreadContextTest, EndedThreadsReleaseTheirContextsAndDescriptors) {
  for (PollerKind kind : {PollerKind::kEpoll, PollerKind::kPoll}) {
    int before = openDescriptorCount();
    for (int i = 0; i < 20; ++i) {
      onReactorThread(kind, [] {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
        FnHandler handler;
        CountEvent* self = nullptr;
        FnHandler counted([&](Event*) { self->advanceReadCount(); });
        {
          FdEvent fd(&handler, fds[0], kReadable);
          TimerEvent timer(&handler);
          CountEvent count(&counted);
          self = &count;
          timer.set(1000);
          count.advanceWriteCount();
          Reactor::run(0);
        }
        ::close(fds[0]);
        ::close(fds[1]);
      });
    }
    EXPECT_EQ(openDescriptorCount(), before);
  }
}

TEST(ThreadContextTest, EventsOutlivingTheirThreadStaySafeToUseAndDestroy) {
  CapturedLog log;
  FnHandler handler;
  std::unique_ptr<TimerEvent> timer;
  std::unique_ptr<CountEvent> count;
  std::thread([&] {
    timer = std::make_unique<TimerEvent>(&handler);
    count = std::make_unique<CountEvent>(&handler);
    timer->set(5000);
  }).join();
  // The owner is gone: these reach a closed context and do nothing.
  timer->set(10);
  count->advanceWriteCount();
  timer.reset();
  count.reset();
  EXPECT_EQ(log.text().find("assertion failure"), std::string::npos) << log.text();
}

TEST(ThreadContextTest, MisuseIsReportedWithoutHarm) {
  CapturedLog log;
  onReactorThread(PollerKind::kEpoll, [] {
    // An event destroyed by its own handler.
    std::unique_ptr<TimerEvent> timer;
    FnHandler selfDestroying([&](Event*) { timer.reset(); });
    timer = std::make_unique<TimerEvent>(&selfDestroying);
    timer->set(0);
    std::this_thread::sleep_for(milliseconds(2));
    Reactor::run(0);
    EXPECT_EQ(timer, nullptr);
  });
  FnHandler handler;
  std::unique_ptr<CountEvent> count;
  std::thread owner([&] {
    count = std::make_unique<CountEvent>(&handler);
    // Destroyed by another thread while this one still lives.
    std::thread([&] { count.reset(); }).join();
  });
  owner.join();
  std::string text = log.text();
  EXPECT_NE(text.find("assertion failure: 1 == 0"), std::string::npos) << text;
  EXPECT_NE(text.find("assertion failure: tc == _owningContext"), std::string::npos) << text;
}

// The slots are a process-wide resource of ten, never given back.
TEST(ThreadContextTest, PerformanceSlotCountsHandledEventsAndSlotsRunOut) {
  bool slotLeft = true;
  onReactorThread(PollerKind::kEpoll, [&] {
    ThreadContext* tc = ThreadContext::get();
    tc->addPerf("reactor-under-test-long-name");
    if (tc->perfSlot() < 0) {
      slotLeft = false;  // taken by earlier runs in this process
      return;
    }
    EXPECT_EQ(std::string(thread_stats::perfSlot(tc->perfSlot()).name),
              "reactor-under-test-l");  // 20 characters kept
    // Each pass of run(0) counts once, whether its wait timed out or found
    // something; each handler call counts once more.
    struct Step {
      const char* what;
      bool timerDue;
      uint64_t handled;
    } steps[] = {
        {"nothing ready", false, 1},
        {"a timer due", true, 2},
        {"nothing ready again", false, 1},
    };
    FnHandler handler;
    TimerEvent timer(&handler);
    for (const Step& step : steps) {
      uint64_t before = thread_stats::perfSlot(tc->perfSlot()).handled;
      if (step.timerDue) {
        timer.set(0);
        std::this_thread::sleep_for(milliseconds(2));
      }
      Reactor::run(0);
      thread_stats::PerfSlotView slot = thread_stats::perfSlot(tc->perfSlot());
      EXPECT_EQ(slot.handled - before, step.handled) << step.what;
      EXPECT_EQ(slot.busySince, 0) << step.what;  // idle again
    }
  });
  int more = 0;
  while (thread_stats::acquirePerfSlot("filler") >= 0) ASSERT_LT(++more, thread_stats::kPerfSlots);
  EXPECT_EQ(thread_stats::acquirePerfSlot("one too many"), -1);
  if (!slotLeft) GTEST_SKIP() << "every slot was taken earlier in this process";
}

// A child of fork running the forking thread's reactor must neither take the
// parent's wake-ups nor change the parent's watch list.
TEST(ThreadContextTest, ForkedChildGetsAReactorOfItsOwn) {
  onReactorThread(PollerKind::kEpoll, [] {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    int fires = 0;
    FnHandler handler([&](Event*) { ++fires; });
    {
      FdEvent event(&handler, fds[0], kReadable);
      pid_t child = fork();
      if (child == 0) {
        // Dropping the watch here must not drop the parent's.
        event.enabled(false);
        Reactor::run(0);
        _exit(0);
      }
      ASSERT_GT(child, 0);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_EQ(write(fds[1], "x", 1), 1);
      Reactor::run(0);
      EXPECT_EQ(fires, 1);
    }
    ::close(fds[0]);
    ::close(fds[1]);
  });
}

}  // namespace
}  // namespace tessary::testing
