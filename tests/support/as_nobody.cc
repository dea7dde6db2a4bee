/*
 * Forks a child that drops supplementary groups, takes uid and gid 65534, and runs body; its
 * result comes back as the child's exit status.
 */
#include "support/as_nobody.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace tessary::testing {

int asNobody(const std::function<int()>& body) {
  // Flushing first keeps stdio buffers from being written twice, once by each process.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(200);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace tessary::testing
