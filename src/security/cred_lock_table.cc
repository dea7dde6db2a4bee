/*
 * Implements the look-up lock table: a fixed array of slots guarded by one condition lock, where a
 * non-zero op marks a slot as taken. lockOrWait sleeps until no slot holds the same op, id and
 * name, then claims the first free slot. unlock frees the slot and wakes every waiter, and each
 * waiter checks its key again.
 */
#include "security/cred_lock_table.h"

#include <signal.h>
#include <string.h>

#include "core/log.h"

namespace tessary {

bool CredLockTable::sameKey(const Slot& s, const char* name, int64_t id, int op) const {
  if (s.op != op || s.id != id) return false;
  if (name == nullptr) return !s.hasName;
  // Names compare on their first kNameBytes bytes only, so two names that share those bytes count
  // as one key. A null name matches only a slot without a name.
  return s.hasName && strncmp(s.name, name, kNameBytes) == 0;
}

int CredLockTable::lockOrWait(const char* name, int64_t id, int op) {
  CondLock hold(_block);
  for (;;) {
    bool busy = false;
    for (const Slot& s : _slots) {
      if (sameKey(s, name, id, op)) {
        busy = true;
        break;
      }
    }
    if (!busy) break;
    ++_counters.blocked;
    log(_debug_creds, kDebug, 0, 0, "Creds: lockOrWait: Thread waiting");
    _block.wait();
  }
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = _slots[i];
    if (s.op != 0) continue;
    s = Slot{};
    s.op = op;
    s.id = id;
    if (name != nullptr) {
      s.hasName = true;
      // When the name fills kNameBytes, strncpy leaves no terminator; sameKey reads it with
      // strncmp bounded by the same length.
      strncpy(s.name, name, kNameBytes);
    }
    log(_debug_creds, kTrace, 0, 0, "Creds: lockOrWait: locking slot %d", i);
    return i;
  }
  log(_debug_creds, kWarning, 0, 0, "Creds: Warning: cred lock table too small");
  return -1;
}

void CredLockTable::unlock(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  CondLock hold(_block);
  _slots[slot] = Slot{};
  _block.broadcast();
}

void CredLockTable::setChild(int slot, pid_t pid, int64_t startNs) {
  if (slot < 0 || slot >= kSlots) return;
  CondLock hold(_block);
  _slots[slot].pid = pid;
  _slots[slot].startNs = startNs;
}

void CredLockTable::clearChild(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  CondLock hold(_block);
  _slots[slot].pid = 0;
}

int CredLockTable::killHung(int64_t nowNs, int64_t limitNs) {
  CondLock hold(_block);
  int killed = 0;
  for (Slot& s : _slots) {
    // Free slots and slots without a child are skipped. The pid is cleared after the kill, so a
    // later pass does not signal it again.
    if (s.op == 0 || s.pid <= 0 || nowNs - s.startNs <= limitNs) continue;
    log(_debug_creds, kError, 0, 0,
        "Creds: credSafetyTimer will kill sub-process %d. it's seems to have hung",
        static_cast<int>(s.pid));
    kill(s.pid, SIGKILL);
    s.pid = 0;
    ++killed;
  }
  return killed;
}

void CredLockTable::countLookup() {
  CondLock hold(_block);
  ++_counters.lookups;
}

void CredLockTable::countCacheHit() {
  CondLock hold(_block);
  ++_counters.cacheHits;
}

CredCounters CredLockTable::counters() {
  CondLock hold(_block);
  return _counters;
}

int CredLockTable::slotsInUse() {
  CondLock hold(_block);
  int n = 0;
  for (const Slot& s : _slots) n += s.op != 0;
  return n;
}

}  // namespace tessary
