/*
 * Runs one exchange with the credential helper under a single monotonic deadline. runCredHelper
 * makes two close-on-exec pipes and spawns the helper with them as its descriptors 0 and 1. It
 * records the pid in the lock-table slot, writes the request without blocking, wipes it, reads the
 * reply to end of file, clears the slot and reaps the child. The small helpers own descriptors and
 * spawn settings for a scope and turn the deadline into poll timeouts.
 */
#include "security/cred_helper_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "core/log.h"
#include "core/monotonic_clock.h"
#include "core/perf_data.h"
#include "security/cred_lock_table.h"

namespace tessary {

namespace {

// A descriptor closed when the scope ends.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : _fd(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return _fd; }
  int* out() { return &_fd; }
  void reset() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
  }

 private:
  int _fd = -1;
};

bool makePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  *readEnd.out() = fds[0];
  *writeEnd.out() = fds[1];
  return true;
}

int remainingMs(int64_t deadline) {
  int64_t left = deadline - monotonicNowNs();
  if (left <= 0) return 0;
  // Rounds up to whole milliseconds and caps one wait at a minute. With 1.5 ms left this gives 2
  // and with 0.2 ms it gives 1, so it returns 0 only once the deadline has passed.
  return static_cast<int>(std::min<int64_t>((left + 999'999) / 1'000'000, 60'000));
}

// Writes the whole request before the deadline. A helper that died leaves a
// pipe without reader: the SIGPIPE that would kill the caller is blocked on
// this thread and discarded.
bool writeRequest(int fd, const char* p, size_t n, int64_t deadline) {
  sigset_t pipeOnly, old;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  bool ok = true;
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd pfd{fd, POLLOUT, 0};
      int ms = remainingMs(deadline);
      // A poll timeout also loops back; the write then fails with EAGAIN again, and a remaining
      // time of 0 ends the loop.
      if (ms > 0 && (poll(&pfd, 1, ms) >= 0 || errno == EINTR)) continue;
    }
    ok = false;
    break;
  }
  // Only a write that failed with EPIPE can have raised SIGPIPE. The zero-timeout sigtimedwait
  // takes that pending signal before the old mask is restored, so it is never delivered.
  if (!ok && errno == EPIPE) {
    timespec zero{0, 0};
    sigtimedwait(&pipeOnly, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

// Reads until end of file, the deadline or kMaxCredReply bytes.
bool readReply(int fd, std::string* reply, int64_t deadline) {
  char chunk[16384];
  for (;;) {
    ssize_t r = ::read(fd, chunk, sizeof chunk);
    if (r > 0) {
      if (reply->size() + static_cast<size_t>(r) > kMaxCredReply) return false;
      reply->append(chunk, static_cast<size_t>(r));
      continue;
    }
    if (r == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    pollfd pfd{fd, POLLIN, 0};
    int ms = remainingMs(deadline);
    // Reached only on EAGAIN. A poll timeout or EINTR goes back to read, and the deadline is
    // checked again on the next empty read.
    if (ms == 0) return false;
    int n = poll(&pfd, 1, ms);
    if (n < 0 && errno != EINTR) return false;
  }
}

// Waits until `pid` ends or the deadline passes: on its process descriptor
// when the kernel has them, else by polling.
void awaitExit(pid_t pid, int64_t deadline) {
  // When pidfd_open returns -1, the waitid loop below is used instead.
  Fd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (pidfd.get() >= 0) {
    pollfd pfd{pidfd.get(), POLLIN, 0};
    while (poll(&pfd, 1, remainingMs(deadline)) < 0 && errno == EINTR) {
    }
    return;
  }
  int64_t sleepNs = 100'000;
  while (monotonicNowNs() < deadline) {
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped so reap can collect its status; an error or a reported
    // exit ends the wait.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid == pid)
      return;
    timespec ts{0, static_cast<long>(sleepNs)};
    nanosleep(&ts, nullptr);
    sleepNs = std::min<int64_t>(sleepNs * 2, 10'000'000);
  }
}

// Reaps `pid`, killing it first when it has not ended by the deadline.
int reap(pid_t pid, int64_t deadline) {
  int status = 0;
  awaitExit(pid, deadline);
  pid_t r;
  while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r == pid) return status;
  if (r < 0) return -1;
  // r is 0 here: the child is still running after the deadline, so it is killed and then waited
  // for without WNOHANG.
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Spawn settings released when the scope ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

std::vector<std::string> credHelperEnvironment(const std::vector<std::string>& extra) {
  // Only these variables and `extra` reach the helper; nothing of the caller's environment is
  // passed on.
  std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

HelperOutcome runCredHelper(const CredHelperOptions& o, CredRequest& request,
                            CredLockTable& locks, int slot, std::string* reply) {
  int64_t deadline = monotonicNowNs() + o.deadlineNs;
  Fd requestRead, requestWrite, replyRead, replyWrite;
  if (!makePipe(requestRead, requestWrite) || !makePipe(replyRead, replyWrite)) {
    log(_debug_creds, kError, errno, 0, "Creds: unable to create the helper's pipes");
    return HelperOutcome::kNoStart;
  }

  std::string bufsize = std::to_string(o.bufferSize);
  // argv points into bufsize and o.traceDir, which must stay alive until posix_spawn returns.
  std::vector<const char*> argv = {"tessary"};
  if (o.nssWorkaround) argv.push_back("-nss_workaround");
  if (o.debug) argv.push_back("-debug_creds");
  if (o.debug && !o.traceDir.empty()) {
    argv.push_back("-trace_dir");
    argv.push_back(o.traceDir.c_str());
  }
  argv.push_back("-bufsize");
  argv.push_back(bufsize.c_str());
  argv.push_back("-testcred");
  argv.push_back(nullptr);
  std::vector<std::string> env = credHelperEnvironment(o.extraEnvironment);
  std::vector<const char*> envp;
  for (const std::string& e : env) envp.push_back(e.c_str());
  envp.push_back(nullptr);

  SpawnSetup setup;
  // dup2 clears close-on-exec on 0 and 1; every other descriptor is closed.
  posix_spawn_file_actions_adddup2(&setup.actions, requestRead.get(), 0);
  posix_spawn_file_actions_adddup2(&setup.actions, replyWrite.get(), 1);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  // In the child every signal is unblocked and set back to its default action, whatever this
  // thread has set.
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The count is taken before the spawn, so a helper that fails to start still counts as a
  // look-up.
  locks.countLookup();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, o.commandPath.c_str(), &setup.actions, &setup.attr,
                       const_cast<char* const*>(argv.data()),
                       const_cast<char* const*>(envp.data()));
  if (rc != 0) {
    log(_debug_creds, kError, rc, 0, "lookup: unable to execute -testcred command");
    request.wipe();
    return HelperOutcome::kNoStart;
  }
  addPerfPid(pid);
  locks.setChild(slot, pid, monotonicNowNs());
  // The parent closes its copies of the child's ends. While this process held the write end of the
  // reply pipe, the read would never reach end of file.
  requestRead.reset();
  replyWrite.reset();
  fcntl(requestWrite.get(), F_SETFL, O_NONBLOCK);
  fcntl(replyRead.get(), F_SETFL, O_NONBLOCK);

  bool wrote = writeRequest(requestWrite.get(), request.data(), request.size(), deadline);
  request.wipe();
  requestWrite.reset();
  bool read = wrote && readReply(replyRead.get(), reply, deadline);
  replyRead.reset();
  if (!wrote) log(_debug_creds, kError, errno, 0, "Creds: unable to read error reply from child process (1)");
  else if (!read) log(_debug_creds, kError, errno, 0, "Creds: unable to read error reply from child process (2)");

  // The watchdog may kill the pid only while the slot holds it: clear it
  // before reaping, after which the pid may belong to another process.
  locks.clearChild(slot);
  // After a full reply the child gets the rest of the deadline to exit; after a failure the
  // deadline is now, so a child still running is killed at once.
  int status = reap(pid, read ? deadline : monotonicNowNs());
  removePerfPid(pid);
  if (!read) return HelperOutcome::kFailed;
  // status is -1 when waitpid failed; otherwise only a normal exit with code 0 counts as success.
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    log(_debug_creds, kError, 0, 0, "Creds: helper ended with status %d", status);
    return HelperOutcome::kFailed;
  }
  return HelperOutcome::kReply;
}

}  // namespace tessary
