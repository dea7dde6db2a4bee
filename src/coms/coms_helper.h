// ComsHelper: the process-wide communications thread ("coms").
//
// Every connection and connector lives on it: its reactor watches their
// sockets and timers, and other threads reach them only by submitting
// operations to its targets. Objects whose last user is gone are deleted on
// it, after the handler that released them has returned.
#ifndef TESSARY_COMS_COMS_HELPER_H_
#define TESSARY_COMS_COMS_HELPER_H_

#include <atomic>
#include <functional>

#include "threads/daemon_thread.h"
#include "threads/event.h"
#include "threads/op_target.h"

namespace tessary {

// An object that takes queued operations on the communications thread: the
// operation's slot 1 names the handler, the other slots are its own.
class ComsOpHandler {
 public:
  virtual void runComsOp(DeferredOp* op) = 0;

 protected:
  ~ComsOpHandler() = default;
};

class ComsHelper : public DaemonThread {
 public:
  // The thread, started on first use. Any thread.
  static ComsHelper* instance();
  // The thread if it was started, else null.
  static ComsHelper* existing();
  // Runs what is queued, stops the thread and waits for it, each with a
  // bounded wait (the process's close, and its exit). Once; later calls
  // return at once.
  static void stopAndJoin();

  // Runs fn on the communications thread and returns its result once it has
  // run (at once when called there). kNotExecuted after the thread ended.
  int call(const std::function<int()>& fn);
  // Queues fn to run on the communications thread and returns at once;
  // false (fn dropped) after the thread ended.
  bool post(std::function<void()> fn);
  // Queues op (heap-allocated, deleted after it ran) for handler; false,
  // with op deleted unexecuted, after the thread ended. Slot 1 is set here.
  bool submit(ComsOpHandler* handler, DeferredOp* op);
  // Returns once every operation queued before the call has run: a
  // callback that was running at the time has returned. With a timeout
  // (ms), false when it passed first (or the thread has ended).
  bool barrier(int timeoutMs = -1);

  // Deletes p with fn on the communications thread, after the current
  // handler. Any thread.
  void deleteSoon(void* p, void (*fn)(void*));
  template <class T>
  void deleteSoon(T* object) {
    deleteSoon(object, [](void* p) { delete static_cast<T*>(p); });
  }

 protected:
  void run() override;

 private:
  class Targets;
  ComsHelper() = default;

  std::atomic<Targets*> _targets{nullptr};  // made and destroyed on the thread
};

}  // namespace tessary

#endif  // TESSARY_COMS_COMS_HELPER_H_
