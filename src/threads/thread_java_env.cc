/*
 * Keeps a thread-local stack of records: each new one becomes current, and destroying it detaches
 * the thread when attached and restores the previous one.
 */
#include "threads/thread_java_env.h"

namespace tessary {

namespace {
thread_local ThreadJavaEnv* t_current = nullptr;
}  // namespace

ThreadJavaEnv::ThreadJavaEnv(const void* owner) : _owner(owner), _previous(t_current) {
  t_current = this;
}

ThreadJavaEnv::~ThreadJavaEnv() {
  if (_env != nullptr && _detach != nullptr) _detach();
  t_current = _previous;
}

ThreadJavaEnv* ThreadJavaEnv::current() { return t_current; }

void ThreadJavaEnv::setEnv(void* env, DetachFn detach) {
  _env = env;
  _detach = detach;
}

}  // namespace tessary
