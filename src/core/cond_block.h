// CondBlock: a mutex with one condition variable and a timed wait.
//
// Timed waits run on the monotonic clock, so a step of the wall clock neither
// fires nor stretches them.
#ifndef TESSARY_CORE_COND_BLOCK_H_
#define TESSARY_CORE_COND_BLOCK_H_

#include <pthread.h>

namespace tessary {

class CondBlock {
 public:
  CondBlock();
  // Wakes every waiter and waits until each has left wait() before the mutex
  // and the condition are destroyed.
  ~CondBlock();
  CondBlock(const CondBlock&) = delete;
  CondBlock& operator=(const CondBlock&) = delete;

  void lock();
  void unlock();

  // Called with the lock held. True when signalled, false when `ms` passed.
  bool wait(int ms);
  // Called with the lock held. Waits without a time limit.
  void wait();

  void signal();
  void broadcast();

  bool isLocked() const { return _locked; }

 private:
  bool _freed = false;
  bool _locked = false;
  int _waiters = 0;
  pthread_mutex_t _mutex;
  pthread_cond_t _cond;
  pthread_cond_t _drained;  // the destructor waits here for _waiters to reach 0
};

// Holds a CondBlock's lock for the life of a scope.
class CondLock {
 public:
  explicit CondLock(CondBlock& block) : _block(block) { _block.lock(); }
  ~CondLock() { _block.unlock(); }
  CondLock(const CondLock&) = delete;
  CondLock& operator=(const CondLock&) = delete;

 private:
  CondBlock& _block;
};

}  // namespace tessary

#endif  // TESSARY_CORE_COND_BLOCK_H_
