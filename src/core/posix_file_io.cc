/*
 * Implements PosixFileIo over its owned descriptor: read retries EINTR and returns one read's
 * count, and write loops until every byte is written.
 */
#include "core/posix_file_io.h"

#include <unistd.h>

#include <cerrno>

namespace tessary {

PosixFileIo::~PosixFileIo() {
  if (_fd >= 0) ::close(_fd);
}

int PosixFileIo::read(char* buf, int size) {
  if (_fd < 0 || size < 0) return -1;
  ssize_t n;
  do {
    n = ::read(_fd, buf, static_cast<size_t>(size));
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

int PosixFileIo::write(const char* buf, int size) {
  if (_fd < 0 || size < 0) return -1;
  int done = 0;
  while (done < size) {
    ssize_t n = ::write(_fd, buf + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    // A failed or zero-byte write ends the loop and returns the partial count, or -1 if nothing
    // was written.
    if (n <= 0) return done > 0 ? done : -1;
    done += static_cast<int>(n);
  }
  return done;
}

}  // namespace tessary
