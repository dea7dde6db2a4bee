/*
 * Formats each trace line into a 1024-byte buffer, cuts it to 1022 characters, appends a newline
 * and writes it in one call to a descriptor opened once and closed when the trace dies.
 */
#include "security/cred_trace.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>

namespace tessary {

CredTrace::~CredTrace() {
  if (_fd >= 0) ::close(_fd);
}

void CredTrace::open(const std::string& dir) {
  if (dir.empty()) return;
  std::string path = dir + "/tessary-testcred.out";
  _fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void CredTrace::line(const char* fmt, ...) {
  if (_fd < 0) return;
  char text[1024];
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(text, sizeof text - 1, fmt, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the untruncated length, so n may exceed what was written; with a limit of
  // 1023 at most 1022 characters remain, leaving one byte for the newline.
  size_t len = std::min(static_cast<size_t>(n), sizeof text - 2);
  text[len++] = '\n';
  ssize_t ignored = ::write(_fd, text, len);
  (void)ignored;
}

}  // namespace tessary
