// ProviderGate: how work queued for a network provider reaches it only
// while it lives. Timers and queued operations hold the gate, not the
// provider; the provider detaches it when it goes, after which nothing
// queued reaches it. The reconnect timer lives on the client's thread and
// is created, set and destroyed there only.
#ifndef TESSARY_DIR_NET_CLIENT_GATE_H_
#define TESSARY_DIR_NET_CLIENT_GATE_H_

#include <atomic>
#include <memory>
#include <mutex>

#include "threads/event.h"

namespace tessary {

class NetClientSPI;

class ProviderGate : public EventHandler, public std::enable_shared_from_this<ProviderGate> {
 public:
  explicit ProviderGate(NetClientSPI* owner) : _owner(owner) {}

  // Runs fn(provider) unless the provider is gone; one call at a time. A
  // provider must not be deleted from inside such a call.
  template <class Fn>
  void with(Fn fn) {
    std::lock_guard<std::mutex> hold(_lock);
    if (_owner != nullptr) fn(_owner);
  }
  // Runs fn(provider) on the client's thread, later.
  template <class Fn>
  void post(Fn fn);
  // After it returns no call reaches the provider (waits for a running one).
  void detach();

  // Arms the reconnect timer (made on first use) `ms` from now. Any thread:
  // the timer is touched on the client's thread only.
  void armTimer(int ms);

  void handleEvent(Event* event) override;

 private:
  void armOnThread(int ms);

  std::mutex _lock;
  NetClientSPI* _owner;
  std::atomic<bool> _detached{false};
  std::unique_ptr<TimerEvent> _timer;  // client's thread only
};

}  // namespace tessary

#include "dir/net_client_thread.h"

namespace tessary {

template <class Fn>
void ProviderGate::post(Fn fn) {
  std::shared_ptr<ProviderGate> self = shared_from_this();
  NetClientThread::instance()->post([self, fn] { self->with(fn); });
}

}  // namespace tessary

#endif  // TESSARY_DIR_NET_CLIENT_GATE_H_
