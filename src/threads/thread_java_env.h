// The Java environment a library thread attached to the VM with.
//
// A long-lived thread of the library publishes one of these for its lifetime
// (the daemon threads do so at start); the Java bridge attaches the thread on
// first use, keeps the environment here, and detaches the thread when the
// scope ends, so that an ended thread never stays attached to the VM.
#ifndef TESSARY_THREADS_THREAD_JAVA_ENV_H_
#define TESSARY_THREADS_THREAD_JAVA_ENV_H_

namespace tessary {

class ThreadJavaEnv {
 public:
  using DetachFn = void (*)();

  // `owner` names the thread object (its address goes into the VM's thread name).
  explicit ThreadJavaEnv(const void* owner);
  // Detaches the thread from the VM when it was attached.
  ~ThreadJavaEnv();
  ThreadJavaEnv(const ThreadJavaEnv&) = delete;
  ThreadJavaEnv& operator=(const ThreadJavaEnv&) = delete;

  // The record of the calling thread, or null for threads that have none.
  static ThreadJavaEnv* current();

  const void* owner() const { return _owner; }
  void* env() const { return _env; }
  // Stores the environment and how to detach the thread when it ends.
  void setEnv(void* env, DetachFn detach);

 private:
  const void* _owner;
  void* _env = nullptr;
  DetachFn _detach = nullptr;
  ThreadJavaEnv* _previous;
};

}  // namespace tessary

#endif  // TESSARY_THREADS_THREAD_JAVA_ENV_H_
