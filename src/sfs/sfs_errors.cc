/*
 * Keeps each thread's last failure per store in a small thread-local table. record claims the
 * store's slot, evicting the least recently written one. The last* readers only look the slot up
 * and leave the order unchanged.
 */
#include "sfs/sfs_errors.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/error_codes.h"
#include "core/os.h"

namespace tessary {
namespace {

struct Record {
  // Ids start at 1 (gNextStoreId), so 0 never matches a live store.
  uint64_t store = 0;  // 0: free
  uint64_t stamp = 0;
  int posix = 0;
  int code = 0;
  char text[160] = "";
};

// A thread keeps the records of the stores it failed in most recently; the
// least recently written one makes room. Bounded, whatever the number of
// stores a long-lived thread meets.
constexpr int kSlots = 16;

struct ThreadRecords {
  Record slots[kSlots];
  uint64_t clock = 0;

  Record* find(uint64_t store) {
    for (Record& r : slots) {
      if (r.store == store) return &r;
    }
    return nullptr;
  }
  Record* claim(uint64_t store) {
    Record* r = find(store);
    if (r == nullptr) {
      r = &slots[0];
      // Free slots carry stamp 0, so they are taken before any used slot is evicted.
      for (Record& s : slots) {
        if (s.stamp < r->stamp) r = &s;
      }
      *r = Record{};
      r->store = store;
    }
    r->stamp = ++clock;
    return r;
  }
};

thread_local ThreadRecords tRecords;
std::atomic<uint64_t> gNextStoreId{1};

}  // namespace

uint64_t SfsErrors::newStoreId() { return gNextStoreId.fetch_add(1); }

void SfsErrors::record(uint64_t storeId, int posix, int code) {
  Record* r = tRecords.claim(storeId);
  r->posix = posix;
  // Example: record(id, ENOENT, -1) stores DirError::fromPosix(ENOENT) and the system's text for
  // ENOENT, while record(id, 0, c) keeps c and takes the text from its description.
  r->code = code == -1 ? DirError::fromPosix(posix) : code;
  if (posix != 0) {
    s_strerror(posix, r->text, sizeof r->text);
  } else {
    snprintf(r->text, sizeof r->text, "%s", DirError::getErrorDescription(r->code));
  }
}

int SfsErrors::lastPosix(uint64_t storeId) {
  const Record* r = tRecords.find(storeId);
  return r != nullptr ? r->posix : 0;
}

int SfsErrors::lastCode(uint64_t storeId) {
  const Record* r = tRecords.find(storeId);
  return r != nullptr ? r->code : 0;
}

const char* SfsErrors::lastText(uint64_t storeId) {
  const Record* r = tRecords.find(storeId);
  return r != nullptr ? r->text : nullptr;
}

}  // namespace tessary
