// NetClientThread: the network directory client's own thread ("dir"). The
// providers' reconnect timers fire on it, their lost connections and alert
// deliveries are handled on it, and between reactor slices it sweeps idle
// providers. Started by the first network provider; serves until exit.
#ifndef TESSARY_DIR_NET_CLIENT_THREAD_H_
#define TESSARY_DIR_NET_CLIENT_THREAD_H_

#include <atomic>
#include <functional>

#include "threads/daemon_thread.h"

namespace tessary {

class NetClientThread : public DaemonThread {
 public:
  // The thread, started on first use. Any thread.
  static NetClientThread* instance();
  // The thread if it was started, else null.
  static NetClientThread* existing();

  // Queues fn to run on the thread; false (fn dropped) after it ended.
  bool post(std::function<void()> fn);
  // Runs fn there and returns once it ran (at once when called there);
  // false when the thread has ended.
  bool call(const std::function<void()>& fn);
  // Stops the thread and waits for it (the process's close).
  static void stopAndJoin();

 protected:
  void run() override;

 private:
  class Targets;
  NetClientThread() = default;

  std::atomic<Targets*> _targets{nullptr};  // made and destroyed on the thread
};

}  // namespace tessary

#endif  // TESSARY_DIR_NET_CLIENT_THREAD_H_
