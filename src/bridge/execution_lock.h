// The process-wide lock that scripts, expressions and expansions started
// from Java run under: one at a time in the process.
//
// The thread that holds it may take it again. A Java method that a script
// calls may itself expand a text or run an expression on the same thread;
// with a plain mutex that thread would wait for itself.
#ifndef TESSARY_BRIDGE_EXECUTION_LOCK_H_
#define TESSARY_BRIDGE_EXECUTION_LOCK_H_

#include <mutex>

namespace tessary {

class ExecutionLock {
 public:
  // Holds the lock from construction to destruction.
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  };

 private:
  static std::recursive_mutex& mutex();
};

}  // namespace tessary

#endif  // TESSARY_BRIDGE_EXECUTION_LOCK_H_
