#include "core/log.h"

#include "core/logger.h"

namespace tessary {

int _debug_coms = kInfo;
int _debug_creds = kInfo;
int _debug_domain = kInfo;
int _debug_ft = kInfo;
int _debug_io = kInfo;
int _debug_java = kInfo;
int _debug_netclient = kInfo;
int _debug_sel = kInfo;
int _debug_security = kInfo;
int _log_level = kInfo;

namespace log_format {
// Never called: its only uses are in constant evaluation, where reaching it
// fails the build.
void invalidLogFormat(const char*) {}
}  // namespace log_format

namespace {

// Lives until the process ends: threads may log during static destruction.
Logger& processLogger() {
  static Logger* logger = new Logger();
  return *logger;
}

}  // namespace

void vlog(long long id, int err, const char* fmt, va_list args) {
  processLogger().write(id, err, fmt, args);
}

// Formats reach here from LogFormat, which checked them at compile time.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void writeLogEntry(long long id, int err, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vlog(id, err, fmt, args);
  va_end(args);
}
#pragma GCC diagnostic pop

int setLog(const char* path) { return processLogger().setFile(path); }
int setLogDir(const char* dir) { return processLogger().setDir(dir); }
std::string logDirectory() { return processLogger().directory(); }
int setLogName(const char* name) { return processLogger().setName(name); }
void setHourlyLogs(bool hourly) { processLogger().setHourly(hourly); }
void copyLogToStdout() { processLogger().copyToStdout(); }
long long nextLogId() { return processLogger().nextId(); }

}  // namespace tessary
