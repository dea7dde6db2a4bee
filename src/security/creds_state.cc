/*
 * Holds the process-wide credential state: settings, the answer cache, the per-key lock table and
 * the watchdog thread. A keyed lookup takes a lock slot, checks the cache and, on a miss, runs the
 * helper up to three times, decodes the reply by kind and stores the result. The whole-database
 * reads either fill the cache with groups or return a user list without caching it. Every lookup
 * path starts the watchdog if needed; it wakes each period to log counters and kill helpers that
 * run past the hung limit.
 */
#include "security/creds_state.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "core/log.h"
#include "core/monotonic_clock.h"
#include "core/properties.h"
#include "security/cred_helper_process.h"

namespace tessary {

namespace {

// When set, replaces the monotonic clock for the cache; atomic because any thread may read it.
std::atomic<int64_t (*)()> g_testClock{nullptr};

// Tries per lookup; a failed helper run or a malformed reply uses one.
constexpr int kAttempts = 3;

// Login and the user enumeration fall to the default, kCredUser.
CredKind kindOf(CredOp op) {
  switch (op) {
    case kOpGroupById:
    case kOpGroupByName:
    case kOpAllGroups:
      return kCredGroup;
    case kOpHostByName:
      return kCredHost;
    default:
      return kCredUser;
  }
}

}  // namespace

namespace creds_testing {
// Finds the file holding this function with dladdr, resolves it with realpath and puts the
// helper's name beside it: /opt/x/lib/libt.so gives /opt/x/lib/tessary-credhelper. Any failure
// gives "", which setCommandPath and runOnce refuse.
std::string defaultCommandPath() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&defaultCommandPath), &info) == 0 ||
      info.dli_fname == nullptr)
    return "";
  char resolved[4096];
  if (realpath(info.dli_fname, resolved) == nullptr) return "";
  std::string path = resolved;
  size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "tessary-credhelper";
}
}  // namespace creds_testing

CredsState& CredsState::get() {
  // Never destroyed: the watchdog and late callers may run during exit.
  static CredsState* state = new CredsState;
  return *state;
}

CredsState::CredsState()
    : _cache(&CredsState::clockSeconds), _commandPath(creds_testing::defaultCommandPath()) {}

// Whole seconds of monotonic time: 5'300'000'000 ns gives 5.
int64_t CredsState::clockSeconds() {
  if (auto fn = g_testClock.load()) return fn();
  return monotonicNowNs() / 1'000'000'000;
}

void CredsState::setClock(int64_t (*seconds)()) { g_testClock = seconds; }

// The path is checked before the lock is taken, so a refused path leaves the previous setting
// unchanged; a null path takes the default, which fails the same check when it could not be found.
int CredsState::setCommandPath(const char* path) {
  std::string value = path == nullptr ? creds_testing::defaultCommandPath() : path;
  if (value.empty() || value[0] != '/') {
    log(_debug_creds, kError, 0, 0, "Creds: the helper's path must be absolute: '%s'",
        value.c_str());
    return -1;
  }
  std::lock_guard<std::mutex> hold(_settingsLock);
  _commandPath = value;
  return 0;
}

void CredsState::setTimings(const creds_testing::Timings& t) {
  {
    std::lock_guard<std::mutex> hold(_settingsLock);
    _timings = t;
  }
  // A running watchdog takes the new period at once.
  CondLock lock(_watchdogBlock);
  _watchdogBlock.broadcast();
}

void CredsState::setExtraEnvironment(const std::vector<std::string>& env) {
  std::lock_guard<std::mutex> hold(_settingsLock);
  _extraEnv = env;
}

// A negative _euid defers to the real geteuid().
int CredsState::effectiveUid() const {
  int uid = _euid;
  return uid >= 0 ? uid : static_cast<int>(geteuid());
}

bool CredsState::runOnce(int slot, CredOp op, const char* name, const char* password,
                         const char* service, int64_t id, std::string* reply) {
  CredHelperOptions o;
  {
    std::lock_guard<std::mutex> hold(_settingsLock);
    o.commandPath = _commandPath;
    o.deadlineNs = static_cast<int64_t>(_timings.replyDeadlineMs) * 1'000'000;
    o.extraEnvironment = _extraEnv;
  }
  if (o.commandPath.empty()) {
    log(_debug_creds, kError, 0, 0, "Creds: no helper program (commandPath) is set");
    return false;
  }
  o.nssWorkaround = libnssSssCredsWorkaround();
  o.debug = _debug_creds == kTrace;
  if (o.debug) o.traceDir = logDirectory();
  o.bufferSize = credsBufferSize();

  CredRequest request;
  // The id goes into the request as int32; the request wipes its bytes, password included, when it
  // goes out of scope.
  if (!CredRequest::encode(op, name, password, service, static_cast<int32_t>(id), &request)) {
    log(_debug_creds, kError, 0, 0, "Creds: request too long for op %d", static_cast<int>(op));
    return false;
  }
  // Cleared so a retry never appends to the reply of an earlier attempt.
  reply->clear();
  return runCredHelper(o, request, _locks, slot, reply) == HelperOutcome::kReply;
}

// *decoded separates a malformed reply, which the caller retries, from a decoded one; *status is
// set only when decoding succeeds. A found answer is keyed by both name and id; a negative one
// only by the key asked, marked noexist for no such entry and error otherwise.
CredCacheEntry* CredsState::store(CredOp op, const char* name, int64_t id,
                                  const std::string& reply, bool* decoded, int32_t* status) {
  auto e = std::make_unique<CredCacheEntry>();
  e->kind = kindOf(op);
  // A login counts as by-name because its key is the user name.
  bool byName = op == kOpUserByName || op == kOpGroupByName || op == kOpHostByName ||
                op == kOpVerifyLogin;
  *decoded = false;
  if (e->kind == kCredUser) {
    CredUserReply r;
    if (!(*decoded = decodeUserReply(reply, &r))) return nullptr;
    *status = r.status;
    if (r.status == kCredFound) {
      e->name = r.name;
      e->id = r.uid;
      e->hasName = e->hasId = true;
      e->gid = r.gid;
      e->home = r.home;
      e->groups = std::move(r.groups);
      // The helper sends at most kMaxCredGroups gids, so a list of exactly that size may have been
      // cut short.
      if (e->groups.size() == kMaxCredGroups)
        log(_debug_creds, kWarning, 0, 0,
            "Creds: user %s is in %d groups or more; only the first %d are used",
            e->name.c_str(), kMaxCredGroups, kMaxCredGroups);
      log(_debug_creds, kDebug, 0, 0,
          "Creds: addCache(USER, t = %d, user = %s, uid = %d, gid = %d)",
          static_cast<int>(_cache.now()), e->name.c_str(), static_cast<int>(r.uid),
          static_cast<int>(r.gid));
    }
  } else if (e->kind == kCredGroup) {
    CredGroupReply r;
    if (!(*decoded = decodeGroupReply(reply, &r))) return nullptr;
    *status = r.status;
    if (r.status == kCredFound) {
      e->name = r.name;
      e->id = r.gid;
      e->hasName = e->hasId = true;
      log(_debug_creds, kDebug, 0, 0, "Creds: addCache(GROUP, t = %d, group = %s, gid = %d)",
          static_cast<int>(_cache.now()), e->name.c_str(), static_cast<int>(r.gid));
    }
  } else {
    CredHostReply r;
    if (!(*decoded = decodeHostReply(reply, &r))) return nullptr;
    *status = r.status;
    if (r.status == kCredFound) {
      // A host reply carries no name, so the entry is keyed by the name asked and its id holds the
      // address.
      e->name = name == nullptr ? "" : name;
      e->id = r.address;
      e->hasName = true;
    }
  }
  // A refused login says nothing about the account: it is not cached.
  if (op == kOpVerifyLogin && *status != kCredFound) return nullptr;
  if (*status != kCredFound) {
    e->noexist = *status == kCredNoSuchEntry;
    e->error = !e->noexist;
    // Keyed only by what was asked, so it hides nothing else.
    if (byName) {
      e->name = name == nullptr ? "" : name;
      e->hasName = true;
    } else {
      e->id = id;
      e->hasId = true;
    }
  }
  return _cache.add(std::move(e), 1);
}

// *status starts at -1, and the caller sees that value when no attempt gave a decoded reply. A
// decoded reply returns at once, even when store gave null for a refused login.
CredCacheEntry* CredsState::lookup(int slot, CredOp op, const char* name, const char* password,
                                   const char* service, int64_t id, int32_t* status) {
  *status = -1;
  std::string reply;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (!runOnce(slot, op, name, password, service, id, &reply)) continue;
    bool decoded;
    CredCacheEntry* e = store(op, name, id, reply, &decoded, status);
    if (decoded) return e;
    log(_debug_creds, kError, 0, 0, "Creds: malformed reply from the helper for op %d",
        static_cast<int>(op));
  }
  return nullptr;
}

CredCacheEntry* CredsState::lookupByKey(CredOp op, const char* name, int64_t id) {
  ensureWatchdog();
  // The slot is taken before the cache check, so concurrent callers for one key wait, then find
  // the entry the first one stored and do not run the helper again.
  int slot = _locks.lockOrWait(name, id, op);
  CredKind kind = kindOf(op);
  bool byName = op == kOpUserByName || op == kOpGroupByName || op == kOpHostByName;
  CredCacheEntry* e = byName ? _cache.findByName(kind, name == nullptr ? "" : name)
                             : _cache.findById(kind, id);
  if (e != nullptr) {
    _locks.countCacheHit();
    log(_debug_creds, kTrace, 0, 0, "Creds: cache hit");
  } else {
    int32_t status;
    e = lookup(slot, op, name, nullptr, nullptr, id, &status);
  }
  _locks.unlock(slot);
  return e;
}

// Every group in a decoded list is added to the cache; the refresh time is recorded only after a
// whole list decodes, so after a failure the next s_setgrent tries again.
bool CredsState::refreshGroups() {
  ensureWatchdog();
  int slot = _locks.lockOrWait(nullptr, 0, kOpAllGroups);
  std::string reply;
  bool ok = false;
  for (int attempt = 0; attempt < kAttempts && !ok; ++attempt) {
    std::vector<CredGroupReply> groups;
    if (!runOnce(slot, kOpAllGroups, nullptr, nullptr, nullptr, 0, &reply)) continue;
    if (!decodeGroupList(reply, &groups)) continue;
    for (CredGroupReply& g : groups) {
      auto e = std::make_unique<CredCacheEntry>();
      e->kind = kCredGroup;
      e->name = std::move(g.name);
      e->id = g.gid;
      e->hasName = e->hasId = true;
      _cache.add(std::move(e), 0);
    }
    _groupsRefreshed = _cache.now();
    ok = true;
  }
  _locks.unlock(slot);
  return ok;
}

bool CredsState::listUsers(std::vector<CredUserRecord>* out) {
  ensureWatchdog();
  int slot = _locks.lockOrWait(nullptr, 0, kOpAllUsers);
  std::string reply;
  bool ok = false;
  for (int attempt = 0; attempt < kAttempts && !ok; ++attempt) {
    // Cleared on each attempt so records from a failed decode do not carry over; the user list is
    // returned, never cached.
    out->clear();
    ok = runOnce(slot, kOpAllUsers, nullptr, nullptr, nullptr, 0, &reply) &&
         decodeUserList(reply, out);
  }
  _locks.unlock(slot);
  return ok;
}

// _watchdogStart serializes start and stop, and a joinable thread means one is running; the exit
// flag is reset before the new thread can read it.
void CredsState::ensureWatchdog() {
  std::lock_guard<std::mutex> hold(_watchdogStart);
  if (_watchdog.joinable()) return;
  {
    CondLock lock(_watchdogBlock);
    _watchdogExit = false;
  }
  _watchdog = std::thread([this] { watchdogLoop(); });
}

// The flag is set and the condition broadcast under its lock, so a waiting loop wakes at once;
// join then waits for the loop to return.
void CredsState::stopWatchdog() {
  std::lock_guard<std::mutex> hold(_watchdogStart);
  if (!_watchdog.joinable()) return;
  {
    CondLock lock(_watchdogBlock);
    _watchdogExit = true;
    _watchdogBlock.broadcast();
  }
  _watchdog.join();
}

void CredsState::watchdogLoop() {
  for (;;) {
    // Timings are read again on every pass, so a new period or hung limit applies from the next
    // wait.
    creds_testing::Timings t;
    {
      std::lock_guard<std::mutex> hold(_settingsLock);
      t = _timings;
    }
    {
      CondLock lock(_watchdogBlock);
      // The exit flag is tested before and after the wait, so a stop requested while the loop was
      // busy ends it without another full period.
      if (!_watchdogExit) _watchdogBlock.wait(t.watchdogPeriodMs);
      if (_watchdogExit) return;
    }
    CredCounters c = _locks.counters();
    log(_debug_creds, kDebug, 0, 0, "Creds: lookups = %d, cacheHits = %d, blocked = %d, locks = %d",
        c.lookups, c.cacheHits, c.blocked, _cache.entriesInUse());
    // hungAfterMs is turned into nanoseconds to match monotonicNowNs: 5000 ms becomes
    // 5'000'000'000 ns.
    _locks.killHung(monotonicNowNs(), static_cast<int64_t>(t.hungAfterMs) * 1'000'000);
  }
}

}  // namespace tessary
