/*
 * Writes log entries to one file, to a per-day or per-hour file in a directory, or to standard
 * output, with an optional copy on standard output. Each write formats its entry before locking.
 * Under _block it then takes the stream out of _current and sets _writing, so one writer owns the
 * stream and the settings without holding the lock; afterwards it hands the stream back and
 * signals. Setters wait for _writing to clear before they change settings or replace the stream.
 */
#include "core/logger.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tessary {

namespace {

class SystemLogClock final : public LogClock {
 public:
  LogTime now() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    return LogTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000)};
  }
};

constexpr size_t kMessageBuffer = 16383;  // including the terminating NUL

// Writes all of the iovecs; one call unless the kernel accepts part.
void writeFully(int fd, iovec* iov, int count) {
  while (count > 0) {
    ssize_t n = writev(fd, iov, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // write errors on the log are not reported anywhere
    }
    while (count > 0 && static_cast<size_t>(n) >= iov->iov_len) {
      n -= static_cast<ssize_t>(iov->iov_len);
      ++iov;
      --count;
    }
    if (count > 0) {
      // With iovec lengths 20, 100 and 1 and 50 bytes accepted, the first iovec is dropped and the
      // second resumes 30 bytes in, with 70 left.
      iov->iov_base = static_cast<char*>(iov->iov_base) + n;
      iov->iov_len -= static_cast<size_t>(n);
    }
  }
}

}  // namespace

// Never destroyed, like the process logger that uses it: threads that are
// still running while the process exits may log.
LogClock* systemLogClock() {
  static SystemLogClock* clock = new SystemLogClock;
  return clock;
}

Logger::Logger(LogClock* clock, int stdoutFd) : _clock(clock), _stdoutFd(stdoutFd) {}

Logger::~Logger() { close(_current); }

int Logger::keyFor(const LogTime& t) const {
  // The key is nonzero only in directory mode with no single file. Day 15, hour 9 gives 15*32+9 =
  // 489, distinct for each day and hour, so an hour change reopens the stream even for daily
  // files.
  return (!_dir.empty() && _file.empty()) ? t.day * 32 + t.hour : 0;
}

Logger::Stream Logger::open(const LogTime& t) const {
  Stream s;
  std::string path;
  if (!_file.empty()) {
    path = _file;
  } else if (!_dir.empty()) {
    char name[kMaxLogName + 2];
    int n = _hourly ? snprintf(name, sizeof name, "%s/%s_%04d%02d%02d_%02d.log", _dir.c_str(),
                               _name.c_str(), t.year, t.month, t.day, t.hour)
                    : snprintf(name, sizeof name, "%s/%s_%04d%02d%02d.log", _dir.c_str(),
                               _name.c_str(), t.year, t.month, t.day);
    // The buffer holds 133 bytes, so a composed name over 131 characters, truncated or not, opens
    // no stream.
    if (n < 0 || n > kMaxLogName) return s;  // the composed name must fit
    path = name;
  } else {
    return s;
  }
  // Mode 0666 under the process umask, which is left alone.
  s.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  return s;
}

void Logger::close(Stream& s) const {
  // The standard-output descriptor is never closed here, only forgotten.
  if (s.valid() && !s.isStdout) ::close(s.fd);
  s = Stream{};
}

void Logger::write(long long id, int err, const char* fmt, va_list args) {
  // Everything but the hand-over happens before any lock.
  LogTime t = _clock->now();
  char prefix[64];
  int prefixLen = snprintf(prefix, sizeof prefix, "%02d:%02d:%02d.%03d: ", t.hour, t.minute,
                           t.second, t.millisecond);
  if (id != 0)
    prefixLen += snprintf(prefix + prefixLen, sizeof prefix - static_cast<size_t>(prefixLen),
                          "%016llx: ", static_cast<unsigned long long>(id));
  char message[kMessageBuffer];
  int messageLen = vsnprintf(message, sizeof message, fmt, args);
  if (messageLen < 0) messageLen = 0;
  // vsnprintf returns the untruncated length, so it is clamped to the 16382 bytes actually in the
  // buffer.
  if (static_cast<size_t>(messageLen) >= sizeof message) messageLen = sizeof message - 1;
  char errorLine[320];
  int errorLen = 0;
  if (err != 0) {
    char text[256];
    errorLen = snprintf(errorLine, sizeof errorLine, "    %d %s\n", err,
                        strerror_r(err, text, sizeof text));
    if (static_cast<size_t>(errorLen) >= sizeof errorLine) errorLen = sizeof errorLine - 1;
  }
  char newline[] = "\n";
  iovec entry[4] = {{prefix, static_cast<size_t>(prefixLen)},
                    {message, static_cast<size_t>(messageLen)},
                    {newline, 1},
                    {errorLine, static_cast<size_t>(errorLen)}};
  const int parts = err != 0 ? 4 : 3;

  _block.lock();
  ++_writers;
  while (_writing) _block.wait();
  _writing = true;
  // Taking the stream leaves _current empty, which is why replaceStreamLocked waits for _writing
  // to clear before closing.
  Stream s = _current;
  _current = Stream{};
  _block.unlock();

  // This writer alone owns the stream and the settings until it clears _writing.
  const int key = keyFor(t);
  if (s.valid()) {
    // A queued writer inherits an open stream. It keeps the stream while the key is unchanged and
    // at most 100 hand-overs have passed since a close, so even under constant load the file is
    // reopened periodically. Without a target, the stream is kept.
    bool keep = (key == _key && _noClose <= 100) || !hasTarget();
    if (!keep) {
      _noClose = 0;
      close(s);
    }
  }
  _key = key;
  if (!s.valid()) s = open(t);
  if (s.valid()) {
    // writeFully advances the iovecs it is given, so the file gets a copy and the untouched entry
    // remains for standard output.
    iovec copy[4] = {entry[0], entry[1], entry[2], entry[3]};
    writeFully(s.fd, copy, parts);
  }
  if (_copyToStdout && !s.isStdout) writeFully(_stdoutFd, entry, parts);

  _block.lock();
  _writing = false;
  --_writers;
  // The last writer out closes the file; when others are waiting, the open stream passes to them
  // and _noClose counts the hand-over.
  if (s.valid() && _writers == 0 && hasTarget()) {
    _noClose = 0;
    close(s);
  } else {
    ++_noClose;
  }
  _current = s;
  _block.signal();
  _block.unlock();
}

void Logger::replaceStreamLocked(Stream replacement) {
  while (_writing) _block.wait();
  close(_current);
  _current = replacement;
  _noClose = 0;
}

namespace {

int checkLength(const char* text, int limit) {
  return (text != nullptr && strlen(text) > static_cast<size_t>(limit)) ? ENAMETOOLONG : 0;
}

}  // namespace

int Logger::setFile(const char* path) {
  if (int rc = checkLength(path, kMaxLogPath)) return rc;
  CondLock hold(_block);
  replaceStreamLocked(path == nullptr ? Stream{_stdoutFd, true} : Stream{});
  _file = path == nullptr ? "" : path;
  _block.signal();
  return 0;
}

int Logger::setDir(const char* dir) {
  if (int rc = checkLength(dir, kMaxLogPath)) return rc;
  CondLock hold(_block);
  replaceStreamLocked(dir == nullptr ? Stream{_stdoutFd, true} : Stream{});
  _dir = dir == nullptr ? "" : dir;
  _block.signal();
  return 0;
}

std::string Logger::directory() {
  CondLock hold(_block);
  if (!_dir.empty()) return _dir;
  size_t slash = _file.rfind('/');
  // "app.log" gives ".", "/app.log" gives "/", "logs/app.log" gives "logs", and nothing set gives
  // "".
  if (slash == std::string::npos) return _file.empty() ? "" : ".";
  return slash == 0 ? "/" : _file.substr(0, slash);
}

int Logger::setName(const char* name) {
  // Unlike the path settings, a null name is refused.
  if (name == nullptr) return EINVAL;
  if (int rc = checkLength(name, kMaxLogName)) return rc;
  CondLock hold(_block);
  replaceStreamLocked(Stream{});
  _name = name;
  _block.signal();
  return 0;
}

void Logger::setHourly(bool hourly) {
  CondLock hold(_block);
  while (_writing) _block.wait();
  _hourly = hourly;
  _block.signal();
}

void Logger::copyToStdout() {
  CondLock hold(_block);
  while (_writing) _block.wait();
  _copyToStdout = true;
  _block.signal();
}

long long Logger::nextId() {
  CondLock hold(_block);
  uint64_t count = _logId++;
  uint64_t pid = static_cast<uint64_t>(getpid());
  // The counter fills the low bits and the process id times 32 fills the upper half: pid 100 and
  // count 7 give 0x00000C8000000007.
  return static_cast<long long>(count | ((pid << 5) << 32));
}

bool Logger::holdsStream() {
  CondLock hold(_block);
  return _current.valid();
}

}  // namespace tessary
