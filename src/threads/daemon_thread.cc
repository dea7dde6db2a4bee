#include "threads/daemon_thread.h"

#include "core/assert.h"
#include "core/log.h"
#include "threads/thread_context.h"
#include "threads/thread_java_env.h"
#include "threads/thread_stats.h"

namespace tessary {

namespace {
thread_local DaemonThread* t_current = nullptr;
}  // namespace

DaemonThread::DaemonThread() { thread_stats::countDaemonStarted(); }

DaemonThread::~DaemonThread() {
  while (processLaterList()) {
  }
  {
    // A thread that deletes itself may end before start() has let go of
    // the object; wait until it has (only while a start is under way).
    CondLock hold(_startCond);
    while (_thread.load() != 0 && !_started) _startCond.wait();
  }
  if (!_adopted && !isSameThread() && _thread.load() != 0 && !_detached.load()) {
    // The owner deletes a joinable thread without joining it: reap it
    // rather than leave it unreaped, and never free it under a running body.
    std::lock_guard<std::mutex> hold(_joinLock);
    if (!_joined) {
      if (!_exited.load()) _tessary_assert("_exited", __FILE__, __LINE__);
      pthread_join(_thread.load(), nullptr);
      _joined = true;
    }
  }
  if (t_current == this) {
    t_current = nullptr;
    ThreadContext::onCreate(nullptr, nullptr);  // a context made later is no longer ours
  }
  thread_stats::countDaemonExited();
  if (ThreadContext* tc = _context.load()) tc->release();
}

DaemonThread* DaemonThread::getCurrentThread() { return t_current; }

void DaemonThread::adoptCallingThread() {
  _adopted = true;
  _thread.store(pthread_self());
  if (ThreadContext* tc = ThreadContext::current()) {
    tc->acquire();
    _context.store(tc);
  }
  {
    CondLock hold(_startCond);
    _initialized = true;
    _started = true;
  }
  t_current = this;
}

void DaemonThread::start() {
  CondLock hold(_startCond);
  if (_started || _thread.load() != 0) {
    _tessary_assert("!_started", __FILE__, __LINE__);
    return;
  }
  pthread_t tid;
  int rc = pthread_create(&tid, nullptr, &DaemonThread::threadMain, this);
  if (rc != 0) {
    log(rc, "Error: pthread_create() fails");
    _started = true;  // nothing runs; destruction must not wait
    _startCond.broadcast();
    return;
  }
  _thread.store(tid);
  if (_detached.load()) pthread_detach(tid);
  // A body that returns without setInitialized() releases the starter too.
  while (!_initialized && !_exited.load()) _startCond.wait();
  _started = true;
  _startCond.broadcast();
}

void* DaemonThread::threadMain(void* arg) {
  auto* self = static_cast<DaemonThread*>(arg);
  // Outlives the object: the VM detach happens as the thread ends.
  ThreadJavaEnv javaEnv(self);
  self->_thread.store(pthread_self());  // before run(): isSameThread() must hold at once
  t_current = self;
  self->_javaEnv.store(&javaEnv);
  // The reactor context costs descriptors: it is made when the body first
  // uses it, and published then.
  ThreadContext::onCreate(&DaemonThread::contextCreated, self);

  self->run();
  self->onRunComplete();
  ThreadContext::onCreate(nullptr, nullptr);
  self->_javaEnv.store(nullptr);
  const bool deleteOnExit = self->_deleteOnExit.load();
  {
    CondLock hold(self->_startCond);
    // Nobody joins a thread that deletes itself: detach it so that the
    // system reaps it.
    if (deleteOnExit && !self->_detached.exchange(true)) pthread_detach(pthread_self());
    // The last touch of an object its owner may delete once it sees this.
    self->_exited.store(true);
    self->_startCond.broadcast();
  }
  if (deleteOnExit) delete self;
  t_current = nullptr;
  return nullptr;
}

void DaemonThread::contextCreated(void* self, ThreadContext* tc) {
  auto* thread = static_cast<DaemonThread*>(self);
  tc->acquire();
  thread->_context.store(tc, std::memory_order_seq_cst);
  // A stop asked for before the context was published.
  if (thread->_stopRequested.load(std::memory_order_seq_cst)) tc->requestStop();
}

void DaemonThread::setInitialized() {
  CondLock hold(_startCond);
  _initialized = true;
  _startCond.broadcast();
}

void DaemonThread::setDetached() {
  CondLock hold(_startCond);
  if (_detached.load()) {
    _tessary_assert("!_detached", __FILE__, __LINE__);
    return;
  }
  {
    std::lock_guard<std::mutex> joinHold(_joinLock);
    if (_joined) {
      _tessary_assert("!_joined", __FILE__, __LINE__);
      return;
    }
  }
  _detached.store(true);
  pthread_t tid = _thread.load();
  if (tid != 0 && !_adopted) pthread_detach(tid);
}

void DaemonThread::join() {
  if (_detached.load()) {
    _tessary_assert("!_detached", __FILE__, __LINE__);
    return;
  }
  if (_adopted) return;
  if (isSameThread()) {
    _tessary_assert("!isSameThread()", __FILE__, __LINE__);
    return;
  }
  std::lock_guard<std::mutex> hold(_joinLock);
  if (_joined) return;
  pthread_t tid = _thread.load();
  if (tid == 0) return;  // never started, or the thread could not be created
  // Also when `run` has already returned: the thread is reaped only here.
  pthread_join(tid, nullptr);
  _joined = true;
}

void DaemonThread::deleteLater(void* p, void (*fn)(void*)) {
  auto* node = new LaterNode{p, fn, nullptr};
  CriticalSection hold(_laterLock);
  node->next = _laterList;
  _laterList = node;
}

bool DaemonThread::processLaterList() {
  LaterNode* list;
  {
    CriticalSection hold(_laterLock);
    list = _laterList;
    _laterList = nullptr;
  }
  bool ran = list != nullptr;
  while (list != nullptr) {
    LaterNode* node = list;
    list = node->next;
    node->fn(node->p);
    delete node;
  }
  return ran;
}

void DaemonThread::requestStop() {
  _stopRequested.store(true, std::memory_order_seq_cst);
  if (ThreadContext* tc = _context.load(std::memory_order_seq_cst)) tc->requestStop();
}

void DaemonThread::stop() {
  requestStop();
  join();
}

bool DaemonThread::isSameThread() const {
  pthread_t tid = _thread.load();
  return tid != 0 && pthread_equal(tid, pthread_self());
}

}  // namespace tessary
