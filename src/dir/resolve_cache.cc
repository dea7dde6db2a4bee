/*
 * Caches name-component resolutions in 100 hash buckets under one lock. Each bucket is a singly
 * linked chain of unique_ptr-owned entries. insert pushes at the chain head, lookup walks a chain
 * and drops idle entries as it passes them, and notifyError drops every entry whose parent shares
 * a failed object's domain. Each removal, including clear through freeChain, goes through unlink.
 */
#include "dir/resolve_cache.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/log.h"
#include "dir/dir_clock.h"

namespace tessary {

struct ResolveCache::Entry {
  Entry(uint32_t h, const DirectoryObject& p, const DirNameEntry& e, const DirectoryObject& r,
        int64_t now)
      : hash(h), parent(p), entry(e), resolved(r), lastUsed(now) {}

  uint32_t hash;
  DirectoryObject parent;
  DirNameEntry entry;
  DirectoryObject resolved;
  int64_t lastUsed;  // DirClock seconds
  Chain next;
};

namespace {

// A missing domain is a domain of its own, apart from the empty one.
bool sameDomain(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

}  // namespace

ResolveCache::ResolveCache() = default;

// clear takes the lock even here; the shared cache never reaches this destructor.
ResolveCache::~ResolveCache() { clear(); }

ResolveCache& ResolveCache::shared() {
  // Never destroyed: threads may still resolve while the process exits.
  static ResolveCache* cache = new ResolveCache();
  return *cache;
}

uint32_t ResolveCache::hashOf(const DirectoryObject& parent, const DirNameEntry& entry) {
  // Sums wrap modulo 2^32. For example, a parent hash of 5 and an entry hash of 2 give 5 + 2*33 =
  // 71, which lands in bucket 71 % 100 = 71.
  return static_cast<uint32_t>(parent.hashValue()) +
         static_cast<uint32_t>(entry.hashValue()) * 33u;
}

void ResolveCache::unlink(Chain* link) {
  // The entry is moved out first, and its successor is then taken from it, so freeing it at scope
  // end cannot free the rest of the chain.
  Chain gone = std::move(*link);
  *link = std::move(gone->next);
}

// Iterative: a long chain must not unwind recursively through unique_ptrs.
void ResolveCache::freeChain(Chain* head) {
  while (*head != nullptr) unlink(head);
}

void ResolveCache::insert(const DirectoryObject& parent, const DirNameEntry& entry,
                          const DirectoryObject& resolved) {
  uint32_t hash = hashOf(parent, entry);
  // Hashing, allocation and the clock read happen before the lock, so the lock covers only the two
  // pointer moves.
  auto fresh = std::make_unique<Entry>(hash, parent, entry, resolved, DirClock::nowSeconds());
  CriticalSection hold(_lock);
  Chain* head = &_buckets[hash % kBuckets];
  // An existing entry for the same key is not replaced; the new one sits ahead of it, and lookup
  // returns the first match.
  fresh->next = std::move(*head);
  *head = std::move(fresh);
}

std::unique_ptr<DirectoryObject> ResolveCache::lookup(const DirectoryObject& parent,
                                                      const DirNameEntry& entry) {
  uint32_t hash = hashOf(parent, entry);
  int64_t now = DirClock::nowSeconds();
  CriticalSection hold(_lock);
  Chain* link = &_buckets[hash % kBuckets];
  while (*link != nullptr) {
    Entry* e = link->get();
    // An idle entry may be out of date: it is dropped, never served.
    if (now - e->lastUsed > kIdleSeconds) {
      unlink(link);
      continue;
    }
    // The stored hash is compared first, so entries from other hashes that share the bucket skip
    // the object comparisons.
    if (e->hash == hash && e->parent == parent && e->entry == entry) {
      e->lastUsed = now;
      // A copy is returned, so it stays valid after the lock is released and the entry is dropped.
      return std::make_unique<DirectoryObject>(e->resolved);
    }
    link = &e->next;
  }
  return nullptr;
}

void ResolveCache::notifyError(const DirectoryObject& obj, int code) {
  // Every other code returns at once and the cache is untouched.
  if (code != kErrNoServiceProvider) return;
  const char* domainId = obj.domainId();
  log(_debug_domain, kDebug, 0, 0, "Purging cache from bad provider: %s",
      domainId != nullptr ? domainId : "(null)");
  CriticalSection hold(_lock);
  for (Chain& bucket : _buckets) {
    Chain* link = &bucket;
    while (*link != nullptr) {
      // A parent with no domain matches only a null domainId, never an empty one.
      if (sameDomain((*link)->parent.domainId(), domainId)) {
        unlink(link);
      } else {
        // The link advances only past kept entries; after unlink, *link already holds the next
        // entry to test.
        link = &(*link)->next;
      }
    }
  }
}

void ResolveCache::clear() {
  CriticalSection hold(_lock);
  for (Chain& bucket : _buckets) freeChain(&bucket);
}

}  // namespace tessary
