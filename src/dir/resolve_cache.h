// ResolveCache: what a name component resolved to under a parent object, so
// that walking a path again does not ask the provider again.
//
// Entries unused for kIdleSeconds are dropped when a lookup passes them.
// When a provider turns out to be gone, the entries under its domain are
// purged. All operations are thread-safe.
#ifndef TESSARY_DIR_RESOLVE_CACHE_H_
#define TESSARY_DIR_RESOLVE_CACHE_H_

#include <cstdint>
#include <memory>

#include "core/critical_block.h"
#include "dir/directory_object.h"
#include "values/dir_name_entry.h"

namespace tessary {

class ResolveCache {
 public:
  static constexpr int kBuckets = 100;
  static constexpr int64_t kIdleSeconds = 120;

  ResolveCache();
  ~ResolveCache();
  ResolveCache(const ResolveCache&) = delete;
  ResolveCache& operator=(const ResolveCache&) = delete;

  // The cache of the process.
  static ResolveCache& shared();

  // Remembers that entry under parent resolved to resolved (all copied).
  void insert(const DirectoryObject& parent, const DirNameEntry& entry,
              const DirectoryObject& resolved);
  // A copy of what entry under parent resolved to, or none. A hit counts as
  // a use.
  std::unique_ptr<DirectoryObject> lookup(const DirectoryObject& parent,
                                          const DirNameEntry& entry);
  // A provider that answered code 9 ("No Service Provider") is gone: every
  // entry whose parent lives in obj's domain is dropped. Other codes say
  // nothing about the provider and are ignored.
  void notifyError(const DirectoryObject& obj, int code);
  void clear();

 private:
  struct Entry;
  using Chain = std::unique_ptr<Entry>;

  static uint32_t hashOf(const DirectoryObject& parent, const DirNameEntry& entry);
  // Unlinks and frees the entry *link points to; *link then holds its
  // successor.
  static void unlink(Chain* link);
  static void freeChain(Chain* head);

  CriticalBlock _lock;
  Chain _buckets[kBuckets];  // guarded by _lock
};

}  // namespace tessary

#endif  // TESSARY_DIR_RESOLVE_CACHE_H_
