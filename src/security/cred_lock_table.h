// The per-key lock table of credential look-ups.
//
// A look-up takes a slot for its key, so concurrent look-ups of one key run
// the helper once: the others wait and then find the answer in the cache. A
// slot also records the helper process it runs, which the watchdog kills when
// it hangs. Killing happens only under the table's lock and only for a pid a
// slot still holds: the look-up clears its slot's pid before it reaps the
// child, so a pid the watchdog sees has not been reaped and cannot have been
// reused by another process.
#ifndef TESSARY_SECURITY_CRED_LOCK_TABLE_H_
#define TESSARY_SECURITY_CRED_LOCK_TABLE_H_

#include <sys/types.h>

#include <cstdint>

#include "core/cond_block.h"

namespace tessary {

struct CredCounters {
  int lookups = 0;
  int cacheHits = 0;
  int blocked = 0;
};

class CredLockTable {
 public:
  static constexpr int kSlots = 20;
  static constexpr size_t kNameBytes = 20;  // of the name that tells keys apart

  CredLockTable() = default;
  CredLockTable(const CredLockTable&) = delete;
  CredLockTable& operator=(const CredLockTable&) = delete;

  // Waits while a slot holds the same key, then takes a free slot; -1 when
  // every slot is taken (the look-up then runs without one).
  int lockOrWait(const char* name, int64_t id, int op);
  // Frees the slot and wakes every waiter; -1 does nothing.
  void unlock(int slot);

  // The helper process a slot's look-up runs (started at `startNs`, monotonic).
  void setChild(int slot, pid_t pid, int64_t startNs);
  void clearChild(int slot);

  // Kills (SIGKILL) every recorded child started more than `limitNs` before
  // `nowNs` and clears its pid; returns how many.
  int killHung(int64_t nowNs, int64_t limitNs);

  void countLookup();
  void countCacheHit();
  CredCounters counters();
  int slotsInUse();

 private:
  struct Slot {
    int op = 0;  // 0: free
    int64_t id = 0;
    pid_t pid = 0;
    int64_t startNs = 0;
    bool hasName = false;
    char name[kNameBytes] = {};
  };

  bool sameKey(const Slot& s, const char* name, int64_t id, int op) const;

  CondBlock _block;
  Slot _slots[kSlots];
  CredCounters _counters;
};

}  // namespace tessary

#endif  // TESSARY_SECURITY_CRED_LOCK_TABLE_H_
