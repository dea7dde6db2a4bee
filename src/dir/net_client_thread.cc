#include "dir/net_client_thread.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "dir/directory.h"
#include "dir/net_client_settings.h"
#include "threads/op_target.h"
#include "threads/thread_context.h"

namespace tessary {
namespace {

std::atomic<NetClientThread*> g_thread{nullptr};
std::mutex g_start;

// Slot 1 holds the function to run, owned by the operation.
class AsyncTarget : public AsyncOpTarget {
 public:
  int execute(DeferredOp* op) override {
    auto* fn = op->ptr<std::function<void()>>(1);
    (*fn)();
    delete fn;
    return 0;
  }
};

class SyncTarget : public OpTarget {
 public:
  int execute(DeferredOp* op) override {
    (*op->ptr<const std::function<void()>>(1))();
    return 0;
  }
};

void stopAtExit() { NetClientThread::stopAndJoin(); }

}  // namespace

class NetClientThread::Targets {
 public:
  AsyncTarget async;
  SyncTarget sync;
};

NetClientThread* NetClientThread::instance() {
  if (NetClientThread* t = g_thread.load(std::memory_order_acquire)) return t;
  std::lock_guard<std::mutex> hold(g_start);
  if (NetClientThread* t = g_thread.load(std::memory_order_acquire)) return t;
  auto* t = new NetClientThread();
  t->setDeleteOnExit(false);
  t->start();
  g_thread.store(t, std::memory_order_release);
  std::atexit(&stopAtExit);
  return t;
}

NetClientThread* NetClientThread::existing() { return g_thread.load(std::memory_order_acquire); }

void NetClientThread::stopAndJoin() {
  static std::atomic<bool> stopped{false};
  NetClientThread* t = g_thread.load(std::memory_order_acquire);
  if (t == nullptr || t->isSameThread() || stopped.exchange(true)) return;
  t->requestStop();
  // Bounded: a provider stuck in a callback must not hold up the exit.
  for (int i = 0; i < 200 && !t->hasExited(); ++i) usleep(10000);
  if (t->hasExited()) t->join();
}

void NetClientThread::run() {
  ThreadContext::get()->addPerf("dir");
  Targets targets;
  _targets.store(&targets, std::memory_order_release);
  setInitialized();
  while (!stopRequested()) {
    Reactor::run(netClientSettings().threadSliceMs);
    processLaterList();
    if (!stopRequested()) Directory::testIdleProviders();
  }
  _targets.store(nullptr, std::memory_order_release);
  processLaterList();
}

bool NetClientThread::post(std::function<void()> fn) {
  Targets* targets = _targets.load(std::memory_order_acquire);
  if (targets == nullptr) return false;
  auto* op = new DeferredOp;
  auto* copy = new std::function<void()>(std::move(fn));
  op->setArg(1, copy);
  if (op->execute(&targets->async) == 0) return true;
  delete copy;
  return false;
}

bool NetClientThread::call(const std::function<void()>& fn) {
  if (isSameThread()) {
    fn();
    return true;
  }
  Targets* targets = _targets.load(std::memory_order_acquire);
  if (targets == nullptr) return false;
  DeferredOp op;
  op.setArg(1, &fn);
  return op.execute(&targets->sync) != OpTarget::kNotExecuted;
}

}  // namespace tessary
