// Operation targets that run a function on their owning thread: the way a
// daemon thread takes work from others without a target class per kind of
// work.
#ifndef TESSARY_THREADS_FUNCTION_TARGET_H_
#define TESSARY_THREADS_FUNCTION_TARGET_H_

#include <functional>

#include "threads/op_target.h"

namespace tessary {

// The submitter waits for the function and gets its result.
class SyncFunctionTarget : public OpTarget {
 public:
  // Runs fn on the target's thread; OpTarget::kNotExecuted when the thread
  // can no longer run it.
  int call(const std::function<int()>& fn);
  int execute(DeferredOp* op) override;
};

// The submitter returns at once; the function runs later.
class AsyncFunctionTarget : public AsyncOpTarget {
 public:
  // Queues fn; false (fn dropped) when it could not be queued.
  bool post(std::function<void()> fn);
  int execute(DeferredOp* op) override;
};

}  // namespace tessary

#endif  // TESSARY_THREADS_FUNCTION_TARGET_H_
