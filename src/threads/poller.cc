#include "threads/poller.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "core/log.h"

namespace tessary {

namespace {

// A hang-up or an error makes every watched kind ready: the handler learns of
// it from its next read or write, and a kind that never reports it would make
// the wait return at once for ever.
constexpr int kAllKinds = kReadable | kWritable | kExceptional;

// ---- poll

class PollPoller final : public Poller {
 public:
  int watch(int fd, int kinds, bool renew) override;
  int wait(int64_t timeoutNs, std::vector<Readiness>* ready) override;
  void afterFork() override {}
  PollerKind kind() const override { return PollerKind::kPoll; }

 private:
  std::vector<pollfd> _fds;
  std::vector<int> _indexOf;  // by descriptor: its place in _fds, -1 when not watched
};

short pollEvents(int kinds) {
  short events = 0;
  if (kinds & kReadable) events |= POLLIN;
  if (kinds & kWritable) events |= POLLOUT;
  if (kinds & kExceptional) events |= POLLPRI;
  return events;
}

int PollPoller::watch(int fd, int kinds, bool /*renew*/) {
  if (fd < 0) return EBADF;
  if (static_cast<size_t>(fd) >= _indexOf.size()) {
    if (kinds == 0) return 0;
    _indexOf.resize(static_cast<size_t>(fd) + 1, -1);
  }
  int& index = _indexOf[static_cast<size_t>(fd)];
  if (kinds == 0) {
    if (index < 0) return 0;
    // Swap the last entry into the hole.
    pollfd last = _fds.back();
    _fds[static_cast<size_t>(index)] = last;
    _indexOf[static_cast<size_t>(last.fd)] = index;
    _fds.pop_back();
    index = -1;
    return 0;
  }
  if (index < 0) {
    index = static_cast<int>(_fds.size());
    _fds.push_back(pollfd{fd, 0, 0});
  }
  _fds[static_cast<size_t>(index)].events = pollEvents(kinds);
  return 0;
}

int PollPoller::wait(int64_t timeoutNs, std::vector<Readiness>* ready) {
  timespec limit{};
  if (timeoutNs >= 0) {
    limit.tv_sec = static_cast<time_t>(timeoutNs / 1000000000);
    limit.tv_nsec = static_cast<long>(timeoutNs % 1000000000);
  }
  int n = ppoll(_fds.data(), _fds.size(), timeoutNs >= 0 ? &limit : nullptr, nullptr);
  if (n <= 0) return n;
  int added = 0;
  for (const pollfd& p : _fds) {
    if (p.revents == 0) continue;
    int watched = 0;
    if (p.events & POLLIN) watched |= kReadable;
    if (p.events & POLLOUT) watched |= kWritable;
    if (p.events & POLLPRI) watched |= kExceptional;
    int kinds = 0;
    if (p.revents & POLLIN) kinds |= kReadable;
    if (p.revents & POLLOUT) kinds |= kWritable;
    if (p.revents & POLLPRI) kinds |= kExceptional;
    if (p.revents & (POLLHUP | POLLERR)) kinds |= kAllKinds;
    bool closed = (p.revents & POLLNVAL) != 0;
    kinds &= watched;
    if (kinds == 0 && !closed) continue;
    ready->push_back(Readiness{p.fd, kinds, closed});
    ++added;
  }
  return added;
}

// ---- epoll

// Each registration carries its descriptor and a generation number, so that
// a report for a registration the reactor has given up (a descriptor closed
// while another process still holds it open) is recognised instead of being
// delivered to whatever now uses that number.
//
// epoll refuses files that are always ready (regular files, EPERM); poll()
// reports them readable and writable at once. They are kept out of the epoll
// set and reported so on every wait, which then does not sleep.
class EpollPoller final : public Poller {
 public:
  explicit EpollPoller(int epfd) : _epfd(epfd) {}
  ~EpollPoller() override { ::close(_epfd); }

  int watch(int fd, int kinds, bool renew) override;
  int wait(int64_t timeoutNs, std::vector<Readiness>* ready) override;
  void afterFork() override;
  PollerKind kind() const override { return PollerKind::kEpoll; }

 private:
  struct Entry {
    int kinds = 0;  // 0: not registered
    uint32_t generation = 0;
    bool alwaysReady = false;  // refused by epoll; in _alwaysReady, not in the set
  };

  static uint64_t key(int fd, uint32_t generation) {
    return (static_cast<uint64_t>(generation) << 32) | static_cast<uint32_t>(fd);
  }
  int control(int op, int fd, int kinds, uint32_t generation);
  void serveAlwaysReady(int fd, int kinds);
  void dropAlwaysReady(int fd);
  // Appends the always-ready descriptors, or reports them closed.
  int reportAlwaysReady(std::vector<Readiness>* ready);
  bool anyAlwaysReady() const;
  // Replaces the epoll instance with a new one holding every registration;
  // reports descriptors found closed.
  void rebuild(std::vector<Readiness>* closed);

  int _epfd;
  std::vector<Entry> _entries;  // by descriptor
  std::vector<int> _alwaysReady;
  uint32_t _nextGeneration = 1;
  std::vector<epoll_event> _buffer = std::vector<epoll_event>(64);
};

uint32_t epollEvents(int kinds) {
  uint32_t events = 0;
  if (kinds & kReadable) events |= EPOLLIN;
  if (kinds & kWritable) events |= EPOLLOUT;
  if (kinds & kExceptional) events |= EPOLLPRI;
  return events;
}

int EpollPoller::control(int op, int fd, int kinds, uint32_t generation) {
  epoll_event ev{};
  ev.events = epollEvents(kinds);
  ev.data.u64 = key(fd, generation);
  return epoll_ctl(_epfd, op, fd, &ev) == 0 ? 0 : errno;
}

int EpollPoller::watch(int fd, int kinds, bool renew) {
  if (fd < 0) return EBADF;
  if (static_cast<size_t>(fd) >= _entries.size()) {
    if (kinds == 0) return 0;
    _entries.resize(static_cast<size_t>(fd) + 1);
  }
  Entry& e = _entries[static_cast<size_t>(fd)];
  if (kinds == e.kinds && !renew) return 0;
  if (e.alwaysReady) {
    if (kinds != 0 && !renew) {
      e.kinds = kinds;
      return 0;
    }
    dropAlwaysReady(fd);  // a new event: the number may be a pollable file now
    if (kinds == 0) return 0;
  }
  if (kinds == 0) {
    int err = e.kinds != 0 ? control(EPOLL_CTL_DEL, fd, 0, 0) : 0;
    e.kinds = 0;
    // EBADF: closed while watched (the set let go of it by itself); ENOENT:
    // closed and the number reused since.
    return err == EBADF ? EBADF : 0;
  }
  int err;
  if (e.kinds != 0) {
    err = control(EPOLL_CTL_MOD, fd, kinds, e.generation);
    // Closed and reused since it was registered: register the new file.
    if (err == ENOENT) err = control(EPOLL_CTL_ADD, fd, kinds, e.generation);
  } else {
    e.generation = _nextGeneration++;
    err = control(EPOLL_CTL_ADD, fd, kinds, e.generation);
    if (err == EEXIST) err = control(EPOLL_CTL_MOD, fd, kinds, e.generation);
  }
  if (err == EPERM) {
    serveAlwaysReady(fd, kinds);
    return 0;
  }
  e.kinds = err == 0 ? kinds : 0;
  return err;
}

void EpollPoller::serveAlwaysReady(int fd, int kinds) {
  Entry& e = _entries[static_cast<size_t>(fd)];
  // A report still pending for an earlier file under this number is stale.
  e.generation = _nextGeneration++;
  e.kinds = kinds;
  e.alwaysReady = true;
  _alwaysReady.push_back(fd);
  log(0, "Reactor: descriptor %d cannot be watched by epoll (a regular file?); it is served as "
      "always ready", fd);
}

void EpollPoller::dropAlwaysReady(int fd) {
  Entry& e = _entries[static_cast<size_t>(fd)];
  e.kinds = 0;
  e.alwaysReady = false;
  _alwaysReady.erase(std::remove(_alwaysReady.begin(), _alwaysReady.end(), fd), _alwaysReady.end());
}

// Such a file is readable and writable, never exceptional, as poll() has it.
bool EpollPoller::anyAlwaysReady() const {
  for (int fd : _alwaysReady)
    if (_entries[static_cast<size_t>(fd)].kinds & (kReadable | kWritable)) return true;
  return false;
}

int EpollPoller::reportAlwaysReady(std::vector<Readiness>* ready) {
  int added = 0;
  for (int fd : _alwaysReady) {
    // No longer open: reported closed, as poll() would.
    bool closed = fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    int kinds = _entries[static_cast<size_t>(fd)].kinds & (kReadable | kWritable);
    if (kinds == 0 && !closed) continue;
    ready->push_back(Readiness{fd, closed ? 0 : kinds, closed});
    ++added;
  }
  return added;
}

int EpollPoller::wait(int64_t timeoutNs, std::vector<Readiness>* ready) {
  int timeoutMs = -1;
  if (timeoutNs >= 0) {
    // Rounded up: waking before the deadline would only spin until it.
    int64_t ms = (timeoutNs + 999999) / 1000000;
    timeoutMs = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
  }
  if (anyAlwaysReady()) timeoutMs = 0;
  int n = epoll_wait(_epfd, _buffer.data(), static_cast<int>(_buffer.size()), timeoutMs);
  if (n < 0) return n;
  int added = reportAlwaysReady(ready);
  bool stale = false;
  for (int i = 0; i < n; ++i) {
    const epoll_event& ev = _buffer[static_cast<size_t>(i)];
    int fd = static_cast<int>(ev.data.u64 & 0xffffffffu);
    uint32_t generation = static_cast<uint32_t>(ev.data.u64 >> 32);
    if (fd < 0 || static_cast<size_t>(fd) >= _entries.size() ||
        _entries[static_cast<size_t>(fd)].kinds == 0 ||
        _entries[static_cast<size_t>(fd)].generation != generation) {
      stale = true;
      continue;
    }
    int watched = _entries[static_cast<size_t>(fd)].kinds;
    int kinds = 0;
    if (ev.events & EPOLLIN) kinds |= kReadable;
    if (ev.events & EPOLLOUT) kinds |= kWritable;
    if (ev.events & EPOLLPRI) kinds |= kExceptional;
    if (ev.events & (EPOLLHUP | EPOLLERR)) kinds |= kAllKinds;
    kinds &= watched;
    if (kinds == 0) continue;
    ready->push_back(Readiness{fd, kinds, false});
    ++added;
  }
  // More may be ready than fitted; they are reported again on the next wait.
  if (static_cast<size_t>(n) == _buffer.size() && _buffer.size() < 4096)
    _buffer.resize(_buffer.size() * 2);
  if (stale) {
    log(0, "epoll reported a registration that was given up; rebuilding the watch set");
    size_t before = ready->size();
    rebuild(ready);
    added += static_cast<int>(ready->size() - before);
  }
  return added;
}

void EpollPoller::rebuild(std::vector<Readiness>* closed) {
  int fresh = epoll_create1(EPOLL_CLOEXEC);
  if (fresh < 0) {
    log(errno, "Unable to create a new epoll instance; keeping the old one");
    return;
  }
  int old = _epfd;
  _epfd = fresh;
  for (size_t fd = 0; fd < _entries.size(); ++fd) {
    Entry& e = _entries[fd];
    if (e.kinds == 0 || e.alwaysReady) continue;
    e.generation = _nextGeneration++;
    int err = control(EPOLL_CTL_ADD, static_cast<int>(fd), e.kinds, e.generation);
    if (err != 0) {
      e.kinds = 0;
      if (closed != nullptr) closed->push_back(Readiness{static_cast<int>(fd), 0, true});
    }
  }
  ::close(old);
}

void EpollPoller::afterFork() { rebuild(nullptr); }

}  // namespace

std::unique_ptr<Poller> Poller::create(PollerKind kind) {
  if (kind == PollerKind::kEpoll) {
    int epfd = epoll_create1(EPOLL_CLOEXEC);
    if (epfd >= 0) return std::make_unique<EpollPoller>(epfd);
    log(errno, "Unable to create an epoll instance; the reactor falls back to poll()");
  }
  return std::make_unique<PollPoller>();
}

}  // namespace tessary
