// AssetCache: assets and endpoints fetched from the directory, kept for a
// short while so that the lookups of one operation do not each go back to it.
//
// Every record is kept for the principal whose resolution fetched it and is
// found only for that principal again: an asset carries its agent's key, and
// what one user was allowed to fetch must not be handed to another user's
// resolution. The caller builds the principal key (any text that tells the
// acting principals apart).
//
// The list is newest first and not deduplicated: a lookup finds the newest
// entry. Entries older than kTimeToLiveMs (DirClock) are dropped by the
// lookups that pass them. Lookups hand out copies that the caller owns.
// Thread-safe.
#ifndef TESSARY_DIR_ASSET_CACHE_H_
#define TESSARY_DIR_ASSET_CACHE_H_

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "dir/asset.h"
#include "dir/endpoint.h"

namespace tessary {

class AssetCache {
 public:
  static constexpr int64_t kTimeToLiveMs = 30 * 1000;

  AssetCache() = default;
  AssetCache(const AssetCache&) = delete;
  AssetCache& operator=(const AssetCache&) = delete;

  // The process's cache.
  static AssetCache& shared();

  // Keep a copy, at the head.
  void add(const std::string& principalKey, const Asset& asset);
  void add(const std::string& principalKey, const Endpoint& endpoint);
  // A copy of the newest fresh asset of that id (none when id is none) kept
  // for principalKey; none when there is none.
  std::unique_ptr<Asset> lookupAsset(const std::string& principalKey, const char* id);
  // The same for an endpoint, by endpoint name.
  std::unique_ptr<Endpoint> lookupEndpoint(const std::string& principalKey, const char* name);
  // Drops the newest asset entry of that asset name, whoever it was kept
  // for: the asset changed, and nobody should see the old record.
  void forceRemove(const char* name);
  void clear();

 private:
  struct Entry {
    std::string principalKey;
    std::unique_ptr<Asset> asset;  // exactly one of asset and endpoint
    std::unique_ptr<Endpoint> endpoint;
    int64_t addedMs;
  };
  using Match = bool (*)(const Entry& e, const char* key);

  void push(Entry entry);
  // The newest fresh entry of principalKey that match accepts, dropping stale
  // entries on the way; none when there is none. _mu must be held.
  const Entry* find(const std::string& principalKey, const char* key, Match match);

  std::mutex _mu;
  std::list<Entry> _entries;  // newest first
};

}  // namespace tessary

#endif  // TESSARY_DIR_ASSET_CACHE_H_
