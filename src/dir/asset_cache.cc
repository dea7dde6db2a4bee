/*
 * Keeps one process-wide, mutex-guarded list of recently seen Asset and Endpoint records, each
 * tagged with a principal key and the time it was added. New entries go to the front, so a lookup
 * finds the newest match for a principal first. Entries older than kTimeToLiveMs are dropped only
 * as find walks past them, not on a timer. Lookups hand back copies made under the lock, so
 * callers never hold pointers into the list.
 */
#include "dir/asset_cache.h"

#include <utility>

#include "dir/dir_clock.h"

namespace tessary {

namespace {

// A null key or an absent text never matches.
bool sameText(const std::optional<std::string>& t, const char* key) {
  return key != nullptr && t && *t == key;
}

}  // namespace

AssetCache& AssetCache::shared() {
  static AssetCache* cache = new AssetCache();  // never destroyed: used until exit
  return *cache;
}

void AssetCache::add(const std::string& principalKey, const Asset& asset) {
  push(Entry{principalKey, std::make_unique<Asset>(asset), nullptr, DirClock::nowMs()});
}

void AssetCache::add(const std::string& principalKey, const Endpoint& endpoint) {
  push(Entry{principalKey, nullptr, std::make_unique<Endpoint>(endpoint), DirClock::nowMs()});
}

void AssetCache::push(Entry entry) {
  std::lock_guard<std::mutex> lock(_mu);
  _entries.push_front(std::move(entry));
}

std::unique_ptr<Asset> AssetCache::lookupAsset(const std::string& principalKey, const char* id) {
  std::lock_guard<std::mutex> lock(_mu);
  const Entry* e = find(principalKey, id, [](const Entry& entry, const char* key) {
    return entry.asset != nullptr && sameText(entry.asset->id(), key);
  });
  return e != nullptr ? std::make_unique<Asset>(*e->asset) : nullptr;
}

std::unique_ptr<Endpoint> AssetCache::lookupEndpoint(const std::string& principalKey,
                                                     const char* name) {
  std::lock_guard<std::mutex> lock(_mu);
  const Entry* e = find(principalKey, name, [](const Entry& entry, const char* key) {
    return entry.endpoint != nullptr && sameText(entry.endpoint->name(), key);
  });
  return e != nullptr ? std::make_unique<Endpoint>(*e->endpoint) : nullptr;
}

const AssetCache::Entry* AssetCache::find(const std::string& principalKey, const char* key,
                                          Match match) {
  const int64_t now = DirClock::nowMs();
  for (auto it = _entries.begin(); it != _entries.end();) {
    // An expired entry is erased only when the walk reaches it, so stale entries behind an early
    // match stay until a later search passes them.
    if (now - it->addedMs > kTimeToLiveMs) {
      it = _entries.erase(it);
      continue;
    }
    if (it->principalKey == principalKey && match(*it, key)) return &*it;
    ++it;
  }
  return nullptr;
}

// Ignores the principal key and the age, and removes only the first Asset entry whose name
// matches.
void AssetCache::forceRemove(const char* name) {
  std::lock_guard<std::mutex> lock(_mu);
  for (auto it = _entries.begin(); it != _entries.end(); ++it) {
    if (it->asset != nullptr && sameText(it->asset->name(), name)) {
      _entries.erase(it);
      return;
    }
  }
}

void AssetCache::clear() {
  std::lock_guard<std::mutex> lock(_mu);
  _entries.clear();
}

}  // namespace tessary
