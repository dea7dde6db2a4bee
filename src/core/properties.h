// The properties file and the process-wide settings read from it.
//
// A file holds one "key: value" per line; '#' starts a comment line. The host
// names the file and polls s_testTessaryProperties, which re-reads it when it
// changed and publishes the new set whole: readers see the old set or the new
// one, never a mixture, and a file that fails to parse leaves everything as
// it was.
#ifndef TESSARY_CORE_PROPERTIES_H_
#define TESSARY_CORE_PROPERTIES_H_

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/host_api.h"

namespace tessary {


// The label the process-wide accessors put into their messages.
inline constexpr const char kPropertiesLabel[] = "    tessary.properties";
// Longest key a file may give; a line with a longer key is skipped.
inline constexpr size_t kMaxPropertyKey = 127;
// Longest line a file may hold; a longer line fails the load.
inline constexpr size_t kMaxPropertyLine = 65535;

class TES_HOST_API Properties {
 public:
  struct Entry {
    std::string key;
    std::string value;
    int line;  // -1 when the entry did not come from a file
  };

  Properties() = default;
  // A copy answers every key as the original does; its entries carry no line.
  Properties(const Properties& other);
  Properties& operator=(const Properties&) = delete;

  // Adds an entry that hides any older one of the same key.
  void setProperty(const char* key, const char* value, int line);
  // The value of the newest entry of `key`, or null. Valid until the set
  // changes or dies.
  const char* getProperty(const char* key) const;

  // Typed values. An absent key gives `def` and true, or, when `required`,
  // is reported and gives false. A value that does not parse is reported with
  // `label`, `out` receives `def` and the result is false.
  // Decimal digits only (empty is 0); beyond the int range is no integer.
  bool intFromProperty(const char* key, const char* label, bool required, int& out,
                       int def) const;
  // TRACE (1) to CRITICAL (6), case-sensitive.
  bool levelFromProperty(const char* key, const char* label, bool required, int& out,
                         int def) const;
  // on/true/ON/TRUE or off/false/OFF/FALSE.
  bool boolFromProperty(const char* key, const char* label, bool required, bool& out,
                        bool def) const;
  // strtod of the value; always parses.
  bool doubleFromProperty(const char* key, const char* label, bool required, double& out,
                          double def) const;

  // Adds the lines of a file (separator ':', or '=' with `equalsMode`). A file
  // that cannot be opened adds nothing and succeeds; a line without the
  // separator, or longer than kMaxPropertyLine, is reported and fails the load
  // (the caller discards the set).
  bool load(const char* path, bool equalsMode);
  // One log entry per property, newest first; values of secret-looking keys
  // are masked.
  void logProperties(const char* label) const;
  // Adds every entry of `other`, keeping its order, so that the added
  // entries answer as `other` does; lines become -1.
  void copyFrom(const Properties* other);

  // Entries newest first: entries()[size()-1-i] is the i-th in list order.
  // Stored oldest first so that adding is cheap.
  const std::vector<Entry>& entriesOldestFirst() const { return _entries; }

 private:
  const Entry* find(const char* key) const;

  // Hashing that accepts a plain key text without building a string.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  std::vector<Entry> _entries;
  // Each key's newest entry (its index in _entries): look-ups stay constant
  // time however long the file.
  std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> _newest;
};

// True when logs show a key's value only masked ("password", "passwd",
// "secret" or "token" in its name).
bool isSecretPropertyKey(const char* key);

// ---- The process-wide set.

using PropertiesCallback = void (*)(const Properties*);

// Replaces the stored path with a copy (null clears it).
TES_HOST_API void s_setTessaryPropertiesPath(const char* path);
// Re-reads the file when its time stamp, size or inode changed since the last
// load and applies the settings below; then calls `callback` with the new
// set. A missing file keeps the current set (one warning per process) and
// gives true; a file that fails to parse keeps the current set and settings
// and gives false.
TES_HOST_API bool s_testTessaryProperties(bool verbose, PropertiesCallback callback);
// A snapshot of the current set (null until a file was loaded). Holding it
// keeps that set alive across a reload.
TES_HOST_API std::shared_ptr<const Properties> s_getTessaryProperties();

// Typed values from the current set, or `def` when there is no set, no such
// key, or the value does not parse.
TES_HOST_API int s_getIntProperty(const char* key, int def);
TES_HOST_API int s_getLevelProperty(const char* key, int def);
TES_HOST_API bool s_getBoolProperty(const char* key, bool def);
TES_HOST_API double s_getDoubleProperty(const char* key, double def);
// A new copy of the value or of `def`; null when both are absent. Free it with
// s_freeStringProperty.
TES_HOST_API char* s_getStringProperty(const char* key, const char* def);
TES_HOST_API void s_freeStringProperty(char* value);

// Settings of the layers above the core: each applier is called with the new
// set after every successful reload (and at once with the current set, when
// one is loaded), after the core's own settings.
using PropertiesApplier = void (*)(const Properties& p);
void s_addPropertiesApplier(PropertiesApplier applier);

// Settings of the credential checks, applied on every reload.
// "creds_buffer_size" (default 0).
int credsBufferSize();
// "libnss-sss_creds_workaround" present with any value.
bool libnssSssCredsWorkaround();
// "auth_group_lock": its value, or empty when absent.
std::string authGroupLock();

// Forgets the path, the set, the last load and the missing-file warning, and
// puts the settings back to their defaults. For tests.
void resetTessaryPropertiesForTest();

}  // namespace tessary

#endif  // TESSARY_CORE_PROPERTIES_H_
