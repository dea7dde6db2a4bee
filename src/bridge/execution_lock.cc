#include "bridge/execution_lock.h"

namespace tessary {

std::recursive_mutex& ExecutionLock::mutex() {
  // Never destroyed: Java threads may still run scripts while the process ends.
  static auto* m = new std::recursive_mutex();
  return *m;
}

ExecutionLock::Hold::Hold() { mutex().lock(); }

ExecutionLock::Hold::~Hold() { mutex().unlock(); }

}  // namespace tessary
