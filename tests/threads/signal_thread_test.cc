// The signal thread. It changes the signal mask and dispositions of the whole
// process and ends it on SIGTERM, so each case runs in a process of its own
// and reports through its exit status: 0 when every check held, otherwise
// the number of the check that failed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/assert.h"
#include "threads/daemon_thread.h"
#include "threads/event.h"
#include "threads/thread_stats.h"
#include "threads/thread_test_util.h"

namespace tessary::testing {
namespace {

using std::chrono::milliseconds;

class SignalThreadTest : public ::testing::Test {
 protected:
  // The threadsafe style runs each death-test child as a fresh run of the test binary instead of a
  // fork of this multithreaded process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Ends the child process either way: with the failure number, or with 0, which is what each
// EXPECT_EXIT waits for.
[[noreturn]] void check(bool ok, int failure) {
  if (!ok) _exit(failure);
  _exit(0);
}

class RecordingChildListener : public ChildListener {
 public:
  // Called from the signal thread and read from the test code, hence the lock; calls without
  // resource usage are not recorded.
  void onChildExit(pid_t pid, int status, const struct rusage* usage) override {
    std::lock_guard<std::mutex> hold(_mutex);
    if (usage != nullptr) _reaped.emplace_back(pid, status);
  }
  // Returns a copy, so the caller can inspect it without holding the lock.
  std::vector<std::pair<pid_t, int>> reaped() {
    std::lock_guard<std::mutex> hold(_mutex);
    return _reaped;
  }

 private:
  std::mutex _mutex;
  std::vector<std::pair<pid_t, int>> _reaped;
};

pid_t childExitingWith(int status, int afterMs) {
  pid_t pid = fork();
  if (pid == 0) {
    // The delay lets the parent register the pid before the child exits.
    usleep(static_cast<useconds_t>(afterMs) * 1000);
    _exit(status);
  }
  return pid;
}

[[noreturn]] void reapOnlyRegisteredChildren() {
  // Static, so the listener outlives this frame for as long as the signal thread may call it.
  static RecordingChildListener listener;
  if (DaemonThread::attachMainThread(&listener, false) != 0) _exit(1);
  // Only the first child is registered; it exits with 3 after 100 ms, the other with 4 after 200
  // ms.
  pid_t registered = childExitingWith(3, 100);
  pid_t other = childExitingWith(4, 200);
  thread_stats::registerChild(registered);
  if (!eventually([] { return !listener.reaped().empty(); })) _exit(2);
  auto reaped = listener.reaped();
  // Exactly one child may have been reaped, and it must be the registered one.
  if (reaped.size() != 1 || reaped[0].first != registered) _exit(3);
  if (!WIFEXITED(reaped[0].second) || WEXITSTATUS(reaped[0].second) != 3) _exit(4);
  auto left = thread_stats::registeredChildren();
  // Once reaped, the child must no longer be listed as registered.
  if (std::find(left.begin(), left.end(), registered) != left.end()) _exit(5);
  // The other child's status is still there for its own waiter.
  int status = 0;
  // This waitpid succeeds only if the signal thread left the unregistered child alone.
  if (waitpid(other, &status, 0) != other) _exit(6);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 4) _exit(7);
  // Checked again after the other child has exited, so a late reap of it would also fail this.
  check(listener.reaped().size() == 1, 8);
}

TEST_F(SignalThreadTest, ReapsRegisteredChildrenAndLeavesOthersToTheirWaiter) {
  EXPECT_EXIT(reapOnlyRegisteredChildren(), ::testing::ExitedWithCode(0), "");
}

[[noreturn]] void terminateInOrder() {
  // Static, so the handler outlives this frame; write() sends the text straight to the stderr
  // descriptor that EXPECT_EXIT matches.
  static struct : ShutdownHandler {
    void onShutdown() override {
      static const char kText[] = "shutdown handler ran\n";
      (void)!write(STDERR_FILENO, kText, sizeof kText - 1);
    }
  } handler;
  // Added before attachMainThread, so it is in place when the signal thread sees SIGTERM.
  s_addShutdownHandler(&handler);
  if (DaemonThread::attachMainThread(nullptr, false) != 0) _exit(1);
  // A thread still at work when the process is told to stop.
  std::thread([] {
    // Loops for ever, so the exit status shows that the signal thread ends the process without
    // waiting for other threads.
    for (;;) std::this_thread::sleep_for(milliseconds(1));
  }).detach();
  kill(getpid(), SIGTERM);
  // If the process is still alive after ten seconds, it exits with 2 instead of 0.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  _exit(2);  // the signal thread should have ended the process
}

TEST_F(SignalThreadTest, TermRunsTheShutdownHandlersAndEndsWithStatusZero) {
  EXPECT_EXIT(terminateInOrder(), ::testing::ExitedWithCode(0), "shutdown handler ran");
}

class RecordingHandler : public EventHandler {
 public:
  RecordingHandler(int id, std::vector<int>* log, std::mutex* mutex) : _id(id), _log(log), _mutex(mutex) {}
  void handleEvent(Event* e) override {
    // A call on a daemon thread with no event counts as on the signal thread and is logged as the
    // positive id; any other call is logged as the negative id.
    bool onSignalThread = DaemonThread::getCurrentThread() != nullptr && e == nullptr;
    std::lock_guard<std::mutex> hold(*_mutex);
    _log->push_back(onSignalThread ? _id : -_id);
  }

 private:
  int _id;
  std::vector<int>* _log;
  std::mutex* _mutex;
};

[[noreturn]] void registeredSignalsReachTheirHandlersNewestFirst() {
  static std::mutex mutex;
  static std::vector<int> calls;
  static RecordingHandler first(1, &calls, &mutex), second(2, &calls, &mutex), other(3, &calls, &mutex);
  DaemonThread::attachSignalHandler(SIGUSR1, &first);
  DaemonThread::attachSignalHandler(SIGUSR2, &other);
  // The second SIGUSR1 handler is attached after the first, so newest-first means it runs first:
  // {2, 1}.
  DaemonThread::attachSignalHandler(SIGUSR1, &second);
  if (DaemonThread::attachMainThread(nullptr, false) != 0) _exit(1);
  // Only SIGUSR1 is sent, so the SIGUSR2 handler must never be called.
  kill(getpid(), SIGUSR1);
  auto size = [] {
    std::lock_guard<std::mutex> hold(mutex);
    return calls.size();
  };
  if (!eventually([&] { return size() == 2; })) _exit(2);
  // A short extra wait, so that a third call would show up before the log is compared.
  std::this_thread::sleep_for(milliseconds(50));
  std::lock_guard<std::mutex> hold(mutex);
  if (calls != std::vector<int>{2, 1}) _exit(3);
  // The one SIGUSR1 must also be counted once in sigOther.
  check(thread_stats::snapshot().sigOther == 1, 4);
}

TEST_F(SignalThreadTest, RegisteredSignalsReachTheirHandlersNewestFirstOnTheSignalThread) {
  EXPECT_EXIT(registeredSignalsReachTheirHandlersNewestFirst(), ::testing::ExitedWithCode(0), "");
}

[[noreturn]] void signalOnAnotherThreadIsCounted() {
  static RecordingHandler handler(1, new std::vector<int>, new std::mutex);
  DaemonThread::attachSignalHandler(SIGUSR1, &handler);
  // Started before the mask is set: this thread takes the signal itself.
  std::atomic<bool> done{false};
  std::thread early([&] {
    while (!done) std::this_thread::sleep_for(milliseconds(1));
  });
  if (DaemonThread::attachMainThread(nullptr, false) != 0) _exit(1);
  std::this_thread::sleep_for(milliseconds(50));  // dispositions installed
  // Sent to the early thread alone, which received its signal mask before attachMainThread set it.
  pthread_kill(early.native_handle(), SIGUSR1);
  bool counted = eventually([] { return thread_stats::snapshot().sigWrongThread == 1; });
  // The result is taken first and the early thread is stopped and joined before check() ends the
  // process.
  done = true;
  early.join();
  check(counted, 2);
}

TEST_F(SignalThreadTest, SignalTakenByAnotherThreadIsCountedAndReported) {
  EXPECT_EXIT(signalOnAnotherThreadIsCounted(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessary::testing
