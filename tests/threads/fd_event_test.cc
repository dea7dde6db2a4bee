// Descriptor readiness: any descriptor number, least recently fired first,
// handlers that change the event set mid-pass, and descriptors closed under
// an enabled event; with each readiness interface under the reactor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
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

// Runs each test once per poller kind, on a reactor thread built for that kind.
class FdEventTest : public ::testing::TestWithParam<PollerKind> {
 protected:
  void onReactor(const std::function<void()>& body) { onReactorThread(GetParam(), body); }
};

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    // The ends are non-blocking, so poke() and drainOne() never block a reactor pass; if pipe2
    // fails the test is marked failed and the ends stay -1, which the destructor skips.
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2";
  }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  int readEnd() const { return fds[0]; }
  void poke() const { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  static void drainOne(int fd) {
    char c;
    (void)!read(fd, &c, 1);
  }
};

int64_t threadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // For example 2 s and 345678901 ns gives 2000 + 345 = 2345 ms.
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

TEST_P(FdEventTest, DescriptorsNumberedAboveTheOldSetSizeWork) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // Raises the soft descriptor limit to the hard one so that dup2 can reach the high numbers tried
  // below.
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_GT(limit.rlim_cur, 2048u) << "the hard descriptor limit is too low for this test";
  // Example: a hard limit of 524288 gives top = 524288 - 8 = 524280; the cap at 1 << 20 keeps the
  // value within int.
  const int top = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 8;

  // 1024 is the classic select() set size, so the numbers test descriptors at and above it.
  for (int number : {1024, 1500, top}) {
    onReactor([number] {
      Pipe p;
      // dup2 puts the pipe's read end at exactly this number, and the event watches that number.
      ASSERT_EQ(dup2(p.fds[0], number), number);
      int fired = -1;
      FnHandler handler([&](Event* e) {
        auto* fe = static_cast<FdEvent*>(e);
        fired = fe->fd();
        Pipe::drainOne(fe->fd());
      });
      {
        FdEvent event(&handler, number, kReadable);
        p.poke();
        Reactor::run(0);
        Reactor::run(0);
      }
      ::close(number);
      EXPECT_EQ(fired, number);
    });
  }
}

// Each step makes some descriptors readable and runs one pass; the ready
// ones fire least recently fired first (new events count as fired when made).
TEST_P(FdEventTest, ReadyEventsFireLeastRecentlyFiredFirst) {
  // Trace: after ABC the order is A, B, C; after A it becomes B, C, A, so ABC fires as BCA. C and
  // A then fire as CA, leaving B least recent, so BA fires with B first.
  struct Step {
    std::string ready;
    std::string expected;
  } steps[] = {
      {"ABC", "ABC"},  // in the order made
      {"A", "A"},      // A is now the most recently fired
      {"ABC", "BCA"},
      {"CA", "CA"},
      {"BA", "BA"},
      {"", ""},
  };
  onReactor([&] {
    Pipe pipes[3];
    std::string fired;
    std::vector<std::unique_ptr<FnHandler>> handlers;
    std::vector<std::unique_ptr<FdEvent>> events;
    for (int i = 0; i < 3; ++i) {
      handlers.push_back(std::make_unique<FnHandler>([&fired, i](Event* e) {
        fired += char('A' + i);
        Pipe::drainOne(static_cast<FdEvent*>(e)->fd());
      }));
      events.push_back(std::make_unique<FdEvent>(handlers.back().get(), pipes[i].readEnd(), kReadable));
    }
    for (const Step& step : steps) {
      // Each poke writes one byte and each handler drains one, so a pipe is ready only in the step
      // that pokes it.
      for (char c : step.ready) pipes[c - 'A'].poke();
      fired.clear();
      Reactor::run(0);
      EXPECT_EQ(fired, step.expected) << "ready " << step.ready;
    }
  });
}

TEST_P(FdEventTest, AnAlwaysReadyDescriptorFiresOncePerPass) {
  onReactor([] {
    Pipe always, other;
    // This byte is never read, so the descriptor stays readable on every pass.
    always.poke();
    std::string fired;
    FnHandler a([&](Event*) { fired += 'a'; });  // never drains
    FnHandler b([&](Event* e) {
      fired += 'b';
      Pipe::drainOne(static_cast<FdEvent*>(e)->fd());
    });
    FdEvent ea(&a, always.readEnd(), kReadable);
    FdEvent eb(&b, other.readEnd(), kReadable);
    for (int pass = 0; pass < 3; ++pass) {
      other.poke();
      Reactor::run(0);
    }
    // Both fire once per pass, a before b each time: having fired first, a is again the least
    // recently fired one.
    EXPECT_EQ(fired, "ababab");
  });
}

TEST_P(FdEventTest, KindsFireOnTheMatchingReadiness) {
  onReactor([] {
    struct Case {
      const char* what;
      int kind;
      bool dataWaiting;
      bool peerClosed;
      bool fires;
    } cases[] = {
        {"idle socket, read", kReadable, false, false, false},
        {"data waiting, read", kReadable, true, false, true},
        {"idle socket, write", kWritable, false, false, true},
        {"data waiting, exceptional", kExceptional, true, false, false},
        {"peer closed, read", kReadable, false, true, true},
    };
    for (const Case& c : cases) {
      int pair[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
      if (c.dataWaiting) {
        ASSERT_EQ(write(pair[1], "x", 1), 1);
      }
      // Closing the peer before the event is made leaves the read end at end-of-file, which counts
      // as readable.
      if (c.peerClosed) ::close(pair[1]);
      int fires = 0;
      FnHandler handler([&](Event*) { ++fires; });
      {
        FdEvent event(&handler, pair[0], c.kind);
        Reactor::run(0);
      }
      EXPECT_EQ(fires > 0, c.fires) << c.what;
      ::close(pair[0]);
      // pair[1] is closed here only if the case did not close it already.
      if (!c.peerClosed) ::close(pair[1]);
    }
  });
}

TEST_P(FdEventTest, EventDestroyedByAnEarlierHandlerInThePassNeverFires) {
  onReactor([] {
    Pipe first, second, third;
    std::string fired;
    std::unique_ptr<FdEvent> victim;
    FnHandler killer([&](Event* e) {
      fired += 'k';
      Pipe::drainOne(static_cast<FdEvent*>(e)->fd());
      // The victim was ready in this same pass; the test expects it not to fire once it has been
      // destroyed.
      victim.reset();
    });
    FnHandler other([&](Event* e) {
      fired += char('0' + static_cast<FdEvent*>(e)->fd() % 10);
      Pipe::drainOne(static_cast<FdEvent*>(e)->fd());
    });
    FdEvent k(&killer, first.readEnd(), kReadable);
    victim = std::make_unique<FdEvent>(&other, second.readEnd(), kReadable);
    FdEvent survivor(&other, third.readEnd(), kReadable);
    first.poke();
    second.poke();
    third.poke();
    Reactor::run(0);
    // Handler "other" labels each firing with the last digit of its descriptor number, so only the
    // survivor's digit may follow "k".
    EXPECT_EQ(fired, std::string("k") + char('0' + third.readEnd() % 10));
  });
}

TEST_P(FdEventTest, EventMadeByAHandlerWaitsForTheNextPass) {
  onReactor([] {
    Pipe trigger, late;
    late.poke();
    std::string fired;
    std::unique_ptr<FdEvent> made;
    FnHandler lateHandler([&](Event* e) {
      fired += 'l';
      Pipe::drainOne(static_cast<FdEvent*>(e)->fd());
    });
    FnHandler maker([&](Event* e) {
      fired += 'm';
      Pipe::drainOne(static_cast<FdEvent*>(e)->fd());
      // The new event's pipe is already readable, yet the test expects it to fire only in the next
      // pass.
      made = std::make_unique<FdEvent>(&lateHandler, late.readEnd(), kReadable);
    });
    FdEvent m(&maker, trigger.readEnd(), kReadable);
    trigger.poke();
    Reactor::run(0);
    EXPECT_EQ(fired, "m");
    Reactor::run(0);
    EXPECT_EQ(fired, "ml");
  });
}

// The owner's bug: a descriptor closed while its event is enabled must
// neither fire nor make the reactor spin. poll() reports the number invalid,
// which is logged; epoll lets go of the closed file by itself, silently.
TEST_P(FdEventTest, DescriptorClosedUnderAnEnabledEventNeverFiresNorSpins) {
  CapturedLog log;
  // Kept outside the lambda so the poll-only log check below can build the expected message after
  // the reactor thread is done.
  int closedFd = -1;
  onReactor([&] {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    int fires = 0;
    FnHandler handler([&](Event*) { ++fires; });
    {
      FdEvent event(&handler, fds[0], kReadable);
      ASSERT_EQ(write(fds[1], "x", 1), 1);
      closedFd = fds[0];
      ::close(fds[0]);
      int64_t cpuBefore = threadCpuMs();
      // Waits up to 300 ms; using under 100 ms of this thread's CPU shows that it slept instead of
      // looping on the closed descriptor.
      Reactor::run(300);
      EXPECT_LT(threadCpuMs() - cpuBefore, 100) << "the reactor spun";
      EXPECT_EQ(fires, 0);
    }
    ::close(fds[1]);
  });
  // Only poll() reports the closed number, so only that kind is expected to log it.
  if (GetParam() == PollerKind::kPoll) {
    EXPECT_NE(log.text().find("descriptor " + std::to_string(closedFd) + " cannot be watched"),
              std::string::npos)
        << log.text();
  }
}

// Dropping the last event on a descriptor that was already closed is not a
// failure to watch it: there is nothing left to watch.
TEST_P(FdEventTest, LettingGoOfAClosedDescriptorLogsNothing) {
  enum class LetGo { kDestroyed, kDisabled };
  for (LetGo how : {LetGo::kDestroyed, LetGo::kDisabled}) {
    CapturedLog log;
    onReactor([how] {
      int fds[2];
      ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
      FnHandler handler;
      auto event = std::make_unique<FdEvent>(&handler, fds[0], kReadable);
      ::close(fds[0]);
      // The disabled case keeps the event until the reset below, so letting go by disabling and
      // then by destruction are both covered.
      if (how == LetGo::kDestroyed) event.reset();
      else event->enabled(false);
      event.reset();
      ::close(fds[1]);
    });
    EXPECT_EQ(log.text().find("cannot be watched"), std::string::npos)
        << "let go by " << (how == LetGo::kDestroyed ? "destruction" : "disabling") << ": "
        << log.text();
  }
}

// A regular file is always ready to read and write and never exceptional,
// as poll() reports it; epoll refuses to watch one. Its events fire on every
// pass, beside the other descriptors, and the reactor does not sleep.
TEST_P(FdEventTest, RegularFileIsServedAsAlwaysReady) {
  struct Case {
    const char* what;
    int kind;
    bool fires;
  } cases[] = {
      {"read", kReadable, true},
      {"write", kWritable, true},
      {"exceptional", kExceptional, false},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    onReactor([&c] {
      FILE* file = tmpfile();
      ASSERT_NE(file, nullptr);
      Pipe other;
      std::string fired;
      FnHandler onFile([&](Event*) { fired += 'f'; });
      FnHandler onPipe([&](Event* e) {
        fired += 'p';
        Pipe::drainOne(static_cast<FdEvent*>(e)->fd());
      });
      {
        // fileEvent is made before pipeEvent, so it fires first in a pass.
        FdEvent fileEvent(&onFile, fileno(file), c.kind);
        FdEvent pipeEvent(&onPipe, other.readEnd(), kReadable);
        other.poke();
        Reactor::run(0);
        Reactor::run(0);
        // "fpf": the first pass fires both; the second fires only the file, because the pipe's
        // byte has been drained.
        EXPECT_EQ(fired, c.fires ? "fpf" : "p") << c.what;
        EXPECT_TRUE(fileEvent.isEnabled()) << c.what;
        if (c.fires) {
          // Ready all along: the passes do not sleep.
          fired.clear();
          // With a descriptor that is always ready, a 100 ms run keeps making passes, so more than
          // five firings show it never slept.
          Reactor::run(100);
          EXPECT_GT(fired.size(), 5u) << c.what;
        }
      }
      fclose(file);
    });
    // Serving a regular file must not log it as closed, whichever poller is used.
    EXPECT_EQ(log.text().find("closed while"), std::string::npos) << c.what << ": " << log.text();
  }
}

TEST_P(FdEventTest, EnablingFromAnotherThreadWakesTheReactor) {
  onReactor([] {
    Pipe p;
    p.poke();
    std::atomic<FdEvent*> shared{nullptr};
    // The handler requests a stop so that run(-1) below returns after the first firing.
    FnHandler handler([&](Event*) { ThreadContext::current()->requestStop(); });
    FdEvent event(&handler, p.readEnd(), kReadable);
    event.enabled(false);
    Reactor::run(0);  // readable, but disabled: nothing fires
    // The atomic pointer hands the event to the enabler thread.
    shared = &event;
    std::thread enabler([&] {
      std::this_thread::sleep_for(milliseconds(30));
      shared.load()->enabled(true);
    });
    auto start = Clock::now();
    Reactor::run(-1);  // returns once the handler has run
    enabler.join();
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
  });
}

// pollerName gives each instance its name, one for epoll and one for poll.
INSTANTIATE_TEST_SUITE_P(Pollers, FdEventTest, ::testing::Values(PollerKind::kEpoll, PollerKind::kPoll), pollerName);

}  // namespace
}  // namespace tessary::testing
