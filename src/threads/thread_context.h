// ThreadContext: the event reactor of one thread.
//
// Each thread that waits for work owns one context, created on first use and
// freed when the thread ends. The thread runs it in slices with
// Reactor::run(ms); other threads reach it only by advancing a CountEvent's
// write count, setting a TimerEvent, enabling an FdEvent or asking it to stop,
// all of which wake it through a private eventfd (the nudge).
//
// Dispatch order within a pass: due counters as soon as the nudge is seen,
// expired timers (earliest first; equal expiries in the order they were
// set), then ready descriptors, least recently fired first, each at most once
// per pass.
#ifndef TESSARY_THREADS_THREAD_CONTEXT_H_
#define TESSARY_THREADS_THREAD_CONTEXT_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/critical_block.h"
#include "threads/event.h"
#include "threads/poller.h"

namespace tessary {

// When set, reactors log their sleeps and wait results. Nothing in the
// library sets it.
extern std::atomic<bool> _event_debug;

class ThreadContext {
 public:
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;

  // The calling thread's context, created on first use.
  static ThreadContext* get();
  // The calling thread's context, or null when it has none yet.
  static ThreadContext* current();
  // Has fn(arg, context) called on the calling thread when its context is
  // created (fn null: nothing is called). Lets the owner of a thread learn of
  // the context without creating one for a thread that never runs a reactor.
  static void onCreate(void (*fn)(void* arg, ThreadContext* context), void* arg);
  // The readiness interface of contexts created from now on (epoll unless
  // changed; the poll one exists for comparison and as a fallback).
  static void setPollerKind(PollerKind kind);

  // Runs the reactor on its own thread: for `ms` milliseconds when ms >= 0
  // (0: one pass that does not sleep), for ever when ms < 0, and returns at
  // once after requestStop().
  void run(int ms);

  // Gives the context the next per-thread performance slot under `name`.
  void addPerf(const char* name);
  int perfSlot() const { return _perfSlot; }

  // Wakes the reactor if it may be sleeping. Any thread.
  void nudge();
  // Makes run() return as soon as possible, now and in every later call.
  // Any thread.
  void requestStop();
  bool stopRequested() const { return _stopRequested.load(std::memory_order_acquire); }

  bool isOwnerThread() const { return current() == this; }
  // The owning thread has ended: nothing will run this context again.
  bool isClosed() const { return _closed.load(std::memory_order_acquire); }
  PollerKind pollerKind() const { return _pollerKind; }

  // Holders (events, daemon threads) keep the context's memory alive past
  // its thread's end.
  void acquire() { _refs.fetch_add(1, std::memory_order_relaxed); }
  void release();

  // Used by the events' constructors, destructors and setters only.
  void schedule(FdEvent* e);
  void unschedule(FdEvent* e);
  void fdEnabledChanged(FdEvent* e);
  void schedule(CountEvent* e);
  void unschedule(CountEvent* e);
  void schedule(TimerEvent* e, int ms);  // (re)arms; any thread
  void unschedule(TimerEvent* e);
  void setTimerEnabled(TimerEvent* e, bool on);
  bool isTimerQueued(TimerEvent* e);
  // Reports destruction of an event off its thread or inside its handler.
  void checkDestroy(Event* e, const char* ownerText);

 private:
  struct Candidate {
    uint64_t order;
    FdEvent* event;
    size_t ready;  // index into _ready
  };

  ThreadContext();
  ~ThreadContext();

  static void threadEnded(void* context);  // thread-specific-data destructor
  static void afterForkInChild();

  // Releases the kernel objects when the owning thread ends; left-over events
  // stay valid and may be destroyed from any thread afterwards.
  void close();
  void afterFork();
  void openNudge();

  void pass(int64_t deadline);
  int64_t sleepFor(int64_t now, int64_t deadline);
  void fireExpiredCounts();
  void fireExpiredTimers(int64_t now);
  void dispatchDescriptors();
  // Calls the handler; false when the event was destroyed by it.
  bool fire(Event* e);
  void drainNudge();
  void applyRemoteChanges();

  void fireFd(FdEvent* e);
  std::vector<FdEvent*>& eventsOn(int fd);
  void syncInterest(int fd, bool renew);
  void descriptorClosed(int fd, int err);
  void writeNudge();

  void insertTimer(TimerEvent* t);  // timer lock held
  void unlinkTimer(TimerEvent* t);  // timer lock held

  // Timers: guarded by _timerLock. For each interval in use, the timer last
  // queued with it: a timer set later with the same interval expires no
  // earlier, so its place is found from there instead of from the tail
  // (where a short interval among many long ones would walk past them all).
  CriticalBlock _timerLock;
  TimerEvent* _timerHead = nullptr;
  TimerEvent* _timerTail = nullptr;
  std::unordered_map<int, TimerEvent*> _lastQueuedByInterval;

  // Descriptors and counters: owning thread only (after the thread's end,
  // under _endedLock).
  uint64_t _nextOrder = 1;
  bool _listChanged = false;  // an FdEvent was unscheduled
  std::vector<std::vector<FdEvent*>> _byFd;
  CountEvent* _countHead = nullptr;
  uint64_t _countListVersion = 0;
  Event* _firingEvent = nullptr;
  bool _running = false;
  std::vector<Readiness> _ready;
  std::vector<Candidate> _candidates;
  std::unique_ptr<Poller> _poller;
  PollerKind _pollerKind;
  int _perfSlot = -1;

  // Descriptor interest changed from other threads, applied on the next pass.
  std::mutex _remoteLock;
  std::vector<int> _remoteFds;
  std::atomic<bool> _remotePending{false};

  // The nudge: armed while a scan of the counters may have missed an
  // advance, so that one write wakes the reactor and later ones are skipped.
  std::atomic<bool> _nudgeArmed{false};
  std::mutex _nudgeLock;  // guards _nudgeFd against close()
  int _nudgeFd = -1;

  std::atomic<bool> _stopRequested{false};
  std::atomic<bool> _closed{false};
  std::mutex _endedLock;
  std::atomic<int> _refs{1};  // the thread's own reference
};

class Reactor {
 public:
  // Runs the calling thread's context; see ThreadContext::run.
  static void run(int ms) { ThreadContext::get()->run(ms); }
};

}  // namespace tessary

#endif  // TESSARY_THREADS_THREAD_CONTEXT_H_
