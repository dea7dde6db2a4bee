/*
 * Starts a server program with posix_spawn, its standard output piped back, and reads only its
 * first line, waiting until a deadline. The port is parsed from that line. stop() signals the
 * child and polls waitpid until a deadline, falling back to SIGKILL. The destructor stops a child
 * that is still running and closes the pipe, so a failed start() still reaps its child.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// posix_spawn is given the test's own environment.
extern char** environ;

namespace tessary::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The time left to a deadline, clamped at 0 so poll returns at once after it passes.
int msLeft(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The port of "listening on HOST:PORT", or 0.
uint16_t portOf(const std::string& line) {
  const size_t colon = line.rfind(':');
  if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return 0;
  const long port = std::strtol(line.c_str() + colon + 1, nullptr, 10);
  // strtol stops at the first non-digit. "0", a missing number, and values above 65535 all give 0,
  // which start() treats as failure.
  return port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

}  // namespace

std::unique_ptr<ServerProcess> ServerProcess::start(const std::string& program,
                                                    const std::vector<std::string>& args,
                                                    int timeoutMs) {
  int out[2];
  // O_CLOEXEC keeps both ends out of the child. The dup2 onto STDOUT_FILENO gives the child a copy
  // without that flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::unique_ptr<ServerProcess> p(new ServerProcess());
  const int spawned =
      posix_spawn(&p->_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  p->_stdout = out[0];
  // p is freed on return. Since _pid is -1, the destructor only closes the read end.
  if (spawned != 0) {
    p->_pid = -1;
    std::fprintf(stderr, "ServerProcess: cannot start %s\n", program.c_str());
    return nullptr;
  }
  // Reads the first line, byte by byte: nothing after it is taken.
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd pfd{p->_stdout, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, msLeft(until));
    if (ready < 0 && errno == EINTR) continue;
    char c = 0;
    // A timeout, an end of stream, or a read error ends the wait with _port still 0.
    if (ready <= 0 || ::read(p->_stdout, &c, 1) != 1) break;
    if (c == '\n') {
      p->_port = portOf(p->_line);
      break;
    }
    p->_line += c;
  }
  // Returning null destroys p, and its destructor kills and reaps the child.
  if (p->_port == 0) {
    std::fprintf(stderr, "ServerProcess: %s printed no listening line (got \"%s\")\n",
                 program.c_str(), p->_line.c_str());
    return nullptr;
  }
  return p;
}

int ServerProcess::stop(int signal, int timeoutMs) {
  if (_pid < 0) return -1;
  ::kill(_pid, signal);
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  pid_t done = 0;
  // Polls every 5 ms. done is 0 while the child runs and -1 if waitpid fails, and both lead to the
  // SIGKILL path.
  while ((done = ::waitpid(_pid, &status, WNOHANG)) == 0 && msLeft(until) > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done != _pid) {
    ::kill(_pid, SIGKILL);
    ::waitpid(_pid, &status, 0);
    _pid = -1;
    return -1;
  }
  _pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ServerProcess::~ServerProcess() {
  // Called with a 10 s timeout, though SIGKILL normally ends the child at once.
  if (_pid >= 0) stop(SIGKILL, 10000);
  if (_stdout >= 0) ::close(_stdout);
}

}  // namespace tessary::testing
