#include "threads/function_target.h"

namespace tessary {

// Slot 1 holds the function, on the submitter's stack.
int SyncFunctionTarget::execute(DeferredOp* op) {
  return (*op->ptr<const std::function<int()>>(1))();
}

int SyncFunctionTarget::call(const std::function<int()>& fn) {
  DeferredOp op;
  op.setArg(1, &fn);
  return op.execute(this);
}

// Slot 1 holds the function, owned by the operation.
int AsyncFunctionTarget::execute(DeferredOp* op) {
  auto* fn = op->ptr<std::function<void()>>(1);
  (*fn)();
  delete fn;
  return 0;
}

bool AsyncFunctionTarget::post(std::function<void()> fn) {
  auto* op = new DeferredOp;
  auto* copy = new std::function<void()>(std::move(fn));
  op->setArg(1, copy);
  if (op->execute(this) == 0) return true;
  delete copy;
  return false;
}

}  // namespace tessary
