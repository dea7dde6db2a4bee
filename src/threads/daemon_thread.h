// DaemonThread: an object that owns one POSIX thread and runs a virtual
// `run` body on it.
//
// start() returns once the body has called setInitialized() (or has returned
// without doing so). By default the object deletes itself when `run` returns
// and its thread is detached then; a thread meant to be joined clears
// deleteOnExit before start() or first thing in run(), and its owner joins it
// (exactly once, whatever the order of join and the end of `run`) and then
// deletes it.
//
// While it runs, the thread publishes a ThreadJavaEnv, so the Java bridge can
// attach it to the VM on first use and detaches it when the thread ends, and,
// once the body first uses its reactor, the reactor context, through which
// requestStop() wakes it.
#ifndef TESSARY_THREADS_DAEMON_THREAD_H_
#define TESSARY_THREADS_DAEMON_THREAD_H_

#include <pthread.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <mutex>

#include "core/cond_block.h"
#include "core/critical_block.h"

namespace tessary {

class EventHandler;
class ThreadContext;
class ThreadJavaEnv;

// Told of each registered child process that the signal thread reaps.
class ChildListener {
 public:
  virtual ~ChildListener() = default;
  virtual void onChildExit(pid_t pid, int status, const struct rusage* usage) = 0;
};

class DaemonThread {
 public:
  DaemonThread();
  virtual ~DaemonThread();
  DaemonThread(const DaemonThread&) = delete;
  DaemonThread& operator=(const DaemonThread&) = delete;

  // Creates the thread; returns after the body called setInitialized().
  void start();
  // Called by the body when it is ready; releases start().
  void setInitialized();
  // Marks the thread detached and detaches it if it exists. Once only.
  void setDetached();
  // Waits for the thread to end and reaps it. Not for detached threads.
  void join();
  void setDeleteOnExit(bool on) { _deleteOnExit.store(on); }

  // Records that fn(p) must be called later on this thread. Any thread.
  void deleteLater(void* p, void (*fn)(void*));
  // Calls every recorded fn(p), newest first, without holding the list's
  // lock (a deletion may defer another); ones recorded meanwhile wait for
  // the next call. True when anything ran.
  bool processLaterList();

  // Cooperative stop: sets the flag and wakes the thread's reactor, whose
  // run() then returns at once; the body ends when it sees stopRequested().
  // Any thread; never cancels a thread that may hold a lock.
  void requestStop();
  bool stopRequested() const { return _stopRequested.load(std::memory_order_acquire); }
  // requestStop() and join(), for a joinable thread.
  void stop();

  bool isSameThread() const;
  bool hasExited() const { return _exited.load(std::memory_order_acquire); }
  // The thread's Java environment slot while it runs; null otherwise.
  ThreadJavaEnv* javaEnv() const { return _javaEnv.load(std::memory_order_acquire); }
  // The thread's reactor context once its body has used the reactor (null
  // before, and for a thread that this layer did not start).
  ThreadContext* context() const { return _context.load(std::memory_order_acquire); }

  // The calling thread's object, or null for a thread this layer neither
  // started nor attached (a Java thread, for one).
  static DaemonThread* getCurrentThread();
  // On the host's main thread: stands for it with a MainDaemonThread, blocks
  // the signals the signal thread takes, and starts that thread. Returns the
  // thread-creation result (0 on success). Once per process.
  static int attachMainThread(ChildListener* listener, bool server);
  // Adds a handler for `sig` (called with a null event on the signal thread,
  // newest first). Only before attachMainThread, which fixes the signal set.
  static void attachSignalHandler(int sig, EventHandler* handler);

 protected:
  virtual void run() = 0;
  virtual void onRunComplete() {}

  // Makes this object stand for the calling thread, which this layer did not
  // start: it is taken as started, and is never joined or detached here.
  void adoptCallingThread();

 private:
  struct LaterNode {
    void* p;
    void (*fn)(void*);
    LaterNode* next;
  };

  static void* threadMain(void* self);
  // Publishes the context made on the thread (ThreadContext::onCreate).
  static void contextCreated(void* self, ThreadContext* tc);

  CondBlock _startCond;  // guards _initialized and _started; signals both and _exited
  LaterNode* _laterList = nullptr;  // newest first, guarded by _laterLock
  std::atomic<pthread_t> _thread{0};
  bool _initialized = false;
  std::atomic<bool> _detached{false};
  std::atomic<bool> _deleteOnExit{true};
  std::atomic<bool> _exited{false};
  bool _started = false;
  CriticalBlock _laterLock;

  bool _adopted = false;
  std::mutex _joinLock;  // one pthread_join, however many callers
  bool _joined = false;
  std::atomic<bool> _stopRequested{false};
  std::atomic<ThreadContext*> _context{nullptr};
  std::atomic<ThreadJavaEnv*> _javaEnv{nullptr};
};

// Stands for a thread that this layer did not start (the host's main thread,
// the signal thread); its body does nothing.
class MainDaemonThread : public DaemonThread {
 public:
  // Binds the object to the calling thread.
  void attachToCallingThread() { adoptCallingThread(); }

 protected:
  void run() override {}
};

}  // namespace tessary

#endif  // TESSARY_THREADS_DAEMON_THREAD_H_
