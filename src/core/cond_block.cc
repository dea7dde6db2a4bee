/*
 * Implements CondBlock over one pthread mutex and two condition variables, both bound to the
 * monotonic clock. A caller takes lock(), then calls wait() or wait(ms) while holding it. Each
 * wait counts itself in _waiters and clears _locked while it is parked. Unless shutdown has begun,
 * the destructor marks the block freed and wakes every waiter. It then waits on _drained until the
 * last waiter leaves, and only after that destroys the mutex and both conditions.
 */
#include "core/cond_block.h"

#include <ctime>

#include "core/assert.h"

namespace tessary {

namespace {

// pthread_cond_timedwait measures its absolute deadline against the condition's clock, and
// deadlineAfter reads CLOCK_MONOTONIC, so the two clocks must match.
void initMonotonicCond(pthread_cond_t* cond) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(cond, &attr);
  pthread_condattr_destroy(&attr);
}

// Example: now 5 s + 900000000 ns and ms 1250 adds 1 s and 250000000 ns, giving 6 s + 1150000000
// ns, which carries to 7 s + 150000000 ns. One carry always suffices, since both nanosecond parts
// are below one second.
timespec deadlineAfter(int ms) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  if (ms < 0) ms = 0;
  t.tv_sec += ms / 1000;
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

}  // namespace

CondBlock::CondBlock() {
  pthread_mutex_init(&_mutex, nullptr);
  initMonotonicCond(&_cond);
  initMonotonicCond(&_drained);
}

CondBlock::~CondBlock() {
  // While the process ends, other threads may still be parked here.
  if (s_isShuttingDown()) return;
  pthread_mutex_lock(&_mutex);
  TES_ASSERT(!_freed);
  TES_ASSERT(!_locked);
  _freed = true;
  pthread_cond_broadcast(&_cond);
  while (_waiters > 0) pthread_cond_wait(&_drained, &_mutex);
  pthread_mutex_unlock(&_mutex);
  pthread_cond_destroy(&_drained);
  pthread_cond_destroy(&_cond);
  pthread_mutex_destroy(&_mutex);
}

void CondBlock::lock() {
  pthread_mutex_lock(&_mutex);
  _locked = true;
}

void CondBlock::unlock() {
  _locked = false;
  pthread_mutex_unlock(&_mutex);
}

bool CondBlock::wait(int ms) {
  timespec deadline = deadlineAfter(ms);
  // The counter and the flag change under the mutex, so the destructor sees an exact count of
  // parked threads.
  ++_waiters;
  _locked = false;
  int rc = pthread_cond_timedwait(&_cond, &_mutex, &deadline);
  _locked = true;
  // The last waiter to leave after the destructor set _freed wakes it on _drained.
  if (--_waiters == 0 && _freed) pthread_cond_signal(&_drained);
  // A return of 0 can also be a spurious wake, so callers recheck their own condition.
  return rc == 0;
}

void CondBlock::wait() {
  ++_waiters;
  _locked = false;
  pthread_cond_wait(&_cond, &_mutex);
  _locked = true;
  if (--_waiters == 0 && _freed) pthread_cond_signal(&_drained);
}

void CondBlock::signal() { pthread_cond_signal(&_cond); }

void CondBlock::broadcast() { pthread_cond_broadcast(&_cond); }

}  // namespace tessary
