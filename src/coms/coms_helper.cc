#include "coms/coms_helper.h"

#include <openssl/ssl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

#include <mutex>

#include "threads/function_target.h"
#include "threads/thread_context.h"

namespace tessary {
namespace {

std::atomic<ComsHelper*> g_coms{nullptr};
std::mutex g_start;

// Slot 1 holds the handler.
class HandlerTarget : public AsyncOpTarget {
 public:
  int execute(DeferredOp* op) override {
    op->ptr<ComsOpHandler>(1)->runComsOp(op);
    return 0;
  }
};

// Runs the thread's deferred deletions when a deleteSoon() advances it.
class Reaper : public EventHandler {
 public:
  explicit Reaper(DaemonThread* thread) : _thread(thread), _event(this) {}
  void handleEvent(Event*) override {
    _event.advanceReadCount();
    _thread->processLaterList();
  }
  void wake() { _event.advanceWriteCount(); }

 private:
  DaemonThread* _thread;
  CountEvent _event;
};

}  // namespace

class ComsHelper::Targets {
 public:
  explicit Targets(DaemonThread* thread) : reaper(thread) {}
  SyncFunctionTarget sync;
  AsyncFunctionTarget async;
  HandlerTarget handlers;
  Reaper reaper;
};

ComsHelper* ComsHelper::instance() {
  if (ComsHelper* coms = g_coms.load(std::memory_order_acquire)) return coms;
  std::lock_guard<std::mutex> hold(g_start);
  if (ComsHelper* coms = g_coms.load(std::memory_order_acquire)) return coms;
  // The TLS library cleans up at exit in a handler of its own; ours, made
  // after it, runs first and stops the thread before that.
  OPENSSL_init_ssl(0, nullptr);
  auto* coms = new ComsHelper();
  coms->setDeleteOnExit(false);
  coms->start();
  g_coms.store(coms, std::memory_order_release);
  std::atexit(&ComsHelper::stopAndJoin);
  return coms;
}

// The thread serves the process until it is closed or exits. It is stopped
// before the libraries it uses are torn down, with a bounded wait: a
// callback that never returns must not hold up the exit.
void ComsHelper::stopAndJoin() {
  static std::atomic<bool> stopped{false};
  ComsHelper* coms = g_coms.load(std::memory_order_acquire);
  if (coms == nullptr || coms->isSameThread() || stopped.exchange(true)) return;
  // What is queued runs first: a destroy still queued would leave its
  // connection behind.
  coms->barrier(2000);
  coms->requestStop();
  for (int i = 0; i < 200 && !coms->hasExited(); ++i) usleep(10000);
  if (coms->hasExited()) coms->join();
}

ComsHelper* ComsHelper::existing() { return g_coms.load(std::memory_order_acquire); }

void ComsHelper::run() {
  // A TLS write to a peer that went away must fail, not raise SIGPIPE in
  // the host.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  ThreadContext::get()->addPerf("coms");
  Targets targets(this);
  _targets.store(&targets, std::memory_order_release);
  setInitialized();
  while (!stopRequested()) {
    Reactor::run(-1);
    processLaterList();
  }
  processLaterList();
  _targets.store(nullptr, std::memory_order_release);
}

int ComsHelper::call(const std::function<int()>& fn) {
  if (isSameThread()) return fn();
  Targets* targets = _targets.load(std::memory_order_acquire);
  if (targets == nullptr) return OpTarget::kNotExecuted;  // the thread has ended
  return targets->sync.call(fn);
}

bool ComsHelper::post(std::function<void()> fn) {
  Targets* targets = _targets.load(std::memory_order_acquire);
  return targets != nullptr && targets->async.post(std::move(fn));
}

bool ComsHelper::submit(ComsOpHandler* handler, DeferredOp* op) {
  op->setArg(1, static_cast<const void*>(handler));
  Targets* targets = _targets.load(std::memory_order_acquire);
  if (targets == nullptr) {
    delete op;
    return false;
  }
  return op->execute(&targets->handlers) == 0;
}

// Each queue keeps its order, but the two queues of asynchronous work are
// served in no fixed order between them: a marker goes through each. (The
// synchronous queue holds nothing to wait for: whoever queued there is still
// waiting for it.)
bool ComsHelper::barrier(int timeoutMs) {
  if (isSameThread()) return true;
  struct Marker final : ComsOpHandler {
    explicit Marker(std::shared_ptr<std::promise<void>> p) : done(std::move(p)) {}
    void runComsOp(DeferredOp*) override {
      done->set_value();
      delete this;
    }
    std::shared_ptr<std::promise<void>> done;
  };
  auto viaPost = std::make_shared<std::promise<void>>();
  auto viaSubmit = std::make_shared<std::promise<void>>();
  std::future<void> posted = viaPost->get_future();
  std::future<void> submitted = viaSubmit->get_future();
  if (!post([viaPost] { viaPost->set_value(); })) return false;
  auto* marker = new Marker(viaSubmit);
  if (!submit(marker, new DeferredOp)) {
    delete marker;
    return false;
  }
  if (timeoutMs < 0) {
    posted.wait();
    submitted.wait();
    return true;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  return posted.wait_until(until) == std::future_status::ready &&
         submitted.wait_until(until) == std::future_status::ready;
}

void ComsHelper::deleteSoon(void* p, void (*fn)(void*)) {
  deleteLater(p, fn);
  if (Targets* targets = _targets.load(std::memory_order_acquire)) targets->reaper.wake();
}

}  // namespace tessary
