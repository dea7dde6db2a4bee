#include "threads/op_target.h"

#include "core/assert.h"
#include "core/log.h"
#include "threads/delayed_event.h"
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
  while (Node* node = takeHead()) {
    ++dropped;
    if (node->result != nullptr) {
      node->result->setError(kNotExecuted);  // the submitter frees the node
    } else {
      delete node->op;
      delete node;
    }
  }
  if (dropped > 0)
    log(0, "Operation target %p destroyed with %d operations queued; they were not executed",
        static_cast<void*>(this), dropped);
}

bool OpTarget::isOwnerThread() const { return _countEvent.owningContext()->isOwnerThread(); }

void OpTarget::handleEvent(Event* /*event*/) { processQueue(); }

void OpTarget::append(Node* node) {
  {
    CriticalSection hold(_queueLock);
    if (_queueTail != nullptr) _queueTail->next = node;
    else _queueHead = node;
    _queueTail = node;
  }
  // Outside the queue lock: the wake-up may be a system call. A drain that
  // runs first simply takes the node early and the count catches up.
  _countEvent.advanceWriteCount();
  thread_stats::countOpAdded();
}

OpTarget::Node* OpTarget::takeHead() {
  CriticalSection hold(_queueLock);
  Node* node = _queueHead;
  if (node == nullptr) return nullptr;
  _queueHead = node->next;
  if (_queueHead == nullptr) _queueTail = nullptr;
  return node;
}

void OpTarget::drained() {
  _countEvent.advanceReadCount();
  thread_stats::countOpsDrained();
}

int OpTarget::doExecute(DeferredOp* op) {
  if (isOwnerThread()) {
    // It would wait for a drain that only this thread could perform.
    _tessary_assert("!isOwnerThread()", __FILE__, __LINE__);
    return kNotExecuted;
  }
  DelayedEvent2 result;
  Node node{op, &result, nullptr};
  append(&node);
  result.waitResult();
  if (result.isError()) return result.errorCode();
  return static_cast<int>(reinterpret_cast<intptr_t>(result.value()));
}

void OpTarget::processQueue() {
  while (Node* node = takeHead()) {
    int rv = execute(node->op);
    // Releases the submitter, who owns the node: not touched after this.
    node->result->setValue(reinterpret_cast<void*>(static_cast<intptr_t>(rv)));
  }
  drained();
}

// ---- AsyncOpTarget

int AsyncOpTarget::doExecute(DeferredOp* op) {
  append(new Node{op, nullptr, nullptr});
  return 0;
}

void AsyncOpTarget::processQueue() {
  while (Node* node = takeHead()) {
    execute(node->op);
    delete node->op;
    delete node;
  }
  drained();
}

}  // namespace tessary
