// Deferred operations: work handed from any thread to the thread that owns an
// operation target, executed there one at a time in submission order.
//
// A target is bound for life to the thread that constructs it: its queue is
// drained by that thread's reactor through a CountEvent, which each
// submission advances. With an OpTarget the submitter waits for the owning
// thread to execute the operation and gets back what `execute` returned (the
// operation may live on the submitter's stack); with an AsyncOpTarget it
// returns 0 at once and the target deletes the (heap) operation after
// executing it.
#ifndef TESSARY_THREADS_OP_TARGET_H_
#define TESSARY_THREADS_OP_TARGET_H_

#include <cstdint>

#include "core/critical_block.h"
#include "threads/event.h"

namespace tessary {

class DelayedEvent2;
class OpTarget;

// Six untyped word-sized argument slots, numbered 1 to 6: each target says
// what it reads from which slot. Words are pointer-sized, so a pointer, a
// size or a 64-bit id fits in one. An operation is in at most one queue at a
// time, so it carries its own queue link.
class DeferredOp final {
 public:
  uintptr_t& arg(int n);
  uintptr_t arg(int n) const;
  void setArg(int n, uintptr_t value) { arg(n) = value; }
  void setArg(int n, const void* p) { arg(n) = reinterpret_cast<uintptr_t>(p); }
  template <class T>
  T* ptr(int n) const {
    return reinterpret_cast<T*>(arg(n));
  }

  // The one way to submit; see OpTarget and AsyncOpTarget.
  int execute(OpTarget* target);

 private:
  friend class OpTarget;
  friend class AsyncOpTarget;

  uintptr_t _args[6] = {};
  // While queued: the next operation, and the synchronous submitter's result
  // slot (null for an asynchronous operation).
  DeferredOp* _next = nullptr;
  DelayedEvent2* _result = nullptr;
};
static_assert(sizeof(uintptr_t) == sizeof(void*), "a slot holds a pointer");

class OpTarget : public EventHandler {
 public:
  // The result of an operation that was never executed: submitted from the
  // owning thread itself or after that thread ended, or still queued when
  // the target was destroyed.
  static constexpr int kNotExecuted = -1;

  // Binds the target to the calling thread. The queue counts start at
  // `countStart`.
  explicit OpTarget(uint32_t countStart = 0);
  // On the owning thread. Operations still queued are dropped: synchronous
  // submitters get kNotExecuted, asynchronous operations are deleted.
  ~OpTarget() override;

  // The reactor's call when operations are due: drains the queue.
  void handleEvent(Event* event) override;
  // What an operation does, on the owning thread.
  virtual int execute(DeferredOp* op) = 0;
  // Queues `op` and waits until it has been executed. Never from the owning
  // thread, which alone could execute it.
  virtual int doExecute(DeferredOp* op);
  virtual void processQueue();

  bool isOwnerThread() const;
  const CountEvent& countEvent() const { return _countEvent; }

 protected:
  void append(DeferredOp* op, DelayedEvent2* result);
  // True, with the refusal logged, when the owning thread has ended and
  // nothing would ever execute an operation queued now.
  bool refuseAfterOwnerEnded() const;
  // The whole queue, oldest first, leaving it empty.
  DeferredOp* takeAll();
  // Ends a drain: one read-count step per reactor call.
  void drained();

 private:
  DeferredOp* _queueHead = nullptr;
  DeferredOp* _queueTail = nullptr;
  CriticalBlock _queueLock;
  CountEvent _countEvent;
};

class AsyncOpTarget : public OpTarget {
 public:
  using OpTarget::OpTarget;

  // Queues `op` (heap-allocated; the target deletes it) and returns 0; once
  // the owning thread has ended, deletes it unexecuted and returns
  // kNotExecuted.
  int doExecute(DeferredOp* op) override;
  void processQueue() override;
};

}  // namespace tessary

#endif  // TESSARY_THREADS_OP_TARGET_H_
