/*
 * Keeps the process-wide list of directory listeners and connects each one to the provider that
 * serves its name. `add` creates an Entry, which holds a reference on its session, and puts it at
 * the front of `_entries` under the lock. It then resolves the name and calls the provider's
 * `listen` after releasing the lock. The provider's later `listenComplete`, `processUpdate` and
 * `processDisconnect` calls find entries by id or by provider and call the listener while the lock
 * is held. Entries are shared_ptrs, so `remove`, `removeSession` and `retry` can drop or use an
 * entry after releasing the lock.
 */
#include "dir/listener_registry.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/log.h"
#include "dir/directory.h"
#include "dir/directory_listener.h"
#include "dir/directory_spi.h"
#include "dir/resolve_context.h"

namespace tessary {

struct ListenerRegistry::Entry {
  Entry(Directory* dir, const DirName& n, DirectoryListener* l, int i,
        std::shared_ptr<const Principal> p)
      : directory(dir), name(n), listener(l), id(i), principal(std::move(p)) {
    // This ref is paired with the unref in the destructor, so the session stays referenced while
    // any holder, including a snapshot in `retry`, still has the entry.
    directory->ref();
  }
  ~Entry() { directory->unref(); }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  Directory* const directory;
  const DirName name;
  DirectoryListener* const listener;
  const int id;
  const std::shared_ptr<const Principal> principal;
  // Guarded by the registry's lock.
  bool connected = false;
  // Set under the lock when the entry leaves `_entries`; `retry` checks it before reconnecting an
  // entry it copied earlier.
  bool removed = false;
  const DirectorySPI* spi = nullptr;  // compared, never used
};

ListenerRegistry& ListenerRegistry::shared() {
  // Immortal: providers may report changes while the process ends.
  static auto* registry = new ListenerRegistry;
  return *registry;
}

ListenerRegistry::ListenerRegistry() = default;

int ListenerRegistry::add(Directory* d, const DirName& name, DirectoryListener* l,
                          std::shared_ptr<const Principal> p, int* id) {
  std::shared_ptr<Entry> e;
  {
    CriticalSection hold(_lock);
    e = std::make_shared<Entry>(d, name, l, _nextId++, std::move(p));
    // Inserting at the front keeps the newest entry first, so `remove(l)` on a listener registered
    // twice takes the newer registration.
    _entries.insert(_entries.begin(), e);
  }
  // `*id` is set before `connect`, so a failed `add` still reports the id of the entry it then
  // removes.
  if (id != nullptr) *id = e->id;
  if (int code = connect(*e)) {
    // This is normally the entry just created, because it was placed first for `l`.
    remove(l);
    return code;
  }
  return 0;
}

int ListenerRegistry::remove(DirectoryListener* l) {
  std::shared_ptr<Entry> gone;
  {
    CriticalSection hold(_lock);
    auto found = std::find_if(_entries.begin(), _entries.end(),
                              [l](const auto& e) { return e->listener == l; });
    if (found == _entries.end()) return kErrObjectNotFound;
    gone = *found;
    gone->removed = true;
    _entries.erase(found);
  }
  return 0;  // the entry (and its session reference) goes outside the lock
}

void ListenerRegistry::removeSession(const Directory* d) {
  std::vector<std::shared_ptr<Entry>> gone;
  {
    CriticalSection hold(_lock);
    // `stable_partition` keeps the other entries in newest-first order and moves this session's
    // entries to the tail. `gone` holds them until the function returns, which is after the lock
    // scope has closed, so their session unrefs run outside the lock.
    auto split = std::stable_partition(_entries.begin(), _entries.end(),
                                       [d](const auto& e) { return e->directory != d; });
    for (auto it = split; it != _entries.end(); ++it) (*it)->removed = true;
    gone.assign(std::make_move_iterator(split), std::make_move_iterator(_entries.end()));
    _entries.erase(split, _entries.end());
  }
}

// `add` hands out each id once, so at most one entry matches. The listener's `onConnected` runs
// with the registry lock held.
void ListenerRegistry::listenComplete(int64_t id, DirectorySPI* spi) {
  CriticalSection hold(_lock);
  for (const auto& e : _entries) {
    if (e->id != id) continue;
    e->connected = true;
    e->spi = spi;
    e->listener->onConnected();
  }
}

void ListenerRegistry::processUpdate(int id, int kind, const DirNameEntry* entry,
                                     const Attributes* a, const Acl* acl) {
  CriticalSection hold(_lock);
  for (const auto& e : _entries) {
    if (e->id != id) continue;
    switch (kind) {
      case kObjectAdded:
        e->listener->onObjectAdded(entry, a, acl);
        break;
      case kObjectModified:
        e->listener->onObjectModified(entry, a, acl);
        break;
      case kObjectDeleted:
        e->listener->onObjectDeleted(entry, a);
        break;
      default:
        break;
    }
  }
}

void ListenerRegistry::processDisconnect(DirectorySPI* spi) {
  CriticalSection hold(_lock);
  for (const auto& e : _entries) {
    // Only entries confirmed by `listenComplete` carry an `spi`. Entries still waiting keep it
    // null and are left untouched by a non-null provider.
    if (e->spi != spi) continue;
    e->connected = false;
    e->listener->onLostConnection();
  }
}

void ListenerRegistry::retry() {
  std::vector<std::shared_ptr<Entry>> waiting;
  {
    CriticalSection hold(_lock);
    // This is a snapshot taken under the lock. The shared_ptr copies keep each entry and its
    // session reference alive even if the entry is removed before its turn.
    for (const auto& e : _entries)
      if (!e->connected) waiting.push_back(e);
  }
  for (const auto& e : waiting) {
    // The session's provider is pinned while the entry is still registered:
    // a session's entries go before its provider is given up (dispose), so
    // a pinned provider cannot be swept while the name resolves.
    DirectorySPI* root = nullptr;
    {
      CriticalSection hold(_lock);
      // `continue` leaves the inner block, so `hold` is released before the next entry.
      if (e->removed) continue;
      root = e->directory->rootProvider();
      if (root != nullptr) root->addLock();
    }
    // The result is not used. The entry stays unconnected until `listenComplete` arrives, so a
    // failed or unconfirmed attempt is tried again on the next `retry`.
    connect(*e);
    if (root != nullptr) root->removeLock();
  }
}

bool ListenerRegistry::isBound(const DirectorySPI* spi) {
  CriticalSection hold(_lock);
  return std::any_of(_entries.begin(), _entries.end(),
                     [spi](const auto& e) { return e->spi == spi; });
}

int ListenerRegistry::size() {
  CriticalSection hold(_lock);
  return static_cast<int>(_entries.size());
}

int ListenerRegistry::connect(const Entry& e) {
  // The entry's own principal is used. The resolved context supplies the provider, object and
  // filter passed to `listen`, along with the entry's id, so the provider's later calls are routed
  // back to this entry.
  ResolveContext ctx(e.directory, e.name, e.principal, ResolveContext::NameUse::kBorrow);
  if (int code = e.directory->resolveForSearch(&ctx)) {
    log(_debug_domain, kInfo, 0, 0, "Listener failed to resolve: %d", code);
    return code;
  }
  return ctx.spi()->listen(ctx.principal(), ctx.current(), ctx.searchFilter(), e.id);
}

}  // namespace tessary
