/*
 * Runs the network client's thread as one process-wide instance, made on first use, and lets other
 * threads give it work, either queued (post) or waited for (call). run() builds the function
 * targets on the thread's own stack and publishes them through _targets. post and call read that
 * pointer, so once run clears it they return false. stopAndJoin is registered with atexit by the
 * call that starts the thread; it asks the thread to stop and waits only a bounded time.
 */
#include "dir/net_client_thread.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "dir/directory.h"
#include "dir/net_client_settings.h"
#include "threads/function_target.h"
#include "threads/thread_context.h"

namespace tessary {
namespace {

std::atomic<NetClientThread*> g_thread{nullptr};
std::mutex g_start;

void stopAtExit() { NetClientThread::stopAndJoin(); }

}  // namespace

class NetClientThread::Targets {
 public:
  AsyncFunctionTarget async;
  SyncFunctionTarget sync;
};

NetClientThread* NetClientThread::instance() {
  // Fast path without the mutex. The acquire pairs with the release store below, so a pointer seen
  // here is a thread already started.
  if (NetClientThread* t = g_thread.load(std::memory_order_acquire)) return t;
  std::lock_guard<std::mutex> hold(g_start);
  // Checked again under the mutex, because two first callers can both miss above; only one of them
  // creates the thread.
  if (NetClientThread* t = g_thread.load(std::memory_order_acquire)) return t;
  auto* t = new NetClientThread();
  t->setDeleteOnExit(false);
  t->start();
  g_thread.store(t, std::memory_order_release);
  // Only the creating call gets here, so the exit hook is registered once.
  std::atexit(&stopAtExit);
  return t;
}

NetClientThread* NetClientThread::existing() { return g_thread.load(std::memory_order_acquire); }

void NetClientThread::stopAndJoin() {
  static std::atomic<bool> stopped{false};
  NetClientThread* t = g_thread.load(std::memory_order_acquire);
  // Returns when the thread was never started, when called on the thread itself (it cannot join
  // itself), or on any call after the first.
  if (t == nullptr || t->isSameThread() || stopped.exchange(true)) return;
  t->requestStop();
  // Bounded: a provider stuck in a callback must not hold up the exit.
  for (int i = 0; i < 200 && !t->hasExited(); ++i) usleep(10000);
  // The wait is at most 200 × 10 ms = 2 s. A thread still running after that is left unjoined.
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
  // Drains the later list once more after the loop, for work queued during the last slice.
  processLaterList();
}

bool NetClientThread::post(std::function<void()> fn) {
  Targets* targets = _targets.load(std::memory_order_acquire);
  return targets != nullptr && targets->async.post(std::move(fn));
}

bool NetClientThread::call(const std::function<void()>& fn) {
  // On the thread itself fn runs inline, since waiting on the sync target from here would never
  // return.
  if (isSameThread()) {
    fn();
    return true;
  }
  Targets* targets = _targets.load(std::memory_order_acquire);
  // fn is captured by reference; this holds because call returns only after the target ran it, or
  // reported kNotExecuted.
  return targets != nullptr && targets->sync.call([&fn] {
    fn();
    return 0;
  }) != OpTarget::kNotExecuted;
}

}  // namespace tessary
