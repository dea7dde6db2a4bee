/*
 * Implements CriticalBlock on an error-checking pthread mutex plus its own bookkeeping: _owner
 * records the holding thread and _lockCount must stay 0 or 1. enter() and exit() report any breach
 * through _tessary_assert. They then return rather than blocking forever or unlocking a mutex the
 * thread does not hold. The destructor reports a block that is still held.
 */
#include "core/critical_block.h"

#include <cerrno>

#include "core/assert.h"

namespace tessary {

CriticalBlock::CriticalBlock() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Error-checking, so that a thread entering twice is reported, not hung.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
  pthread_mutex_init(&_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CriticalBlock::~CriticalBlock() {
  _destroyed = true;
  if (_lockCount != 0) _tessary_assert("_lockCount == 0", __FILE__, __LINE__);
  if (_owner.load(std::memory_order_relaxed) != 0)
    _tessary_assert("_owner == (pthread_t) NULL", __FILE__, __LINE__);
  pthread_mutex_destroy(&_mutex);
}

void CriticalBlock::enter() {
  if (_destroyed) _tessary_assert("!_destroyed", __FILE__, __LINE__);
  // An error-checking mutex returns EDEADLK when the calling thread already holds it. Returning
  // then leaves the first hold and its count untouched.
  if (pthread_mutex_lock(&_mutex) == EDEADLK) {
    _tessary_assert("_owner == (pthread_t) NULL", __FILE__, __LINE__);
    return;
  }
  if (_owner.load(std::memory_order_relaxed) != 0)
    _tessary_assert("_owner == (pthread_t) NULL", __FILE__, __LINE__);
  _owner.store(pthread_self(), std::memory_order_relaxed);
  if (++_lockCount != 1) _tessary_assert("_lockCount == 1", __FILE__, __LINE__);
}

void CriticalBlock::exit() {
  if (_destroyed) _tessary_assert("!_destroyed", __FILE__, __LINE__);
  // The check uses _owner rather than the mutex, so a thread that does not hold the block reports
  // and returns without calling pthread_mutex_unlock.
  if (!isHeldByCurrentThread()) {
    _tessary_assert("pthread_equal(_owner, pthread_self())", __FILE__, __LINE__);
    return;
  }
  // The owner is cleared before the unlock, so the next thread to enter finds 0.
  _owner.store(0, std::memory_order_relaxed);
  if (--_lockCount != 0) _tessary_assert("_lockCount == 0", __FILE__, __LINE__);
  pthread_mutex_unlock(&_mutex);
}

bool CriticalBlock::isHeldByCurrentThread() const {
  pthread_t owner = _owner.load(std::memory_order_relaxed);
  // Zero stands for "free" and never matches a live thread.
  return owner != 0 && pthread_equal(owner, pthread_self());
}

}  // namespace tessary
