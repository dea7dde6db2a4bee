// The process-wide state of the credential look-ups: the cache, the lock
// table, the settings and the watchdog, and the look-up by key that ties
// them together.
#ifndef TESSARY_SECURITY_CREDS_STATE_H_
#define TESSARY_SECURITY_CREDS_STATE_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/cond_block.h"
#include "core/log.h"
#include "security/cred_cache.h"
#include "security/cred_lock_table.h"
#include "security/cred_protocol.h"
#include "security/creds_testing.h"

namespace tessary {

class CredsState {
 public:
  static CredsState& get();

  // Ops 2-5 and 8: the cached answer or a fresh one, in use by the caller
  // (release it with cache().release); null when the helper gave nothing.
  CredCacheEntry* lookupByKey(CredOp op, const char* name, int64_t id);

  // Runs the helper for one op up to 3 times until it answers; the answer is
  // cached and returned in use. Op 1 caches only a found user; a refused
  // login gives null with `*status` set (-1 when the helper gave nothing).
  CredCacheEntry* lookup(int slot, CredOp op, const char* name, const char* password,
                         const char* service, int64_t id, int32_t* status);

  // Op 6 (every group into the cache) and op 7 (the users, not cached).
  bool refreshGroups();
  bool listUsers(std::vector<CredUserRecord>* out);

  CredCache& cache() { return _cache; }
  CredLockTable& locks() { return _locks; }

  // Settings.
  int setCommandPath(const char* path);
  void setTimings(const creds_testing::Timings& t);
  void setExtraEnvironment(const std::vector<std::string>& env);
  void setClock(int64_t (*seconds)());
  void setEffectiveUid(int uid) { _euid = uid; }
  int effectiveUid() const;

  // Starts the watchdog on first use.
  void ensureWatchdog();
  void stopWatchdog();

  // When op 6 last ran (cache seconds), for the enumeration.
  int64_t groupsRefreshed() const { return _groupsRefreshed; }
  void forgetGroupsRefresh() { _groupsRefreshed = INT64_MIN; }

 private:
  CredsState();
  static int64_t clockSeconds();

  bool runOnce(int slot, CredOp op, const char* name, const char* password, const char* service,
               int64_t id, std::string* reply);
  CredCacheEntry* store(CredOp op, const char* name, int64_t id, const std::string& reply,
                        bool* decoded, int32_t* status);
  void watchdogLoop();

  CredCache _cache;
  CredLockTable _locks;

  std::mutex _settingsLock;  // guards the settings below
  std::string _commandPath;
  creds_testing::Timings _timings;
  std::vector<std::string> _extraEnv;
  std::atomic<int> _euid{-1};
  std::atomic<int64_t> _groupsRefreshed{INT64_MIN};

  std::mutex _watchdogStart;
  CondBlock _watchdogBlock;
  bool _watchdogExit = false;  // guarded by _watchdogBlock
  std::thread _watchdog;
};

// An entry in use for the life of a scope.
class CredEntryHold {
 public:
  explicit CredEntryHold(CredCacheEntry* e) : _e(e) {}
  ~CredEntryHold() { CredsState::get().cache().release(_e); }
  CredEntryHold(const CredEntryHold&) = delete;
  CredEntryHold& operator=(const CredEntryHold&) = delete;
  CredCacheEntry* get() const { return _e; }
  // True when the entry is a found answer; a failure is logged.
  bool found(const char* what) const {
    if (_e == nullptr) return false;
    if (_e->noexist || _e->error) {
      log(_debug_creds, kDebug, 0, 0, "Creds: %s failed, noexist = %d, error = %d", what,
          static_cast<int>(_e->noexist), static_cast<int>(_e->error));
      return false;
    }
    return true;
  }

 private:
  CredCacheEntry* _e;
};

}  // namespace tessary

#endif  // TESSARY_SECURITY_CREDS_STATE_H_
