// ProviderTable: the providers shared between sessions and resolutions,
// each under a key ("D" + domain, "H" + host:port, "H" + asset id ...).
//
// A provider in the table goes: in use (a session's root, held by a
// resolution, or bound to a listener) -> idle -> marked for deletion (never
// handed out again) -> deleted by the next sweep. The table owns the
// providers in it and deletes them, never while holding its lock (a
// provider's destructor may need other directory locks).
//
// Lock order: the table's lock, then a provider's own lock, then the
// listener registry's. Nothing here calls into a provider while holding the
// lock except locks() and isIdle(), which must not take directory locks.
#ifndef TESSARY_DIR_PROVIDER_TABLE_H_
#define TESSARY_DIR_PROVIDER_TABLE_H_

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/critical_block.h"

namespace tessary {

class DirectorySPI;

class ProviderTable {
 public:
  using Factory = std::function<std::unique_ptr<DirectorySPI>()>;
  using Predicate = std::function<bool(DirectorySPI*)>;

  // The process's table, never destroyed.
  static ProviderTable& shared();

  ProviderTable();
  // Deletes the providers still in the table (test tables).
  ~ProviderTable();
  ProviderTable(const ProviderTable&) = delete;
  ProviderTable& operator=(const ProviderTable&) = delete;

  // The newest shareable provider under `key` (not marked, not temporary),
  // its entry's use count raised by `use`; or, when there is none, one made
  // by `make` (outside the lock) and added with use count `use`. When another
  // caller added one for the key meanwhile, that one is used and ours is
  // deleted, so sessions started at once for one key share a provider.
  // Null when `make` fails.
  DirectorySPI* findOrAdd(const std::string& key, int use, const Factory& make);
  // The newest shareable provider under `key` with its use count raised by
  // `use`, or null.
  DirectorySPI* find(const std::string& key, int use);
  // Adds a provider the caller made (a temporary one, say): the table owns
  // it from now on.
  void add(std::unique_ptr<DirectorySPI> provider, const std::string& key, int use);
  // Lowers the use count of the entry of `provider` (none: nothing).
  void release(DirectorySPI* provider);
  // Runs fn on the newest shareable provider under `key` with the table's
  // lock held, and returns it (null, without calling fn, when there is none).
  DirectorySPI* withShared(const std::string& key, const std::function<void(DirectorySPI*)>& fn);
  // The first provider, newest first, that `match` accepts, with the lock
  // held during the walk.
  DirectorySPI* findIf(const Predicate& match);

  // The idle sweep: deletes the providers marked by an earlier sweep and
  // marks the idle ones. Entries in use (use count or locks above 0) are
  // skipped; so is a provider bound to a listener (`hasListener`, asked
  // under the table's lock), and one marked before it gained a listener is
  // unmarked. Returns how many providers were deleted.
  int sweep(const Predicate& hasListener);

  size_t size() const;
  int useCount(const DirectorySPI* provider) const;
  bool contains(const DirectorySPI* provider) const;

 private:
  struct Entry {
    std::unique_ptr<DirectorySPI> provider;
    std::string key;
    int useCount;
  };
  using Entries = std::list<Entry>;

  static bool shareable(const DirectorySPI* provider);
  // With the lock held.
  DirectorySPI* findLocked(const std::string& key, int use);
  void addLocked(std::unique_ptr<DirectorySPI> provider, const std::string& key, int use);
  void unindexLocked(Entries::iterator it);
  Entries::iterator entryOfLocked(const DirectorySPI* provider);
  Entries::const_iterator entryOfLocked(const DirectorySPI* provider) const;

  mutable CriticalBlock _lock;
  Entries _entries;  // newest first
  // Each key's entries, oldest first, so a look-up does not walk the table.
  std::unordered_map<std::string, std::vector<Entries::iterator>> _byKey;
  std::unordered_map<const DirectorySPI*, Entries::iterator> _byProvider;
};

}  // namespace tessary

#endif  // TESSARY_DIR_PROVIDER_TABLE_H_
