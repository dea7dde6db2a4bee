// Handing work to a reactor thread, timers and reactor passes, each beside a
// bare baseline written here: two threads handing a value through a
// mutex/condition queue, and through a pair of eventfds.
#include <benchmark/benchmark.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "threads/daemon_thread.h"
#include "threads/event.h"
#include "threads/op_target.h"
#include "threads/thread_context.h"

namespace tessary {
namespace {

// Producers may run this far ahead of the consumer, so that throughput
// includes the consumer's work.
constexpr uint64_t kMaxLag = 4096;

void waitUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::yield();
}

// ---- bare baselines

// Round trip through two eventfds: write one, the partner reads it and
// writes the other back.
void BM_BareEventfdPingPong(benchmark::State& state) {
  int there = eventfd(0, EFD_CLOEXEC), back = eventfd(0, EFD_CLOEXEC);
  std::thread partner([&] {
    uint64_t v;
    while (read(there, &v, sizeof v) == sizeof v && v == 1) (void)!write(back, &v, sizeof v);
  });
  uint64_t one = 1, v;
  for (auto _ : state) {
    (void)!write(there, &one, sizeof one);
    (void)!read(back, &v, sizeof v);
  }
  uint64_t stop = 2;
  (void)!write(there, &stop, sizeof stop);
  partner.join();
  close(there);
  close(back);
}
BENCHMARK(BM_BareEventfdPingPong)->UseRealTime();

// A queue of words under a mutex with a condition for its consumer.
class BareQueue {
 public:
  void push(uintptr_t v) {
    std::lock_guard<std::mutex> hold(_m);
    _q.push_back(v);
    if (_waiting) _cv.notify_one();
  }
  uintptr_t pop() {
    std::unique_lock<std::mutex> hold(_m);
    _waiting = true;
    _cv.wait(hold, [this] { return !_q.empty(); });
    _waiting = false;
    uintptr_t v = _q.front();
    _q.pop_front();
    return v;
  }

 private:
  std::mutex _m;
  std::condition_variable _cv;
  std::deque<uintptr_t> _q;
  bool _waiting = false;
};

void BM_BareCondQueuePingPong(benchmark::State& state) {
  BareQueue there, back;
  std::thread partner([&] {
    while (uintptr_t v = there.pop()) back.push(v);
  });
  for (auto _ : state) {
    there.push(1);
    benchmark::DoNotOptimize(back.pop());
  }
  there.push(0);
  partner.join();
}
BENCHMARK(BM_BareCondQueuePingPong)->UseRealTime();

// Producers push words, one consumer thread takes them.
struct BareSink {
  BareQueue queue;
  std::atomic<uint64_t> submitted{0}, consumed{0};
  std::thread consumer{[this] {
    while (queue.pop() != 0) consumed.fetch_add(1, std::memory_order_relaxed);
  }};
  ~BareSink() {
    queue.push(0);
    consumer.join();
  }
};

// Shared by every run and thread of a benchmark, and kept to the end: a
// thread may still be draining after another has left its loop.
void BM_BareQueueSubmit(benchmark::State& state) {
  static BareSink* sink = new BareSink;
  for (auto _ : state) {
    uint64_t n = sink->submitted.fetch_add(1, std::memory_order_relaxed) + 1;
    sink->queue.push(1);
    if ((n & 1023) == 0) waitUntil([&] { return sink->consumed.load() + kMaxLag >= n; });
  }
  waitUntil([&] { return sink->consumed.load() >= sink->submitted.load(); });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareQueueSubmit)->UseRealTime()->Threads(1)->Threads(2);

// ---- operation targets

class CountingTarget : public AsyncOpTarget {
 public:
  int execute(DeferredOp*) override {
    executed.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  std::atomic<uint64_t> executed{0};
};

class EchoTarget : public OpTarget {
 public:
  int execute(DeferredOp* op) override { return static_cast<int>(op->arg(1)); }
};

// A worker shaped like the system's: targets built on itself, then its
// reactor until stopped.
class Worker : public DaemonThread {
 public:
  Worker() {
    setDeleteOnExit(false);
    start();
  }
  ~Worker() override { stop(); }
  CountingTarget* async = nullptr;
  EchoTarget* sync = nullptr;

 protected:
  void run() override {
    CountingTarget a;
    EchoTarget s;
    async = &a;
    sync = &s;
    setInitialized();
    while (!stopRequested()) {
      Reactor::run(-1);
      processLaterList();
    }
  }
};

void BM_AsyncSubmit(benchmark::State& state) {
  static Worker* worker = new Worker;  // see BM_BareQueueSubmit
  static std::atomic<uint64_t> submitted{0};
  CountingTarget* target = worker->async;
  for (auto _ : state) {
    uint64_t n = submitted.fetch_add(1, std::memory_order_relaxed) + 1;
    (new DeferredOp)->execute(target);
    if ((n & 1023) == 0) waitUntil([&] { return target->executed.load() + kMaxLag >= n; });
  }
  waitUntil([&] { return target->executed.load() >= submitted.load(); });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AsyncSubmit)->UseRealTime()->Threads(1)->Threads(2);

void BM_SyncRoundTrip(benchmark::State& state) {
  Worker worker;
  DeferredOp op;
  op.setArg(1, 7);
  for (auto _ : state) benchmark::DoNotOptimize(op.execute(worker.sync));
}
BENCHMARK(BM_SyncRoundTrip)->UseRealTime();

// ---- timers

class NullHandler : public EventHandler {
 public:
  void handleEvent(Event*) override {}
};

// Re-arming with the interval every timer uses (a connection's lost timer
// on each read): the timer leaves the head and goes to the tail.
void BM_TimerRearmAtTail(benchmark::State& state) {
  NullHandler handler;
  std::vector<std::unique_ptr<TimerEvent>> timers;
  for (int64_t i = 0; i < state.range(0); ++i) {
    timers.push_back(std::make_unique<TimerEvent>(&handler));
    timers.back()->set(20000);
  }
  size_t next = 0;
  for (auto _ : state) {
    timers[next]->set(20000);
    if (++next == timers.size()) next = 0;
  }
  state.counters["queued"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TimerRearmAtTail)->Arg(10)->Arg(10000);

// Re-arming a shorter interval in front of every queued timer (a heartbeat
// among lost timers): the walk from the tail passes all of them.
void BM_TimerRearmBeforeLaterTimers(benchmark::State& state) {
  NullHandler handler;
  std::vector<std::unique_ptr<TimerEvent>> later;
  for (int64_t i = 0; i < state.range(0); ++i) {
    later.push_back(std::make_unique<TimerEvent>(&handler));
    later.back()->set(20000);
  }
  TimerEvent heartbeat(&handler);
  for (auto _ : state) heartbeat.set(4500);
  state.counters["queued"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TimerRearmBeforeLaterTimers)->Arg(10)->Arg(10000);

// A communications thread's timers: per connection a heartbeat (4500 ms)
// and a lost timer (20000 ms), both re-armed as traffic comes in.
void BM_TimerRearmConnections(benchmark::State& state) {
  NullHandler handler;
  std::vector<std::unique_ptr<TimerEvent>> heartbeat, lost;
  for (int64_t i = 0; i < state.range(0); ++i) {
    heartbeat.push_back(std::make_unique<TimerEvent>(&handler));
    lost.push_back(std::make_unique<TimerEvent>(&handler));
    heartbeat.back()->set(4500);
    lost.back()->set(20000);
  }
  size_t next = 0;
  for (auto _ : state) {
    lost[next]->set(20000);
    heartbeat[next]->set(4500);
    if (++next == lost.size()) next = 0;
  }
  state.counters["connections"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TimerRearmConnections)->Arg(10)->Arg(10000);

// ---- reactor passes

class CountingHandler : public EventHandler {
 public:
  void handleEvent(Event*) override { ++fired; }
  uint64_t fired = 0;
};

// One pass over `idle` descriptors that never become ready plus one that
// always is, on a reactor thread of the given kind.
void reactorPass(benchmark::State& state, PollerKind kind) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  std::thread([&] {
    ThreadContext::setPollerKind(kind);
    ThreadContext::get();
    ThreadContext::setPollerKind(PollerKind::kEpoll);
    NullHandler idleHandler;
    CountingHandler activeHandler;
    std::vector<int> fds;
    std::vector<std::unique_ptr<FdEvent>> events;
    for (int64_t i = 0; i < state.range(0); ++i) {
      int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      if (fd < 0) {
        state.SkipWithError("out of descriptors");
        break;
      }
      fds.push_back(fd);
      events.push_back(std::make_unique<FdEvent>(&idleHandler, fd, kReadable));
    }
    int active = eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC);  // readable until read: always
    {
      FdEvent activeEvent(&activeHandler, active, kReadable);
      for (auto _ : state) Reactor::run(0);
    }
    if (activeHandler.fired < static_cast<uint64_t>(state.iterations())) state.SkipWithError("the active descriptor was missed");
    events.clear();
    for (int fd : fds) close(fd);
    close(active);
  }).join();
  state.counters["idle"] = static_cast<double>(state.range(0));
}

void BM_ReactorPassEpoll(benchmark::State& state) { reactorPass(state, PollerKind::kEpoll); }
BENCHMARK(BM_ReactorPassEpoll)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime();

void BM_ReactorPassPoll(benchmark::State& state) { reactorPass(state, PollerKind::kPoll); }
BENCHMARK(BM_ReactorPassPoll)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime();

}  // namespace
}  // namespace tessary
