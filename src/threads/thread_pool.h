// ThreadPool: a fixed set of daemon threads taking operations from one shared
// queue, first in first out.
#ifndef TESSARY_THREADS_THREAD_POOL_H_
#define TESSARY_THREADS_THREAD_POOL_H_

#include <vector>

#include "core/cond_block.h"
#include "threads/daemon_thread.h"
#include "threads/op_target.h"

namespace tessary {

class ThreadPool;

class ThreadPoolThread : public DaemonThread {
 public:
  explicit ThreadPoolThread(ThreadPool* pool) : _pool(pool) { setDeleteOnExit(false); }

 protected:
  void run() override;

 private:
  ThreadPool* _pool;
};

class ThreadPool {
 public:
  // Starts `count` threads.
  explicit ThreadPool(int count);
  // A subclass calls stop() in its own destructor: by the time this one runs,
  // the subclass's run() is gone. A pool destroyed unstopped is an assertion
  // failure ("_stopped"); its queued operations are then deleted unexecuted
  // and its threads stopped.
  virtual ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Appends `op` (heap-allocated; the pool deletes it after running it) and
  // wakes one waiting thread. Any thread.
  void queue(DeferredOp* op);
  // On a pool thread: takes the oldest operation, waiting while there is
  // none, runs it and deletes it. False once the pool stops and its queue is
  // empty.
  bool poolRun();
  // Lets the threads run everything queued so far, then ends and joins them.
  // Operations queued afterwards are deleted unexecuted. Not from a pool
  // thread.
  void stop();

  virtual void run(DeferredOp* op) = 0;

 private:
  struct Node {
    DeferredOp* op;
    Node* next;
  };

  CondBlock _cond;  // guards the queue and _stopping
  Node* _queueHead = nullptr;
  Node* _queueTail = nullptr;
  bool _stopping = false;
  bool _stopped = false;  // stop() has joined every thread
  std::vector<ThreadPoolThread*> _threads;
};

}  // namespace tessary

#endif  // TESSARY_THREADS_THREAD_POOL_H_
