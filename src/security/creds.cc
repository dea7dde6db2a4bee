/*
 * Implements the account API on top of the single shared CredsState. Each lookup takes a cache
 * entry through lookupByKey, keeps it in a CredEntryHold while reading it, and copies the answer
 * into the caller's buffer or into freshly allocated strings. Names meant for ACL text are
 * replaced by the decimal id when they are empty or unsafe. A login check runs the helper directly
 * under a lock for the user, turns the user's gids into names and then applies auth_group_lock.
 * The cache controls and the creds_testing hooks forward to that same state.
 */
#include "security/creds.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/properties.h"
#include "security/cred_fill.h"
#include "security/creds_state.h"

namespace tessary {

namespace {

// Longest auth_group_lock accepted; a longer setting is not cut short but makes every login fail
// in memberOfRequiredGroup.
constexpr size_t kMaxAuthGroupLock = 2047;

// A backquote or a comma separates sections of an ACL text, so a name holding either cannot be
// written into one.
bool safeForAcl(const std::string& name) {
  return name.find_first_of("`,") == std::string::npos;
}

// The name, or the decimal id when it would break an ACL text.
std::string aclName(const std::string& name, int64_t id) {
  // An empty name also falls back to the id: a group "a,b" with gid 42 gives "42".
  return safeForAcl(name) && !name.empty() ? name : std::to_string(id);
}

// Copies the name with its terminator; fails with ERANGE when out is null, len is not positive, or
// the name plus terminator is longer than len ("root" needs len of at least 5).
int copyName(const std::string& name, char* out, int len) {
  if (out == nullptr || len <= 0 || name.size() + 1 > static_cast<size_t>(len)) {
    errno = ERANGE;
    return -1;
  }
  memcpy(out, name.c_str(), name.size() + 1);
  return 0;
}

// *out is cleared first so every failure leaves it null; a by-name lookup with no name fails
// before the cache is touched, and the hold lets go of the entry only after fillPasswd has copied
// its strings into buf.
int userLookup(CredOp op, const char* name, int64_t id, struct passwd* pw, char* buf,
               size_t size, struct passwd** out) {
  if (out != nullptr) *out = nullptr;
  if (op == kOpUserByName && name == nullptr) return -1;
  CredEntryHold e(CredsState::get().lookupByKey(op, name, id));
  if (!e.found("user lookup") || pw == nullptr) return -1;
  if (fillPasswd(*e.get(), pw, buf, size) != 0) return -1;
  if (out != nullptr) *out = pw;
  return 0;
}

// Same steps as userLookup, filling only the name and gid through fillGroup.
int groupLookup(CredOp op, const char* name, int64_t id, struct group* gr, char* buf,
                size_t size, struct group** out) {
  if (out != nullptr) *out = nullptr;
  if (op == kOpGroupByName && name == nullptr) return -1;
  CredEntryHold e(CredsState::get().lookupByKey(op, name, id));
  if (!e.found("group lookup") || gr == nullptr) return -1;
  if (fillGroup(e.get()->name, static_cast<gid_t>(e.get()->id), gr, buf, size) != 0) return -1;
  if (out != nullptr) *out = gr;
  return 0;
}

// The group names of `gids`, each through the group cache.
char** groupNames(const std::vector<gid_t>& gids) {
  // calloc zeroes the array, so the slot after the last name stays null as the terminator, and a
  // partly built array can be handed to s_free_grouplist at any point.
  char** names = static_cast<char**>(calloc(gids.size() + 1, sizeof(char*)));
  if (names == nullptr) return nullptr;
  for (size_t i = 0; i < gids.size(); ++i) {
    CredEntryHold g(CredsState::get().lookupByKey(kOpGroupById, nullptr, gids[i]));
    // A gid whose group lookup fails is still listed, as its decimal form.
    std::string name = g.found("group lookup") ? aclName(g.get()->name, gids[i])
                                               : std::to_string(gids[i]);
    names[i] = strdup(name.c_str());
    if (names[i] == nullptr) {
      s_free_grouplist(names);
      return nullptr;
    }
  }
  return names;
}

// The groups "auth_group_lock" requires (one of them), split at commas and
// blanks; false when the setting is too long to be read whole.
bool requiredGroups(const std::string& setting, std::vector<std::string>* out) {
  // For "staff, admin" the loop yields "staff" and "admin"; two separators in a row give an empty
  // span, which is skipped.
  if (setting.size() > kMaxAuthGroupLock) return false;
  size_t i = 0;
  while (i < setting.size()) {
    size_t end = setting.find_first_of(", \t", i);
    if (end == std::string::npos) end = setting.size();
    if (end > i) out->push_back(setting.substr(i, end - i));
    i = end + 1;
  }
  return true;
}

// An empty setting places no restriction; otherwise the first required group that exactly equals
// one of the names produced by groupNames accepts the login.
bool memberOfRequiredGroup(char** names) {
  std::string setting = authGroupLock();
  if (setting.empty()) return true;
  log(_debug_creds, kDebug, 0, 0, "Creds: s_verify_login, auth_group_lock in place");
  std::vector<std::string> required;
  if (!requiredGroups(setting, &required)) {
    log(_debug_creds, kError, 0, 0,
        "Creds: s_verify_login, auth_group_lock is longer than %d bytes; logins are refused",
        static_cast<int>(kMaxAuthGroupLock));
    return false;
  }
  for (const std::string& group : required) {
    log(_debug_creds, kDebug, 0, 0,
        "Creds: s_verify_login, testing for membership in group '%s'", group.c_str());
    for (char** n = names; *n != nullptr; ++n) {
      if (group == *n) {
        log(_debug_creds, kDebug, 0, 0, "Creds: s_verify_login, group found");
        return true;
      }
    }
  }
  log(_debug_creds, kWarning, 0, 0,
      "Creds: s_verify_login, user is not a member of the required group(s) (see "
      "auth_group_lock in tessary.properties)");
  return false;
}

}  // namespace

int s_setCredCommandPath(const char* path) { return CredsState::get().setCommandPath(path); }

int s_getpwnam_r(const char* name, struct passwd* pw, char* buf, size_t size,
                 struct passwd** out) {
  return userLookup(kOpUserByName, name, 0, pw, buf, size, out);
}

int s_getpwuid_r(uid_t uid, struct passwd* pw, char* buf, size_t size, struct passwd** out) {
  return userLookup(kOpUserById, nullptr, uid, pw, buf, size, out);
}

int s_getgrnam_r(const char* name, struct group* gr, char* buf, size_t size,
                 struct group** out) {
  return groupLookup(kOpGroupByName, name, 0, gr, buf, size, out);
}

int s_getgrgid_r(gid_t gid, struct group* gr, char* buf, size_t size, struct group** out) {
  return groupLookup(kOpGroupById, nullptr, gid, gr, buf, size, out);
}

int s_get_uid(const char* user) {
  if (user == nullptr) return -1;
  CredEntryHold e(CredsState::get().lookupByKey(kOpUserByName, user, 0));
  return e.found("s_get_uid") ? static_cast<int>(e.get()->id) : -1;
}

int s_get_gid(const char* group) {
  if (group == nullptr) return -1;
  CredEntryHold e(CredsState::get().lookupByKey(kOpGroupByName, group, 0));
  return e.found("s_get_gid") ? static_cast<int>(e.get()->id) : -1;
}

int s_getusername(int uid, char* out, int len) {
  CredEntryHold e(CredsState::get().lookupByKey(kOpUserById, nullptr, static_cast<uid_t>(uid)));
  if (!e.found("s_getusername")) return -1;
  return copyName(aclName(e.get()->name, static_cast<uid_t>(uid)), out, len);
}

int s_getgroupname(int gid, char* out, int len) {
  CredEntryHold e(CredsState::get().lookupByKey(kOpGroupById, nullptr, static_cast<gid_t>(gid)));
  if (!e.found("s_getgroupname")) return -1;
  return copyName(aclName(e.get()->name, static_cast<gid_t>(gid)), out, len);
}

// *count is set to the group total before the capacity check, so on ERANGE the caller learns the
// size it needs: capacity 4 with 6 groups returns -1, *count 6 and gids untouched.
int s_getgroups(int uid, int* gids, int* count) {
  if (gids == nullptr || count == nullptr || *count < 0) {
    log(_debug_creds, kError, 0, 0, "Creds: s_getgroups, failed. Invalid buffer");
    return -1;
  }
  CredEntryHold e(CredsState::get().lookupByKey(kOpUserById, nullptr, static_cast<uid_t>(uid)));
  if (!e.found("s_getgroups")) return -1;
  const std::vector<gid_t>& groups = e.get()->groups;
  int capacity = *count;
  *count = static_cast<int>(groups.size());
  if (groups.size() > static_cast<size_t>(capacity)) {
    errno = ERANGE;
    return -1;
  }
  for (size_t i = 0; i < groups.size(); ++i) gids[i] = static_cast<int>(groups[i]);
  return 0;
}

int s_getgrouplist(const char* user, char*** names) {
  if (names == nullptr) return -1;
  *names = nullptr;
  if (user == nullptr) return -1;
  std::vector<gid_t> gids;
  {
    // The gids are copied inside this block so the user entry's hold ends before groupNames starts
    // its own group lookups.
    CredEntryHold e(CredsState::get().lookupByKey(kOpUserByName, user, 0));
    if (!e.found("s_getgrouplist")) return -1;
    gids = e.get()->groups;
  }
  *names = groupNames(gids);
  return *names == nullptr ? -1 : 0;
}

// Frees each string up to the null terminator and then the array; a null array is ignored.
void s_free_grouplist(char** names) {
  if (names == nullptr) return;
  for (char** n = names; *n != nullptr; ++n) free(*n);
  free(names);
}

int s_gethostbyname(const char* host, int* addr) {
  if (host == nullptr || addr == nullptr) return -1;
  CredEntryHold e(CredsState::get().lookupByKey(kOpHostByName, host, 0));
  if (!e.found("s_gethostbyname")) return -1;
  // The cache keeps the address in the entry's id, and its four bytes are copied as stored, so
  // they stay in the order the resolver gave them.
  uint32_t a = static_cast<uint32_t>(e.get()->id);
  memcpy(addr, &a, sizeof a);
  return 0;
}

// Unlike the other lookups this skips the cache check and calls lookup directly with the password,
// under a lock slot keyed by the user; a refused login leaves no cache entry because store does
// not keep it.
char** s_verify_login(const char* service, const char* user, const char* /*domain*/,
                      const char* password) {
  if (service == nullptr || *service == '\0') service = "login";
  if (user == nullptr) return nullptr;
  log(_debug_creds, kDebug, 0, 0, "Creds: s_verify_login, user = %s, service = %s", user,
      service);
  CredsState& s = CredsState::get();
  // Started before a helper can run, since the watchdog loop is what kills a hung helper.
  s.ensureWatchdog();
  int slot = s.locks().lockOrWait(user, 0, kOpVerifyLogin);
  int32_t status;
  CredCacheEntry* entry =
      s.lookup(slot, kOpVerifyLogin, user, password == nullptr ? "" : password, service, 0, &status);
  // The slot is given back as soon as the helper has answered, before the group names are looked
  // up, because those lookups take slots of their own.
  s.locks().unlock(slot);
  std::vector<gid_t> gids;
  {
    CredEntryHold e(entry);
    if (!e.found("s_verify_login")) {
      log(_debug_creds, kWarning, 0, 0, "Creds: s_verify_login, fails (status %d)",
          static_cast<int>(status));
      return nullptr;
    }
    gids = e.get()->groups;
  }
  char** names = groupNames(gids);
  if (names == nullptr) return nullptr;
  // Checked first so the name loop is skipped entirely when trace logging is off.
  if (_debug_creds <= kTrace) {
    log(_debug_creds, kTrace, 0, 0, "Creds: s_verify_login, succeeds. Groups: ");
    for (char** n = names; *n != nullptr; ++n) log(_debug_creds, kTrace, 0, 0, "    %s", *n);
  }
  // Group membership is tested only after the password check, on the ACL-safe names, so a group
  // required by name must appear in that form.
  if (!memberOfRequiredGroup(names)) {
    s_free_grouplist(names);
    return nullptr;
  }
  return names;
}

// An administrator is a user who logs in and is either "root" or, when the process's effective uid
// is not 0, the account that uid belongs to; when the process runs as root only "root" qualifies.
int s_verify_admin_user(const char* service, const char* user, const char* password) {
  if (service == nullptr || *service == '\0') service = "login";
  char** groups = s_verify_login(service, user, "LOCAL", password);
  if (groups == nullptr) {
    log(_debug_creds, kWarning, 0, 0, "Sorry, %s is not admin user", user == nullptr ? "" : user);
    return 0;
  }
  s_free_grouplist(groups);
  log(_debug_creds, kDebug, 0, 0, "Creds: s_verify_admin_user, login ok");
  // user is known to be non-null here, since s_verify_login returns null for a null user.
  if (strcmp(user, "root") == 0) return 1;
  int euid = CredsState::get().effectiveUid();
  if (euid == 0) {
    log(_debug_creds, kWarning, 0, 0,
        "Creds: s_verify_admin_user, fails.  User authenticated but is not root");
  } else {
    struct passwd pw, *out;
    // When the account's strings do not fit these 4096 bytes, s_getpwuid_r fails and the user is
    // refused.
    char buf[4096];
    if (s_getpwuid_r(static_cast<uid_t>(euid), &pw, buf, sizeof buf, &out) != 0) {
      log(_debug_creds, kError, 0, 0, "Creds: s_getpwuid_r failed while validating user");
    } else if (strcmp(pw.pw_name, user) == 0) {
      return 1;
    }
  }
  log(_debug_creds, kWarning, 0, 0, "Sorry, %s is not admin user", user);
  return 0;
}

// Also forgets when groups were last read, so the next s_setgrent reads the whole group database
// again.
void flushCredsCache() {
  CredsState::get().cache().flush();
  CredsState::get().forgetGroupsRefresh();
  log(_debug_creds, kDebug, 0, 0, "Creds: cache flushed");
}

void timeoutCredsCache() {
  // Forgets the group refresh time too, as flushCredsCache does.
  CredsState::get().cache().age(10000);
  CredsState::get().forgetGroupsRefresh();
}

// Stops and joins the watchdog thread before the cache is emptied.
void credCleanup() {
  CredsState::get().stopWatchdog();
  flushCredsCache();
}

namespace creds_testing {
// Each hook changes the single shared state, so it affects every later lookup in the process.
void setTimings(const Timings& t) { CredsState::get().setTimings(t); }
void setClock(int64_t (*seconds)()) { CredsState::get().setClock(seconds); }
void setExtraEnvironment(const std::vector<std::string>& env) {
  CredsState::get().setExtraEnvironment(env);
}
void setEffectiveUid(int uid) { CredsState::get().setEffectiveUid(uid); }
CredCounters counters() { return CredsState::get().locks().counters(); }
size_t cacheSize() { return CredsState::get().cache().size(); }
int entriesInUse() { return CredsState::get().cache().entriesInUse(); }
}  // namespace creds_testing

}  // namespace tessary
