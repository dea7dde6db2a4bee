// Poller: the readiness interface under a reactor.
//
// A reactor tells its poller which kinds of readiness it wants on each
// descriptor and then waits; the poller reports the descriptors that became
// ready. It knows nothing of events or handlers. Two kinds exist: one over
// epoll, whose cost per wait follows the number of ready descriptors, and one
// over poll, whose cost follows the number watched. Neither has a limit on
// descriptor numbers.
#ifndef TESSARY_THREADS_POLLER_H_
#define TESSARY_THREADS_POLLER_H_

#include <cstdint>
#include <memory>
#include <vector>

namespace tessary {

// Kinds of readiness, as FdEvent numbers them.
enum ReadyKind : int {
  kReadable = 1,
  kWritable = 2,
  kExceptional = 4,
};

enum class PollerKind { kEpoll, kPoll };

struct Readiness {
  int fd;
  int kinds;    // ReadyKind bits among those watched; a hang-up or error counts as all
  bool closed;  // the descriptor is no longer open
};

class Poller {
 public:
  virtual ~Poller() = default;

  // Watches `kinds` on `fd` from now on; 0 stops watching it. `renew` asks
  // for the registration to be made again even if `kinds` did not change (a
  // new event on the descriptor: the number may have been closed and reused).
  // Returns 0, or the errno that refused it (EBADF: the descriptor is not open).
  // A file that is always ready (a regular file) is reported readable and
  // writable on every wait, as poll() reports it.
  virtual int watch(int fd, int kinds, bool renew) = 0;
  // Waits up to `timeoutNs` (-1: without limit) and appends what is ready.
  // Returns the number appended, or -1 with errno (EINTR) when interrupted.
  virtual int wait(int64_t timeoutNs, std::vector<Readiness>* ready) = 0;
  // In a child process after fork: leaves the kernel state shared with the
  // parent and rebuilds a private copy of the watch list.
  virtual void afterFork() = 0;
  virtual PollerKind kind() const = 0;

  // A poller of the kind asked for; a poll poller when epoll is unavailable.
  static std::unique_ptr<Poller> create(PollerKind kind);
};

}  // namespace tessary

#endif  // TESSARY_THREADS_POLLER_H_
