#include "bridge/execution_lock.h"

namespace tessary {

namespace {
thread_local int t_depth = 0;
}  // namespace

std::recursive_mutex& ExecutionLock::mutex() {
  // Never destroyed: Java threads may still run scripts while the process ends.
  static auto* m = new std::recursive_mutex();
  return *m;
}

ExecutionLock::Hold::Hold() {
  mutex().lock();
  ++t_depth;
}

ExecutionLock::Hold::~Hold() {
  --t_depth;
  mutex().unlock();
}

int ExecutionLock::depthOnThisThread() { return t_depth; }

}  // namespace tessary
