/*
 * Keeps the credential cache. Entries sit on a doubly linked list ordered newest to oldest, and a
 * by-name map and a by-id map lead to them. Every public method takes the leaf lock. The look-ups
 * first purge expired, unused entries from the old end, then return a fresh entry with its use
 * count raised, which the caller gives back with release. retire takes an entry out of both maps
 * and marks it invalid; an invalid entry is freed by whichever of retire or release finds its use
 * count at zero.
 */
#include "security/cred_cache.h"

#include "core/log.h"

namespace tessary {

CredCache::CredCache(Clock clock) : _clock(clock) {}

CredCache::~CredCache() {
  while (_newest != nullptr) {
    CredCacheEntry* e = _newest;
    _newest = e->older;
    delete e;
  }
}

bool CredCache::fresh(const CredCacheEntry* e) const {
  // An entry created at clock 1000 is fresh up to 1300 with the 300-second lifetime, and stale
  // from 1301.
  return e->valid && _clock() - e->created <= kLifetimeSeconds;
}

CredCacheEntry* CredCache::hold(CredCacheEntry* e) {
  ++e->useCount;
  return e;
}

CredCacheEntry* CredCache::findByName(CredKind kind, const std::string& name) {
  CriticalSection hold_(_lock);
  purgeExpired();
  auto it = _byName.find(NameKey{kind, name});
  if (it == _byName.end() || !fresh(it->second)) return nullptr;
  return hold(it->second);
}

CredCacheEntry* CredCache::findById(CredKind kind, int64_t id) {
  CriticalSection hold_(_lock);
  purgeExpired();
  auto it = _byId.find(IdKey{kind, id});
  if (it == _byId.end() || !fresh(it->second)) return nullptr;
  return hold(it->second);
}

CredCacheEntry* CredCache::add(std::unique_ptr<CredCacheEntry> owned, int uses) {
  CriticalSection hold_(_lock);
  CredCacheEntry* e = owned.release();
  // Any entry that already holds one of the new entry's keys is retired first, so each key leads
  // to at most one entry.
  if (e->hasName) {
    auto it = _byName.find(NameKey{e->kind, e->name});
    if (it != _byName.end()) retire(it->second);
  }
  if (e->hasId) {
    auto it = _byId.find(IdKey{e->kind, e->id});
    if (it != _byId.end()) retire(it->second);
  }
  // The creation time is set here, at the head, which keeps the list in creation order for
  // purgeExpired.
  e->created = _clock();
  e->valid = true;
  e->useCount = uses;
  e->older = _newest;
  e->newer = nullptr;
  if (_newest != nullptr) _newest->newer = e;
  _newest = e;
  if (_oldest == nullptr) _oldest = e;
  ++_size;
  if (e->hasName) _byName[NameKey{e->kind, e->name}] = e;
  if (e->hasId) _byId[IdKey{e->kind, e->id}] = e;
  return e;
}

void CredCache::release(CredCacheEntry* e) {
  if (e == nullptr) return;
  CriticalSection hold_(_lock);
  // The guard stops an extra release from driving the count below zero.
  if (e->useCount > 0) --e->useCount;
  if (e->useCount == 0 && !e->valid) {
    unlink(e);
    delete e;
  }
}

std::vector<CredCacheEntry*> CredCache::snapshot(CredKind kind) {
  CriticalSection hold_(_lock);
  std::vector<CredCacheEntry*> out;
  for (CredCacheEntry* e = _newest; e != nullptr; e = e->older)
    if (e->kind == kind && fresh(e) && !e->noexist && !e->error) out.push_back(hold(e));
  return out;
}

void CredCache::age(int64_t seconds) {
  CriticalSection hold_(_lock);
  // Every entry moves back by the same amount, so the creation order of the list is kept.
  for (CredCacheEntry* e = _newest; e != nullptr; e = e->older) e->created -= seconds;
}

void CredCache::flush() {
  CriticalSection hold_(_lock);
  for (CredCacheEntry* e = _newest; e != nullptr;) {
    CredCacheEntry* next = e->older;
    retire(e);
    e = next;
  }
}

size_t CredCache::size() {
  CriticalSection hold_(_lock);
  return _size;
}

int CredCache::entriesInUse() {
  CriticalSection hold_(_lock);
  int n = 0;
  for (CredCacheEntry* e = _newest; e != nullptr; e = e->older) n += e->useCount > 0;
  return n;
}

void CredCache::retire(CredCacheEntry* e) {
  if (e->valid) {
    if (e->hasName) {
      auto it = _byName.find(NameKey{e->kind, e->name});
      // The key is erased only if the index still points at this entry.
      if (it != _byName.end() && it->second == e) _byName.erase(it);
    }
    if (e->hasId) {
      auto it = _byId.find(IdKey{e->kind, e->id});
      if (it != _byId.end() && it->second == e) _byId.erase(it);
    }
    e->valid = false;
  }
  // An entry still held stays on the list, invalid, until its last release frees it.
  if (e->useCount == 0) {
    unlink(e);
    delete e;
  }
}

void CredCache::unlink(CredCacheEntry* e) {
  (e->newer != nullptr ? e->newer->older : _newest) = e->older;
  (e->older != nullptr ? e->older->newer : _oldest) = e->newer;
  --_size;
}

// The list is in order of creation, so the expired entries are at its old
// end; the walk stops at the first fresh one.
void CredCache::purgeExpired() {
  int64_t now = _clock();
  for (CredCacheEntry* e = _oldest; e != nullptr && now - e->created > kLifetimeSeconds;) {
    CredCacheEntry* newer = e->newer;
    // A held expired entry is skipped, but the walk goes on to newer expired ones.
    if (e->useCount == 0) {
      log(_debug_creds, kDebug, 0, 0, "Creds: purging cache row, t = %d",
          static_cast<int>(e->created));
      retire(e);
    }
    e = newer;
  }
}

}  // namespace tessary
