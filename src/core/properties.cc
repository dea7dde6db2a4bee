/*
 * Reads key-value property files into Properties sets and keeps one process-wide set that is
 * reloaded when its file changes. load splits each line at its first separator and stores the
 * entries in file order, and the newest entry for a key wins lookups. The typed readers parse that
 * entry and fall back to a default. s_testTessaryProperties is the polling entry point: it stats
 * the configured path and reparses only on a changed stamp. It then publishes the new set as a
 * shared snapshot under block and pushes it to the log thresholds and every registered applier;
 * wherever both locks are held, reloadBlock is taken first.
 */
#include "core/properties.h"

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/os.h"
#include "core/critical_block.h"
#include "core/text_utils.h"

namespace tessary {

namespace {

// Reads one line without its line break ("\n" or "\r\n") into `line`. False at
// the end of the file; `tooLong` when the line passed kMaxPropertyLine. A NUL
// byte ends the line's text, as in any C string.
bool readLine(FILE* file, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  bool any = false;
  bool ended = false;
  int c;
  while ((c = getc(file)) != EOF) {
    any = true;
    if (c == '\n') {
      ended = true;
      break;
    }
    // Keeps up to kMaxPropertyLine+1 characters so a trailing '\r' can still be dropped: with a
    // limit of 4, "abcd\r\n" stores five characters and trims to "abcd", while "abcde\n" keeps
    // five and is flagged below.
    if (line.size() <= kMaxPropertyLine) {
      line.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  }
  // A last line without '\n' is still returned; only a read that got no byte at all means end of
  // file.
  if (!any) return false;
  if (ended && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxPropertyLine) tooLong = true;
  // Cuts the text at its first NUL byte, if any.
  line.resize(strlen(line.c_str()));
  return true;
}

// Only decimal digits, no sign or spaces; the bound is checked after each digit, so "2147483648"
// fails on its last digit instead of overflowing. An empty text gives 0.
bool parseInt(const std::string& text, int& out) {
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return false;
  }
  out = static_cast<int>(v);
  return true;
}

// Case-sensitive; the level is the name's position counted from one, so TRACE gives 1 and CRITICAL
// 6.
bool parseLevel(const std::string& text, int& out) {
  static const char* const kNames[] = {"TRACE", "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"};
  for (int i = 0; i < 6; ++i) {
    if (text == kNames[i]) {
      out = i + 1;
      return true;
    }
  }
  return false;
}

// Only all-lowercase or all-uppercase spellings match, so "True" is rejected.
bool parseBool(const std::string& text, bool& out) {
  if (text == "on" || text == "true" || text == "ON" || text == "TRUE") {
    out = true;
    return true;
  }
  if (text == "off" || text == "false" || text == "OFF" || text == "FALSE") {
    out = false;
    return true;
  }
  return false;
}

}  // namespace

Properties::Properties(const Properties& other) { copyFrom(&other); }

// Every duplicate stays in _entries for logProperties, while _newest points the key at this latest
// entry, so lookups see the last value set.
void Properties::setProperty(const char* key, const char* value, int line) {
  _entries.push_back(Entry{key, value, line});
  _newest.insert_or_assign(_entries.back().key, _entries.size() - 1);
}

const Properties::Entry* Properties::find(const char* key) const {
  auto it = _newest.find(std::string_view(key));
  return it == _newest.end() ? nullptr : &_entries[it->second];
}

const char* Properties::getProperty(const char* key) const {
  const Entry* e = find(key);
  return e == nullptr ? nullptr : e->value.c_str();
}

// The shared part of the typed parsers: the absent and required rules.
#define TES_PROPERTY_LOOKUP()                                                        \
  const Entry* e = find(key);                                                        \
  if (e == nullptr) {                                                                \
    out = def;                                                                       \
    if (!required) return true;                                                      \
    log(0, "%s: property %s is required but was missing", label, key);              \
    return false;                                                                    \
  }

// With the key absent, out becomes def and the call succeeds unless required; a present
// non-numeric value also sets out to def and returns false.
bool Properties::intFromProperty(const char* key, const char* label, bool required, int& out,
                                 int def) const {
  TES_PROPERTY_LOOKUP();
  if (parseInt(e->value, out)) return true;
  out = def;
  log(0, "%s: property %s is not an integer value", label, key);
  return false;
}

bool Properties::levelFromProperty(const char* key, const char* label, bool required, int& out,
                                   int def) const {
  TES_PROPERTY_LOOKUP();
  if (parseLevel(e->value, out)) return true;
  out = def;
  log(0, "%s. (property = %s, line = %d, Use TRACE, DEBUG, INFO, WARNING, ERROR or CRICICAL)",
      label, key, e->line);
  return false;
}

bool Properties::boolFromProperty(const char* key, const char* label, bool required, bool& out,
                                  bool def) const {
  TES_PROPERTY_LOOKUP();
  if (parseBool(e->value, out)) return true;
  out = def;
  log(0, "%s. (property = %s, line = %d, Use ON, OFF, TRUE, or FALSE)", label, key, e->line);
  return false;
}

// A present value is never rejected: whatever strtodC makes of the text is stored.
bool Properties::doubleFromProperty(const char* key, const char* label, bool required,
                                    double& out, double def) const {
  TES_PROPERTY_LOOKUP();
  out = strtodC(e->value.c_str(), nullptr);
  return true;
}

#undef TES_PROPERTY_LOOKUP

// An unopenable file counts as success with no entries, so a missing file leaves defaults. An
// overlong line or one without a separator stops the load with false, and the entries read before
// it stay in the set.
bool Properties::load(const char* path, bool equalsMode) {
  FILE* file = s_fopen(path, "r");
  if (file == nullptr) return true;
  std::unique_ptr<FILE, int (*)(FILE*)> closer(file, fclose);
  const char separator = equalsMode ? '=' : ':';
  std::string line;
  bool tooLong = false;
  int number = 0;
  while (readLine(file, line, tooLong)) {
    ++number;
    if (tooLong) {
      log(0, "Line too long in properties file: %s at line %d", path, number);
      return false;
    }
    size_t first = 0;
    while (first < line.size() && isAsciiSpace(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    size_t sep = line.find(separator);
    if (sep == std::string::npos) {
      log(0, "Expected <key>: <value> in properties file: %s at line %d", path, number);
      return false;
    }
    // Unlike an overlong line, an overlong key drops only its own line and the load goes on.
    if (sep > kMaxPropertyKey) {
      // No reader asks for such a key; cutting it could make it another one.
      log(0, "Key too long in properties file: %s at line %d", path, number);
      continue;
    }
    size_t value = sep + 1;
    while (value < line.size() && isAsciiSpace(line[value])) ++value;
    setProperty(line.substr(0, sep).c_str(), line.c_str() + value, number);
  }
  return true;
}

// Case-insensitive substring match, so "DB_Password" and "apiToken" are both masked.
bool isSecretPropertyKey(const char* key) {
  static const char* const kMarks[] = {"password", "passwd", "secret", "token"};
  std::string lower(key);
  for (char& c : lower) c = asciiLower(c);
  for (const char* mark : kMarks) {
    if (lower.find(mark) != std::string::npos) return true;
  }
  return false;
}

// Newest first, including values later overridden for the same key.
void Properties::logProperties(const char* label) const {
  for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
    const char* value = isSecretPropertyKey(it->key.c_str()) ? "********" : it->value.c_str();
    log(0, "%s: %s = %s", label, it->key.c_str(), value);
  }
}

void Properties::copyFrom(const Properties* other) {
  if (other == nullptr) return;
  // Oldest first, so the copies stack up in the original's order. By index
  // and up to the original size: `other` may be this set.
  const size_t count = other->_entries.size();
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = other->_entries[i];
    setProperty(e.key.c_str(), e.value.c_str(), -1);
  }
}

// ---- The process-wide set.

namespace {

struct FileStamp {
  dev_t dev;
  ino_t ino;
  off64_t size;
  time_t sec;
  long nsec;

  bool operator==(const FileStamp&) const = default;
};

struct PropertiesState {
  // Held through a whole reload: one reload at a time.
  CriticalBlock reloadBlock;
  // Guards the fields below; a leaf lock held for a few copies.
  CriticalBlock block;
  std::string path;
  bool hasPath = false;
  std::shared_ptr<const Properties> current;
  std::string authGroupLock;
  // Written only under reloadBlock.
  bool loaded = false;
  FileStamp last{};
  bool warned = false;
  // Atomics, read by credsBufferSize and libnssSssCredsWorkaround without a lock.
  std::atomic<int> credsBufferSize{0};
  std::atomic<bool> nssWorkaround{false};
  // Guarded by block; appliers are added while the library starts.
  std::vector<PropertiesApplier> appliers;
};

PropertiesState& state() {
  static PropertiesState* s = new PropertiesState;  // never destroyed: used at exit
  return *s;
}

struct Threshold {
  const char* key;
  int* variable;
};

// "log_roll" sets the general threshold of the level-only log form.
const Threshold kThresholds[] = {
    {"log_roll", &_log_level},   {"log_ft", &_debug_ft},
    {"log_creds", &_debug_creds}, {"log_coms", &_debug_coms},
    {"log_netclient", &_debug_netclient}, {"log_domain", &_debug_domain},
    {"log_sel", &_debug_sel},     {"log_io", &_debug_io},
    {"log_java", &_debug_java},
};

// Every setting is rewritten on each load: a key absent or invalid in the new file goes back to
// its default (kInfo, off, 0), not to its earlier value.
void applySettings(PropertiesState& s, const Properties& p) {
  for (const Threshold& t : kThresholds) {
    int level = kInfo;
    p.levelFromProperty(t.key, kPropertiesLabel, false, level, kInfo);
    *t.variable = level;
  }
  bool hourly = false;
  p.boolFromProperty("hourly_logs", kPropertiesLabel, false, hourly, false);
  setHourlyLogs(hourly);

  int bufferSize = 0;
  p.intFromProperty("creds_buffer_size", kPropertiesLabel, false, bufferSize, 0);
  s.credsBufferSize = bufferSize;

  // Presence alone engages it, whatever the value, even an empty one.
  bool workaround = p.getProperty("libnss-sss_creds_workaround") != nullptr;
  s.nssWorkaround = workaround;
  if (workaround) log(0, "libnss-sss creds workaround engaged");

  const char* groupLock = p.getProperty("auth_group_lock");
  if (groupLock != nullptr) log(0, "auth_group_lock: '%s'", groupLock);
  std::vector<PropertiesApplier> appliers;
  {
    CriticalSection cs(s.block);
    s.authGroupLock = groupLock == nullptr ? "" : groupLock;
    // Appliers are copied under block and run after it is released, so none runs with block held.
    appliers = s.appliers;
  }
  for (PropertiesApplier apply : appliers) apply(p);
}

}  // namespace

// Null clears the path, after which polls do nothing and return true. The last stamp is kept, so a
// new path naming the same unchanged file is not reparsed.
void s_setTessaryPropertiesPath(const char* path) {
  PropertiesState& s = state();
  CriticalSection cs(s.block);
  s.hasPath = path != nullptr;
  s.path = path == nullptr ? "" : path;
}

// False only when a changed file fails to parse; the previous set then stays current and nothing
// is reapplied. A missing file is warned about once, until the test reset, and leaves the current
// set alone.
bool s_testTessaryProperties(bool verbose, PropertiesCallback callback) {
  PropertiesState& s = state();
  CriticalSection reload(s.reloadBlock);
  std::string path;
  {
    CriticalSection cs(s.block);
    if (!s.hasPath) return true;
    path = s.path;
  }
  struct stat64 st;
  if (s_stat(path.c_str(), &st, true) != 0) {
    if (!s.warned) {
      s.warned = true;
      log(0, "Warning: file %s was not found. All properties set to defaults", path.c_str());
    }
    return true;
  }
  // The whole time stamp, size and inode: an edit within the second of the
  // last load, or a file replaced by another, is still seen.
  FileStamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  // The first poll always loads; later ones reload on any difference in device, inode, size or
  // modification time.
  if (s.loaded && stamp == s.last) return true;
  if (verbose) {
    if (!s.loaded) {
      log(0, "Reading %s, ...", path.c_str());
    } else {
      log(0, "Config file, %s, has changed", path.c_str());
    }
  }
  // Remembered before parsing: a broken file is reported once, not on every poll.
  s.last = stamp;
  s.loaded = true;
  auto fresh = std::make_shared<Properties>();
  if (!fresh->load(path.c_str(), false)) {
    log(0, "Failed to load %s", path.c_str());
    return false;
  }
  {
    CriticalSection cs(s.block);
    s.current = fresh;  // the old set dies with its last reader's snapshot
  }
  if (verbose) fresh->logProperties(kPropertiesLabel);
  applySettings(s, *fresh);
  // fresh keeps the pointer alive during the call; a callback that keeps the set should hold
  // s_getTessaryProperties' snapshot instead.
  if (callback != nullptr) callback(fresh.get());
  return true;
}

// A new applier runs at once on the current set, if one is loaded, and again on every later load.
void s_addPropertiesApplier(PropertiesApplier applier) {
  PropertiesState& s = state();
  // Under the reload lock: a reload running now either sees the applier or
  // is over before the current set is applied below.
  CriticalSection reload(s.reloadBlock);
  std::shared_ptr<const Properties> current;
  {
    CriticalSection cs(s.block);
    s.appliers.push_back(applier);
    current = s.current;
  }
  if (current != nullptr) applier(*current);
}

// A held snapshot keeps its set alive across reloads. Null before the first successful load.
std::shared_ptr<const Properties> s_getTessaryProperties() {
  PropertiesState& s = state();
  CriticalSection cs(s.block);
  return s.current;
}

// def when no set is loaded, or the key is absent or not an integer; the level and bool getters
// follow the same rule.
int s_getIntProperty(const char* key, int def) {
  auto p = s_getTessaryProperties();
  int out = def;
  if (p == nullptr || !p->intFromProperty(key, kPropertiesLabel, false, out, def)) return def;
  return out;
}

int s_getLevelProperty(const char* key, int def) {
  auto p = s_getTessaryProperties();
  int out = def;
  if (p == nullptr || !p->levelFromProperty(key, kPropertiesLabel, false, out, def)) return def;
  return out;
}

bool s_getBoolProperty(const char* key, bool def) {
  auto p = s_getTessaryProperties();
  bool out = def;
  if (p == nullptr || !p->boolFromProperty(key, kPropertiesLabel, false, out, def)) return def;
  return out;
}

// def only without a set or key, since the double reader accepts any present value.
double s_getDoubleProperty(const char* key, double def) {
  auto p = s_getTessaryProperties();
  double out = def;
  if (p == nullptr || !p->doubleFromProperty(key, kPropertiesLabel, false, out, def)) return def;
  return out;
}

// Returns a strdup copy for s_freeStringProperty to release; null when the key is absent and def
// is null.
char* s_getStringProperty(const char* key, const char* def) {
  auto p = s_getTessaryProperties();
  const char* value = p == nullptr ? nullptr : p->getProperty(key);
  if (value == nullptr) value = def;
  return value == nullptr ? nullptr : strdup(value);
}

void s_freeStringProperty(char* value) { free(value); }

int credsBufferSize() { return state().credsBufferSize; }

bool libnssSssCredsWorkaround() { return state().nssWorkaround; }

std::string authGroupLock() {
  PropertiesState& s = state();
  CriticalSection cs(s.block);
  return s.authGroupLock;
}

// Forgets path, set, stamp and settings so the next poll loads afresh; registered appliers stay.
void resetTessaryPropertiesForTest() {
  PropertiesState& s = state();
  CriticalSection reload(s.reloadBlock);
  {
    CriticalSection cs(s.block);
    s.path.clear();
    s.hasPath = false;
    s.current.reset();
    s.authGroupLock.clear();
  }
  s.loaded = false;
  s.last = FileStamp{};
  s.warned = false;
  s.credsBufferSize = 0;
  s.nssWorkaround = false;
  for (const Threshold& t : kThresholds) *t.variable = kInfo;
  setHourlyLogs(false);
}

}  // namespace tessary
