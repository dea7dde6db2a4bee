#include "threads/thread_context.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/assert.h"
#include "core/log.h"
#include "core/monotonic_clock.h"
#include "threads/thread_stats.h"

namespace tessary {

std::atomic<bool> _event_debug{false};

namespace {

pthread_key_t g_tlvar;
std::once_flag g_tlvarOnce;
thread_local ThreadContext* t_context = nullptr;
thread_local void (*t_onCreate)(void*, ThreadContext*) = nullptr;
thread_local void* t_onCreateArg = nullptr;
std::atomic<PollerKind> g_pollerKind{PollerKind::kEpoll};

constexpr int64_t kNsPerMs = 1000000;

}  // namespace

// ---- lifetime

ThreadContext* ThreadContext::current() { return t_context; }

ThreadContext* ThreadContext::get() {
  if (t_context != nullptr) return t_context;
  std::call_once(g_tlvarOnce, [] {
    pthread_key_create(&g_tlvar, &ThreadContext::threadEnded);
    pthread_atfork(nullptr, nullptr, &ThreadContext::afterForkInChild);
  });
  auto* context = new ThreadContext();
  t_context = context;
  pthread_setspecific(g_tlvar, context);
  if (t_onCreate != nullptr) t_onCreate(t_onCreateArg, context);
  return context;
}

void ThreadContext::onCreate(void (*fn)(void* arg, ThreadContext* context), void* arg) {
  t_onCreate = fn;
  t_onCreateArg = arg;
}

void ThreadContext::setPollerKind(PollerKind kind) { g_pollerKind.store(kind); }

ThreadContext::ThreadContext() : _poller(Poller::create(g_pollerKind.load())) {
  _pollerKind = _poller->kind();
  openNudge();
}

ThreadContext::~ThreadContext() {
  if (!_closed.load()) close();
}

void ThreadContext::threadEnded(void* context) {
  auto* tc = static_cast<ThreadContext*>(context);
  if (t_context == tc) t_context = nullptr;
  tc->close();
  tc->release();
}

void ThreadContext::release() {
  if (_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void ThreadContext::close() {
  {
    CriticalSection hold(_timerLock);
    _closed.store(true);
  }
  {
    std::lock_guard<std::mutex> hold(_nudgeLock);
    if (_nudgeFd >= 0) ::close(_nudgeFd);
    _nudgeFd = -1;
  }
  std::lock_guard<std::mutex> hold(_endedLock);
  _poller.reset();
}

void ThreadContext::openNudge() {
  _nudgeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (_nudgeFd < 0) {
    log(errno, "Unable to open eventfd() in ThreadContext.  Cannot Continue");
    _exit(1);
  }
  // Non-blocking from its creation: what can fail after that is watching it.
  int err = _poller->watch(_nudgeFd, kReadable, true);
  if (err != 0) {
    log(err, "Unable to watch the nudge descriptor when creating ThreadContext.  Cannot Continue");
    _exit(1);
  }
}

// A child of fork continues on the forking thread with that thread's
// context, whose eventfd and epoll instance it shares with the parent: it
// would take the parent's wake-ups and change the parent's watch list.
void ThreadContext::afterForkInChild() {
  if (t_context != nullptr) t_context->afterFork();
}

void ThreadContext::afterFork() {
  if (_closed.load()) return;
  _poller->afterFork();
  _poller->watch(_nudgeFd, 0, false);
  ::close(_nudgeFd);
  openNudge();
}

void ThreadContext::checkDestroy(Event* e, const char* ownerText) {
  if (_closed.load()) return;  // the owning thread has ended: nothing can race
  if (current() != this) {
    _tessary_assert(ownerText, __FILE__, __LINE__);
    return;
  }
  if (_firingEvent == e) {
    // Destroyed by its own handler: reported, and never touched again.
    _tessary_assert("1 == 0", __FILE__, __LINE__);
    _firingEvent = nullptr;
  }
}

void ThreadContext::addPerf(const char* name) {
  _perfSlot = thread_stats::acquirePerfSlot(name);
  if (_perfSlot < 0) log(0, "No free performance slot for thread %s", name);
}

// ---- wake-ups

void ThreadContext::nudge() {
  // Only the first advance after a scan of the counters writes; the scan
  // that follows the wake-up re-arms. The flag is read before it is
  // exchanged, so that the common case (already nudged) does not write it.
  if (!_nudgeArmed.load(std::memory_order_seq_cst)) return;
  if (!_nudgeArmed.exchange(false, std::memory_order_seq_cst)) return;
  if (_event_debug.load(std::memory_order_relaxed)) log(0, "nudging loop");
  writeNudge();
}

void ThreadContext::requestStop() {
  _stopRequested.store(true, std::memory_order_seq_cst);
  writeNudge();
}

void ThreadContext::writeNudge() {
  std::lock_guard<std::mutex> hold(_nudgeLock);
  if (_nudgeFd < 0) return;  // the thread has ended
  uint64_t one = 1;
  ssize_t rv = ::write(_nudgeFd, &one, sizeof one);
  // "pipe": the name that readers of the log know the wake-up channel by.
  if (rv != static_cast<ssize_t>(sizeof one))
    log(errno, "Unable to write nudge message to pipe. fd = %d, rv = %d", _nudgeFd,
        static_cast<int>(rv));
}

void ThreadContext::drainNudge() {
  uint64_t value;
  while (::read(_nudgeFd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

// ---- the loop

void ThreadContext::run(int ms) {
  if (current() != this) {
    _tessary_assert("tc == ThreadContext::get()", __FILE__, __LINE__);
    return;
  }
  if (_running) {
    _tessary_assert("!_running", __FILE__, __LINE__);  // run() from inside a handler
    return;
  }
  if (stopRequested()) return;
  _running = true;
  fireExpiredCounts();
  const int64_t deadline = ms >= 0 ? monotonicNowNs() + static_cast<int64_t>(ms) * kNsPerMs : -1;
  do {
    pass(deadline);
  } while (!stopRequested() && (deadline < 0 || monotonicNowNs() < deadline));
  _nudgeArmed.store(false, std::memory_order_seq_cst);
  _running = false;
}

void ThreadContext::pass(int64_t deadline) {
  fireExpiredTimers(monotonicNowNs());
  if (stopRequested()) return;
  int64_t sleep = sleepFor(monotonicNowNs(), deadline);
  bool debug = _event_debug.load(std::memory_order_relaxed);
  if (debug && sleep >= 0)  // seconds and microseconds; sleeps are set in int milliseconds
    log(0, "%p: will sleep: %d.%d", static_cast<void*>(this), static_cast<int>(sleep / 1000000000),
        static_cast<int>(sleep % 1000000000 / 1000));
  applyRemoteChanges();
  _ready.clear();
  int n = _poller->wait(sleep, &_ready);
  // "select": the name that readers of the debug log know the wait by.
  if (debug) log(n < 0 ? errno : 0, "%p: select returns: %d", static_cast<void*>(this), n);
  if (n < 0) return;  // interrupted: the next pass goes on

  bool nudged = false;
  for (Readiness& r : _ready) {
    if (r.fd != _nudgeFd) continue;
    nudged = true;
    r.kinds = 0;
    r.closed = false;
  }
  if (nudged) {
    drainNudge();
    fireExpiredCounts();
  }
  if (_perfSlot >= 0) thread_stats::perfSlotBusy(_perfSlot);
  dispatchDescriptors();
  if (_perfSlot >= 0) {
    thread_stats::perfSlotIdle(_perfSlot);
    thread_stats::perfSlotCountHandled(_perfSlot);
  }
}

int64_t ThreadContext::sleepFor(int64_t now, int64_t deadline) {
  int64_t sleep = -1;
  {
    CriticalSection hold(_timerLock);
    if (_timerHead != nullptr) sleep = std::max<int64_t>(0, _timerHead->_expiry - now);
  }
  if (deadline >= 0) {
    int64_t left = std::max<int64_t>(0, deadline - now);
    sleep = sleep < 0 ? left : std::min(sleep, left);
  }
  return sleep;
}

bool ThreadContext::fire(Event* e) {
  Event* outer = _firingEvent;
  _firingEvent = e;
  if (e->_handler != nullptr) e->_handler->handleEvent(e);
  bool alive = _firingEvent == e;
  _firingEvent = outer;
  return alive;
}

// ---- counters

void ThreadContext::schedule(CountEvent* e) {
  if (e == nullptr) {
    _tessary_assert("e != NULL", __FILE__, __LINE__);
    return;
  }
  e->_prev = nullptr;
  e->_next = _countHead;
  if (_countHead != nullptr) _countHead->_prev = e;
  _countHead = e;
  ++_countListVersion;
}

void ThreadContext::unschedule(CountEvent* e) {
  std::unique_lock<std::mutex> ended(_endedLock, std::defer_lock);
  if (_closed.load()) ended.lock();
  if (e->_prev != nullptr) e->_prev->_next = e->_next;
  else _countHead = e->_next;
  if (e->_next != nullptr) e->_next->_prev = e->_prev;
  e->_prev = e->_next = nullptr;
  ++_countListVersion;
}

void ThreadContext::fireExpiredCounts() {
  // Armed before the counts are read: an advance that this scan misses finds
  // the nudge armed and wakes the next wait.
  _nudgeArmed.store(true, std::memory_order_seq_cst);
  bool restart = true;
  while (restart) {
    restart = false;
    const uint64_t version = _countListVersion;
    for (CountEvent* c = _countHead; c != nullptr;) {
      CountEvent* next = c->_next;
      bool alive = true;
      while (alive && c->isDue()) {
        if (_perfSlot >= 0) thread_stats::perfSlotBusy(_perfSlot);
        thread_stats::countCountFired();
        c->_firing = true;
        alive = fire(c);
        if (alive) c->_firing = false;
        if (_perfSlot >= 0) {
          thread_stats::perfSlotIdle(_perfSlot);
          thread_stats::perfSlotCountHandled(_perfSlot);
        }
      }
      // A handler added or removed counters: `next` may be gone.
      if (_countListVersion != version) {
        restart = true;
        break;
      }
      c = next;
    }
  }
}

// ---- timers

void ThreadContext::insertTimer(TimerEvent* t) {
  // After every timer that expires no later, so that timers with equal
  // expiry stay in the order they were set. The search starts at the last
  // timer queued with the same interval when that one expires no later (a
  // fixed interval re-armed again and again), else goes to the front when
  // the timer is the earliest, else walks back from the tail; so re-arming
  // costs the same however many timers are queued.
  TimerEvent*& last = _lastQueuedByInterval[t->_interval];
  TimerEvent* after;
  if (last != nullptr && last->_expiry <= t->_expiry) {
    after = last;
    while (after->_next != nullptr && after->_next->_expiry <= t->_expiry) after = after->_next;
  } else if (_timerHead == nullptr || t->_expiry < _timerHead->_expiry) {
    after = nullptr;
  } else {
    after = _timerTail;
    while (after != nullptr && after->_expiry > t->_expiry) after = after->_prev;
  }
  last = t;
  t->_prev = after;
  t->_next = after != nullptr ? after->_next : _timerHead;
  if (t->_next != nullptr) t->_next->_prev = t;
  else _timerTail = t;
  if (after != nullptr) after->_next = t;
  else _timerHead = t;
  t->_queued = true;
}

void ThreadContext::unlinkTimer(TimerEvent* t) {
  // A starting point always has the interval it stands for, so that its own
  // unlinking clears it; a predecessor of the same interval takes over.
  auto last = _lastQueuedByInterval.find(t->_interval);
  if (last != _lastQueuedByInterval.end() && last->second == t) {
    if (t->_prev != nullptr && t->_prev->_interval == t->_interval) last->second = t->_prev;
    else _lastQueuedByInterval.erase(last);
  }
  if (t->_prev != nullptr) t->_prev->_next = t->_next;
  else _timerHead = t->_next;
  if (t->_next != nullptr) t->_next->_prev = t->_prev;
  else _timerTail = t->_prev;
  t->_prev = t->_next = nullptr;
  t->_queued = false;
}

void ThreadContext::schedule(TimerEvent* t, int ms) {
  if (ms < 0) ms = 0;
  bool wake = false;
  {
    CriticalSection hold(_timerLock);
    if (_closed.load()) return;
    if (t->_queued) unlinkTimer(t);
    // Read under the lock, so that expiries set one after another never
    // decrease and a fixed interval always inserts at the tail.
    t->_expiry = monotonicNowNs() + static_cast<int64_t>(ms) * kNsPerMs;
    t->_interval = ms;
    if (t->_firing) {
      t->_rearmPending = true;  // queued when its handler returns
    } else {
      insertTimer(t);
      // Only a new earliest expiry shortens the owner's sleep.
      wake = _timerHead == t && !isOwnerThread();
    }
  }
  if (wake) nudge();
}

void ThreadContext::unschedule(TimerEvent* t) {
  CriticalSection hold(_timerLock);
  if (t->_queued) unlinkTimer(t);
  t->_rearmPending = false;
}

void ThreadContext::setTimerEnabled(TimerEvent* t, bool on) {
  CriticalSection hold(_timerLock);
  t->_enabled.store(on, std::memory_order_release);
}

bool ThreadContext::isTimerQueued(TimerEvent* t) {
  CriticalSection hold(_timerLock);
  return t->_queued || t->_rearmPending;
}

void ThreadContext::fireExpiredTimers(int64_t now) {
  _timerLock.enter();
  while (_timerHead != nullptr && _timerHead->_expiry <= now) {
    TimerEvent* t = _timerHead;
    unlinkTimer(t);
    if (!t->isEnabled()) continue;  // dropped, not re-queued
    t->_firing = true;
    _timerLock.exit();
    if (_perfSlot >= 0) thread_stats::perfSlotBusy(_perfSlot);
    thread_stats::countTimerFired();
    bool alive = fire(t);
    if (_perfSlot >= 0) {
      thread_stats::perfSlotIdle(_perfSlot);
      thread_stats::perfSlotCountHandled(_perfSlot);
    }
    _timerLock.enter();
    if (!alive) continue;
    t->_firing = false;
    if (t->_rearmPending) {
      t->_rearmPending = false;
      insertTimer(t);
    }
  }
  _timerLock.exit();
}

// ---- descriptors

std::vector<FdEvent*>& ThreadContext::eventsOn(int fd) {
  if (static_cast<size_t>(fd) >= _byFd.size()) _byFd.resize(static_cast<size_t>(fd) + 1);
  return _byFd[static_cast<size_t>(fd)];
}

void ThreadContext::schedule(FdEvent* e) {
  if (e == nullptr) {
    _tessary_assert("e != NULL", __FILE__, __LINE__);
    return;
  }
  e->_order = _nextOrder++;
  if (e->_fd < 0) {
    log(0, "Reactor: descriptor %d is not valid; its event is disabled", e->_fd);
    e->_enabled.store(false);
    return;
  }
  eventsOn(e->_fd).push_back(e);
  // The number may have been closed and reused since its last watch.
  syncInterest(e->_fd, true);
}

void ThreadContext::unschedule(FdEvent* e) {
  std::unique_lock<std::mutex> ended(_endedLock, std::defer_lock);
  if (_closed.load()) ended.lock();
  _listChanged = true;
  if (e->_fd < 0) return;
  std::vector<FdEvent*>& events = eventsOn(e->_fd);
  events.erase(std::remove(events.begin(), events.end(), e), events.end());
  syncInterest(e->_fd, false);
}

void ThreadContext::fdEnabledChanged(FdEvent* e) {
  if (_closed.load() || e->_fd < 0) return;
  if (isOwnerThread()) {
    syncInterest(e->_fd, false);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(_remoteLock);
    _remoteFds.push_back(e->_fd);
  }
  _remotePending.store(true, std::memory_order_seq_cst);
  nudge();
}

void ThreadContext::applyRemoteChanges() {
  if (!_remotePending.exchange(false, std::memory_order_seq_cst)) return;
  std::vector<int> fds;
  {
    std::lock_guard<std::mutex> hold(_remoteLock);
    fds.swap(_remoteFds);
  }
  for (int fd : fds) syncInterest(fd, false);
}

void ThreadContext::syncInterest(int fd, bool renew) {
  if (_poller == nullptr) return;  // the thread has ended
  int kinds = 0;
  for (FdEvent* e : eventsOn(fd))
    if (e->isEnabled()) kinds |= e->_kind;
  int err = _poller->watch(fd, kinds, renew && kinds != 0);
  // Nothing left to watch on a descriptor that is no longer open: the poller
  // let go of it by itself, and there is nothing to report.
  if (err == EBADF && kinds == 0) return;
  if (err != 0) descriptorClosed(fd, err);
}

// A descriptor closed (or unusable) while its events were enabled would
// otherwise be reported ready, or refused, on every pass.
void ThreadContext::descriptorClosed(int fd, int err) {
  bool disabled = false;
  for (FdEvent* e : eventsOn(fd)) {
    if (!e->isEnabled()) continue;
    e->_enabled.store(false);
    disabled = true;
  }
  if (_poller != nullptr) _poller->watch(fd, 0, false);
  log(err, "Reactor: descriptor %d cannot be watched (closed while its event was enabled?)%s", fd,
      disabled ? "; its events are disabled" : "");
}

void ThreadContext::fireFd(FdEvent* e) {
  thread_stats::countFdFired();
  e->_firing = true;
  if (!fire(e)) return;
  e->_firing = false;
  e->_order = _nextOrder++;  // behind every other descriptor
}

void ThreadContext::dispatchDescriptors() {
  for (Readiness& r : _ready) {
    if (!r.closed) continue;
    descriptorClosed(r.fd, EBADF);
    r.kinds = 0;
  }
  // Ready events fire least recently fired first, each once. A handler that
  // unschedules an event ends the walk (the candidates may be gone); the
  // next walk starts over from what is still ready.
  for (;;) {
    _candidates.clear();
    for (size_t i = 0; i < _ready.size(); ++i) {
      const Readiness& r = _ready[i];
      if (r.kinds == 0 || static_cast<size_t>(r.fd) >= _byFd.size()) continue;
      for (FdEvent* e : _byFd[static_cast<size_t>(r.fd)])
        if (e->isEnabled() && (e->_kind & r.kinds) != 0) _candidates.push_back({e->_order, e, i});
    }
    if (_candidates.empty()) return;
    std::sort(_candidates.begin(), _candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
    _listChanged = false;
    bool changed = false;
    for (const Candidate& c : _candidates) {
      Readiness& r = _ready[c.ready];
      if ((r.kinds & c.event->_kind) == 0 || !c.event->isEnabled()) continue;
      r.kinds &= ~c.event->_kind;
      fireFd(c.event);
      if (_listChanged) {
        changed = true;
        break;
      }
    }
    if (!changed) return;
  }
}

}  // namespace tessary
