// The cache of the credential helper's answers.
//
// Entries sit in one list, newest first, for ageing, and in two hash indexes
// for look-up: by (kind, name) and by (kind, id). An entry is indexed only by
// the keys its answer is about: a failed look-up by name says nothing about
// any id, so it never hides or replaces an entry found by id. An entry in use
// (use count above 0) is never freed; entries that are replaced or expire are
// freed once nobody uses them.
#ifndef TESSARY_SECURITY_CRED_CACHE_H_
#define TESSARY_SECURITY_CRED_CACHE_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/critical_block.h"

namespace tessary {

enum CredKind : int { kCredUser = 1, kCredGroup = 2, kCredHost = 3 };

struct CredCacheEntry {
  CredKind kind = kCredUser;
  bool noexist = false;  // the helper said there is no such entry
  bool error = false;    // the helper failed to answer
  std::string name;      // user, group or host name
  int64_t id = 0;        // uid, gid, or the host's address
  bool hasName = false;  // keys this entry answers for
  bool hasId = false;
  gid_t gid = 0;  // a user's primary group
  std::string home;
  std::vector<gid_t> groups;

  // Kept by the cache.
  int64_t created = 0;  // cache-clock seconds
  bool valid = true;    // false once replaced, aged out by a flush, or freed
  int useCount = 0;
  CredCacheEntry* newer = nullptr;
  CredCacheEntry* older = nullptr;
};

class CredCache {
 public:
  // Seconds on the clock entries age by.
  using Clock = int64_t (*)();
  static constexpr int64_t kLifetimeSeconds = 300;

  explicit CredCache(Clock clock);
  ~CredCache();
  CredCache(const CredCache&) = delete;
  CredCache& operator=(const CredCache&) = delete;

  // A fresh entry for the key with its use count raised, or null. Expired
  // entries no one uses are freed on the way.
  CredCacheEntry* findByName(CredKind kind, const std::string& name);
  CredCacheEntry* findById(CredKind kind, int64_t id);

  // Links `entry` at the head with use count `uses`, replacing the entries
  // that hold any of its keys. Returns it.
  CredCacheEntry* add(std::unique_ptr<CredCacheEntry> entry, int uses);

  // Lowers the use count; an entry no longer valid is freed at 0.
  void release(CredCacheEntry* entry);

  // Every fresh entry of `kind`, each with its use count raised.
  std::vector<CredCacheEntry*> snapshot(CredKind kind);

  // Makes every entry `seconds` older.
  void age(int64_t seconds);
  // Drops every entry; those in use are freed when released.
  void flush();

  int64_t now() const { return _clock(); }
  size_t size();        // entries in the list
  int entriesInUse();   // for the watchdog's report

 private:
  struct NameKey {
    int kind;
    std::string name;
    bool operator==(const NameKey&) const = default;
  };
  struct NameKeyHash {
    size_t operator()(const NameKey& k) const {
      return std::hash<std::string>{}(k.name) * 31 + static_cast<size_t>(k.kind);
    }
  };
  struct IdKey {
    int kind;
    int64_t id;
    bool operator==(const IdKey&) const = default;
  };
  struct IdKeyHash {
    size_t operator()(const IdKey& k) const {
      return std::hash<int64_t>{}(k.id) * 31 + static_cast<size_t>(k.kind);
    }
  };

  bool fresh(const CredCacheEntry* e) const;
  CredCacheEntry* hold(CredCacheEntry* e);
  // Takes `e` out of the indexes and marks it invalid; frees it when unused.
  void retire(CredCacheEntry* e);
  void unlink(CredCacheEntry* e);
  void purgeExpired();

  const Clock _clock;
  CriticalBlock _lock;  // a leaf lock
  CredCacheEntry* _newest = nullptr;
  CredCacheEntry* _oldest = nullptr;
  size_t _size = 0;
  std::unordered_map<NameKey, CredCacheEntry*, NameKeyHash> _byName;
  std::unordered_map<IdKey, CredCacheEntry*, IdKeyHash> _byId;
};

}  // namespace tessary

#endif  // TESSARY_SECURITY_CRED_CACHE_H_
