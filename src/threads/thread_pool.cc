/*
 * Runs heap-allocated operations on a fixed set of daemon threads through one singly linked
 * first-in-first-out queue guarded by a condition lock. queue appends and signals one waiter. Each
 * pool thread loops on poolRun, which waits, pops the head, runs it through the subclass's run
 * outside the lock and then deletes it. stop sets _stopping, broadcasts and joins the threads;
 * they keep draining until the queue is empty and then see poolRun return false.
 */
#include "threads/thread_pool.h"

#include "core/assert.h"
#include "core/log.h"
#include "threads/thread_stats.h"

namespace tessary {

void ThreadPoolThread::run() {
  setInitialized();
  do {
    processLaterList();
  } while (_pool->poolRun());
}

ThreadPool::ThreadPool(int count) {
  for (int i = 0; i < count; ++i) {
    auto* thread = new ThreadPoolThread(this);
    _threads.push_back(thread);
    thread->start();
  }
  thread_stats::setPoolThreads(count);
}

ThreadPool::~ThreadPool() {
  {
    CondLock hold(_cond);
    // A pool already stopped by its subclass needs nothing more here.
    if (_stopped) return;
  }
  // By now the subclass is gone: a thread still running an operation calls
  // a pure virtual run(). The subclass must stop the pool in its destructor.
  _tessary_assert("_stopped", __FILE__, __LINE__);
  int dropped = 0;
  {
    CondLock hold(_cond);
    _stopping = true;
    // Queued operations are deleted without running, since run() would reach the destroyed
    // subclass.
    while (Node* node = _queueHead) {
      _queueHead = node->next;
      delete node->op;
      delete node;
      ++dropped;
    }
    _queueTail = nullptr;
  }
  if (dropped > 0)
    log(0, "Thread pool %p destroyed with %d operations queued; they were not run",
        static_cast<void*>(this), dropped);
  stop();
}

void ThreadPool::queue(DeferredOp* op) {
  auto* node = new Node{op, nullptr};
  {
    CondLock hold(_cond);
    if (_stopping) {
      delete node;
      delete op;
      return;
    }
    if (_queueTail != nullptr) _queueTail->next = node;
    else _queueHead = node;
    _queueTail = node;
    _cond.signal();
  }
  thread_stats::countPoolQueueAdd();
}

bool ThreadPool::poolRun() {
  Node* node;
  {
    CondLock hold(_cond);
    while (_queueHead == nullptr && !_stopping) _cond.wait();
    node = _queueHead;
    // An empty head here means _stopping is set, so returning false ends the thread's loop.
    if (node == nullptr) return false;
    _queueHead = node->next;
    if (_queueHead == nullptr) _queueTail = nullptr;
  }
  thread_stats::countPoolQueueRemove();
  run(node->op);
  delete node->op;
  delete node;
  return true;
}

void ThreadPool::stop() {
  std::vector<ThreadPoolThread*> threads;
  {
    CondLock hold(_cond);
    for (ThreadPoolThread* thread : _threads) {
      if (thread->isSameThread()) {
        // It would join itself.
        _tessary_assert("!isPoolThread()", __FILE__, __LINE__);
        return;
      }
    }
    _stopping = true;
    _cond.broadcast();
    // Taking the list lets the joins happen outside the lock, which the threads need in order to
    // finish poolRun.
    threads.swap(_threads);
  }
  for (ThreadPoolThread* thread : threads) {
    thread->join();
    delete thread;
  }
  CondLock hold(_cond);
  _stopped = true;
}

}  // namespace tessary
