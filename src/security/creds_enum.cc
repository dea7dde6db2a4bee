// The enumerations of users and groups.
#include <memory>
#include <vector>

#include "security/cred_fill.h"
#include "security/creds.h"
#include "security/creds_state.h"

namespace tessary {

namespace {
// The group database is read whole at most this often.
constexpr int64_t kGroupRefreshSeconds = 200;
}  // namespace

// A user enumeration is a copy of the whole user list taken when it opens; next indexes the record
// to hand out next.
struct CredUserEnum {
  std::vector<CredUserRecord> users;
  size_t next = 0;
};

// Each group entry is held from the snapshot until handed out, and is released once: by the hold
// in s_getgrent_r, or by s_endgrent for entries never reached.
struct CredGroupEnum {
  std::vector<CredCacheEntry*> groups;  // each in use until handed out
  size_t next = 0;
};

int s_setpwent(CredUserEnum** handle) {
  if (handle == nullptr) return -1;
  *handle = nullptr;
  auto h = std::make_unique<CredUserEnum>();
  if (!CredsState::get().listUsers(&h->users)) return -1;
  *handle = h.release();
  return 0;
}

// A temporary entry is built only so fillPasswd can be reused; next advances even when the strings
// do not fit, so that record is skipped.
int s_getpwent_r(CredUserEnum* h, struct passwd* pw, char* buf, size_t size) {
  if (h == nullptr || pw == nullptr) return -1;
  if (h->next >= h->users.size()) return 0;
  const CredUserRecord& u = h->users[h->next++];
  CredCacheEntry e;
  e.name = u.name;
  e.id = u.uid;
  e.gid = u.gid;
  return fillPasswd(e, pw, buf, size) == 0 ? 1 : -1;
}

void s_endpwent(CredUserEnum* h) { delete h; }

int s_setgrent(CredGroupEnum** handle) {
  if (handle == nullptr) return -1;
  *handle = nullptr;
  CredsState& s = CredsState::get();
  // INT64_MIN means no refresh is on record; otherwise the database is read again once
  // kGroupRefreshSeconds have passed (read at 1000, it is read again from 1200 on).
  if (s.groupsRefreshed() == INT64_MIN ||
      s.cache().now() - s.groupsRefreshed() >= kGroupRefreshSeconds) {
    if (!s.refreshGroups()) return -1;
  }
  auto h = std::make_unique<CredGroupEnum>();
  h->groups = s.cache().snapshot(kCredGroup);
  *handle = h.release();
  return 0;
}

int s_getgrent_r(CredGroupEnum* h, struct group* gr, char* buf, size_t size) {
  if (h == nullptr || gr == nullptr) return -1;
  if (h->next >= h->groups.size()) return 0;
  CredEntryHold e(h->groups[h->next++]);
  return fillGroup(e.get()->name, static_cast<gid_t>(e.get()->id), gr, buf, size) == 0 ? 1 : -1;
}

void s_endgrent(CredGroupEnum* h) {
  if (h == nullptr) return;
  // Starts at next because every entry before it was already released by s_getgrent_r.
  for (size_t i = h->next; i < h->groups.size(); ++i) CredsState::get().cache().release(h->groups[i]);
  delete h;
}

}  // namespace tessary
