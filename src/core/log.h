// The process-wide log.
//
// Entries go to a single log file, or to one file per day (or hour) in a log
// directory, with an optional copy on standard output. Each entry is filtered
// by level against a threshold; every subsystem has its own threshold, set
// from the properties file.
#ifndef TESSARY_CORE_LOG_H_
#define TESSARY_CORE_LOG_H_

#include <cstdarg>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/log_format.h"

namespace tessary {

// Levels.
enum LogLevel : int {
  kTrace = 1,
  kDebug = 2,
  kInfo = 3,
  kWarning = 4,
  kError = 5,
  kCritical = 6,
};

// Category thresholds (default kInfo). Plain ints: written when the
// properties file is (re)loaded, read without a lock.
extern int _debug_coms;
extern int _debug_creds;
extern int _debug_domain;
extern int _debug_ft;
extern int _debug_io;
extern int _debug_java;
extern int _debug_netclient;
extern int _debug_sel;
extern int _debug_security;
extern int _log_level;

// Writes one entry whatever its level; the three log forms below end here.
void writeLogEntry(long long id, int err, const char* fmt, ...);
// The writer behind every form.
void vlog(long long id, int err, const char* fmt, va_list args)
    __attribute__((format(printf, 3, 0)));

// The log forms. They are inline so that an entry below its threshold costs
// one compare where it is made; formats are checked at compile time.
//
// Always written, id 0.
template <class... Args>
inline void log(int err, LogFormat<std::type_identity_t<Args>...> fmt, Args... args) {
  writeLogEntry(0, err, fmt.text(), args...);
}

// Written when level >= _log_level.
template <class... Args>
inline void log(int level, int err, long long id, LogFormat<std::type_identity_t<Args>...> fmt,
                Args... args) {
  if (level < _log_level) return;
  writeLogEntry(id, err, fmt.text(), args...);
}

// Written when level >= threshold; callers pass their category's threshold,
// e.g. log(_debug_java, kError, 0, 0, "Unexpected Java exception at %s", file).
template <class... Args>
inline void log(int threshold, int level, int err, long long id,
                LogFormat<std::type_identity_t<Args>...> fmt, Args... args) {
  if (level < threshold) return;
  writeLogEntry(id, err, fmt.text(), args...);
}

// Settings. A path, directory or name over its limit is refused
// (ENAMETOOLONG) and the setting stays as it was; null clears the setting and
// sends entries to standard output.
inline constexpr int kMaxLogPath = 79;
inline constexpr int kMaxLogName = 131;
int setLog(const char* path);
int setLogDir(const char* dir);
int setLogName(const char* name);
void setHourlyLogs(bool hourly);
// Where the log files are (see Logger::directory); empty for standard output.
std::string logDirectory();
// Turns the copy on standard output on; there is no way to turn it off.
void copyLogToStdout();

// A fresh entry id: a counter starting at 1, with the process id shifted left
// by 5 bits in the upper 32 bits.
long long nextLogId();

}  // namespace tessary

#endif  // TESSARY_CORE_LOG_H_
