// Small fixtures shared by the threads tests.
#ifndef TESSARY_TESTS_THREADS_THREAD_TEST_UTIL_H_
#define TESSARY_TESTS_THREADS_THREAD_TEST_UTIL_H_

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "core/log.h"
#include "threads/daemon_thread.h"
#include "threads/event.h"
#include "threads/thread_context.h"

namespace tessary::testing {

// A handler that calls a function.
class FnHandler : public EventHandler {
 public:
  explicit FnHandler(std::function<void(Event*)> f = nullptr) : fn(std::move(f)) {}
  void handleEvent(Event* e) override {
    if (fn) fn(e);
  }
  std::function<void(Event*)> fn;
};

// Names the cases of a test run once per readiness interface.
inline std::string pollerName(const ::testing::TestParamInfo<PollerKind>& info) {
  return info.param == PollerKind::kEpoll ? "epoll" : "poll";
}

// Runs `body` on a new thread whose reactor uses `kind`, and waits for it.
inline void onReactorThread(PollerKind kind, const std::function<void()>& body) {
  ThreadContext::setPollerKind(kind);
  std::thread(body).join();
  ThreadContext::setPollerKind(PollerKind::kEpoll);
}

// A daemon thread shaped like the system's workers: builds its objects on
// itself, then runs its reactor until stopped; the objects are destroyed on
// the thread when it ends.
class ReactorThread : public DaemonThread {
 public:
  using Setup = std::function<std::shared_ptr<void>()>;
  explicit ReactorThread(Setup setup) : _setup(std::move(setup)) { setDeleteOnExit(false); }

 protected:
  void run() override {
    std::shared_ptr<void> objects = _setup();
    setInitialized();
    while (!stopRequested()) {
      Reactor::run(-1);
      processLaterList();
    }
  }

 private:
  Setup _setup;
};

// Sends the log to a fresh file for the life of the object.
class CapturedLog {
 public:
  CapturedLog() {
    char pattern[] = "/tmp/tessary-threads-log-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    _path = pattern;
    setLog(_path.c_str());
  }
  ~CapturedLog() {
    setLog(nullptr);
    unlink(_path.c_str());
  }
  std::string text() const {
    std::ifstream in(_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string _path;
};

inline int openDescriptorCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count - 1;  // the directory's own descriptor
}

// The process's address space in KiB: an ended thread that is never reaped
// keeps its stack mapped.
inline long addressSpaceKib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmSize:", 0) == 0) return std::strtol(line.c_str() + 7, nullptr, 10);
  return -1;
}

// Polls `done` until it holds or `limit` passes.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_THREADS_THREAD_TEST_UTIL_H_
