// Logger: the writer behind the process-wide log (see log.h).
//
// Writers format their entry before taking any lock, then queue on the log
// block; the open stream is handed from one queued writer to the next and is
// closed when the log falls idle, after more than 100 hand-overs, or when the
// day/hour key of a directory log changes. Each entry reaches the file with one
// write on an O_APPEND descriptor, so entries never sit in a buffer and never
// interleave with other writers, also across processes.
#ifndef TESSARY_CORE_LOGGER_H_
#define TESSARY_CORE_LOGGER_H_

#include <cstdarg>
#include <cstdint>
#include <string>

#include "core/log.h"
#include "core/cond_block.h"

namespace tessary {

struct LogTime {
  int year;   // e.g. 2026
  int month;  // 1-12
  int day;    // 1-31
  int hour, minute, second, millisecond;
};

class LogClock {
 public:
  virtual ~LogClock() = default;
  virtual LogTime now() = 0;
};

// The local time of day.
LogClock* systemLogClock();

class Logger {
 public:
  // `clock` and `stdoutFd` are replaceable so that tests can drive the time
  // and catch the standard-output copy.
  explicit Logger(LogClock* clock = systemLogClock(), int stdoutFd = 1);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  void write(long long id, int err, const char* fmt, va_list args)
      __attribute__((format(printf, 4, 0)));

  int setFile(const char* path);
  int setDir(const char* dir);
  // The directory entries go to: the log directory, else the folder of the log
  // file; empty when entries go to standard output.
  std::string directory();
  int setName(const char* name);
  void setHourly(bool hourly);
  void copyToStdout();
  long long nextId();

  // Open files, for tests of the hand-over: true while a stream is held.
  bool holdsStream();

 private:
  struct Stream {
    int fd = -1;
    bool isStdout = false;
    bool valid() const { return fd >= 0; }
  };

  int keyFor(const LogTime& t) const;
  Stream open(const LogTime& t) const;
  void close(Stream& s) const;
  bool hasTarget() const { return !_file.empty() || !_dir.empty(); }
  // Waits until no writer holds the stream, then drops it; `replacement` is
  // the new current stream. Called with the lock held.
  void replaceStreamLocked(Stream replacement);

  LogClock* const _clock;
  const int _stdoutFd;
  CondBlock _block;
  // Guarded by _block.
  std::string _file;
  std::string _dir;
  std::string _name = "tessary";
  bool _hourly = false;
  Stream _current;
  int _key = 0;
  int _noClose = 0;
  int _writers = 0;
  bool _writing = false;
  bool _copyToStdout = false;
  uint64_t _logId = 1;
};

}  // namespace tessary

#endif  // TESSARY_CORE_LOGGER_H_
