/*
 * Implements the gate's detach and its reconnect timer. Arming from another thread posts the work
 * to the client's thread, holding the gate by shared_ptr so it outlives the post. After detach no
 * timer is armed or set, and the timer is freed on that thread. Each firing reaches onTimer
 * through with().
 */
#include "dir/net_client_gate.h"

#include "dir/net_client_spi.h"

namespace tessary {

void ProviderGate::detach() {
  {
    std::lock_guard<std::mutex> hold(_lock);
    _owner = nullptr;
  }
  _detached.store(true);
  std::shared_ptr<ProviderGate> self = shared_from_this();
  if (NetClientThread* thread = NetClientThread::existing())
    thread->post([self] { self->_timer.reset(); });
}

void ProviderGate::armTimer(int ms) {
  NetClientThread* thread = NetClientThread::instance();
  if (thread->isSameThread()) {
    armOnThread(ms);
    return;
  }
  std::shared_ptr<ProviderGate> self = shared_from_this();
  thread->post([self, ms] { self->armOnThread(ms); });
}

void ProviderGate::armOnThread(int ms) {
  if (_detached.load()) return;
  if (!_timer) _timer = std::make_unique<TimerEvent>(this);
  _timer->set(ms);
}

void ProviderGate::handleEvent(Event*) {
  with([](NetClientSPI* p) { p->onTimer(); });
}

}  // namespace tessary
