// CriticalBlock: a non-recursive mutex that checks its own use.
#ifndef TESSARY_CORE_CRITICAL_BLOCK_H_
#define TESSARY_CORE_CRITICAL_BLOCK_H_

#include <pthread.h>

#include <atomic>

namespace tessary {

class CriticalBlock {
 public:
  CriticalBlock();
  ~CriticalBlock();
  CriticalBlock(const CriticalBlock&) = delete;
  CriticalBlock& operator=(const CriticalBlock&) = delete;

  // A thread may hold the block once and must release it itself; a breach is
  // reported through the assertion handler instead of deadlocking.
  void enter();
  void exit();

  bool isHeldByCurrentThread() const;

 private:
  bool _destroyed = false;
  int _lockCount = 0;
  pthread_mutex_t _mutex;
  std::atomic<pthread_t> _owner{0};  // 0 when free
};

// Holds a CriticalBlock for the life of a scope.
class CriticalSection {
 public:
  explicit CriticalSection(CriticalBlock& block) : _block(block) { _block.enter(); }
  ~CriticalSection() { _block.exit(); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

 private:
  CriticalBlock& _block;
};

}  // namespace tessary

#endif  // TESSARY_CORE_CRITICAL_BLOCK_H_
