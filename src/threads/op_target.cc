#include "threads/op_target.h"

#include "core/assert.h"
#include "core/log.h"
#include "core/delayed_event.h"
#include "threads/thread_context.h"
#include "threads/thread_stats.h"

namespace tessary {

// ---- DeferredOp

uintptr_t& DeferredOp::arg(int n) {
  TES_ASSERT(n >= 1 && n <= 6);
  return _args[(n >= 1 && n <= 6) ? n - 1 : 0];
}

uintptr_t DeferredOp::arg(int n) const {
  TES_ASSERT(n >= 1 && n <= 6);
  return _args[(n >= 1 && n <= 6) ? n - 1 : 0];
}

int DeferredOp::execute(OpTarget* target) { return target->doExecute(this); }

// ---- OpTarget

OpTarget::OpTarget(uint32_t countStart) : _countEvent(this, countStart) {}

OpTarget::~OpTarget() {
  int dropped = 0;
  for (DeferredOp *op = takeAll(), *next; op != nullptr; op = next) {
    next = op->_next;
    ++dropped;
    if (op->_result != nullptr)
      op->_result->setError(kNotExecuted);  // the submitter still owns the operation
    else
      delete op;
  }
  if (dropped > 0)
    log(0, "Operation target %p destroyed with %d operations queued; they were not executed",
        static_cast<void*>(this), dropped);
}

bool OpTarget::isOwnerThread() const { return _countEvent.owningContext()->isOwnerThread(); }

void OpTarget::handleEvent(Event* /*event*/) { processQueue(); }

void OpTarget::append(DeferredOp* op, DelayedEvent2* result) {
  op->_next = nullptr;
  op->_result = result;
  {
    CriticalSection hold(_queueLock);
    if (_queueTail != nullptr) _queueTail->_next = op;
    else _queueHead = op;
    _queueTail = op;
  }
  // Outside the queue lock: the wake-up may be a system call. A drain that
  // runs first simply takes the operation early and the count catches up.
  _countEvent.advanceWriteCount();
  thread_stats::countOpAdded();
}

DeferredOp* OpTarget::takeAll() {
  CriticalSection hold(_queueLock);
  DeferredOp* list = _queueHead;
  _queueHead = _queueTail = nullptr;
  return list;
}

void OpTarget::drained() {
  _countEvent.advanceReadCount();
  thread_stats::countOpsDrained();
}

bool OpTarget::refuseAfterOwnerEnded() const {
  if (!_countEvent.owningContext()->isClosed()) return false;
  log(0, "Operation target %p: its thread has ended; the operation is not executed",
      static_cast<const void*>(this));
  return true;
}

int OpTarget::doExecute(DeferredOp* op) {
  if (isOwnerThread()) {
    // It would wait for a drain that only this thread could perform.
    _tessary_assert("!isOwnerThread()", __FILE__, __LINE__);
    return kNotExecuted;
  }
  // Nor would anything drain it after the owner ended (a stopped worker).
  if (refuseAfterOwnerEnded()) return kNotExecuted;
  DelayedEvent2 result;
  append(op, &result);
  result.waitResult();
  if (result.isError()) return result.errorCode();
  return static_cast<int>(reinterpret_cast<intptr_t>(result.value()));
}

// The queue is taken whole, one lock for a burst; operations queued
// meanwhile are taken by the next round, so the order is kept.
void OpTarget::processQueue() {
  while (DeferredOp* op = takeAll()) {
    while (op != nullptr) {
      DeferredOp* next = op->_next;
      int rv = execute(op);
      // Releases the submitter, who owns the operation: not touched after this.
      op->_result->setValue(reinterpret_cast<void*>(static_cast<intptr_t>(rv)));
      op = next;
    }
  }
  drained();
}

// ---- AsyncOpTarget

int AsyncOpTarget::doExecute(DeferredOp* op) {
  if (refuseAfterOwnerEnded()) {
    delete op;
    return kNotExecuted;
  }
  append(op, nullptr);
  return 0;
}

void AsyncOpTarget::processQueue() {
  while (DeferredOp* op = takeAll()) {
    while (op != nullptr) {
      DeferredOp* next = op->_next;
      execute(op);
      delete op;
      op = next;
    }
  }
  drained();
}

}  // namespace tessary
