#include "core/perf_data.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/log.h"
#include "core/critical_block.h"

extern "C" {
tessary::PerfBlock* perfData = nullptr;
}

namespace tessary {

namespace {

// Guards the two indexes below and the names they give out. Registration is
// rare (start-up, thread creation); the counters themselves are not locked.
std::mutex& indexMutex() {
  static std::mutex m;
  return m;
}
int _lastStat = 0;
int _critical_tc_index = 0;

// The block's process-wide lock; lives for the process.
CriticalBlock& pidBlock() {
  static auto* block = new CriticalBlock();
  return *block;
}

// Takes the pid lock unless the calling thread holds it already (through
// lockPerfPid around a fork, for instance).
class PidLock {
 public:
  PidLock() : _take(!pidBlock().isHeldByCurrentThread()) {
    if (_take) pidBlock().enter();
  }
  ~PidLock() {
    if (_take) pidBlock().exit();
  }
  PidLock(const PidLock&) = delete;
  PidLock& operator=(const PidLock&) = delete;

 private:
  bool _take;
};

// The block is shared with a host that reads it while we write, and slots are
// written from several threads: every field is accessed atomically (relaxed:
// plain loads and stores on x86, no ordering promised).
template <class T>
T load(T& field) {
  return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
template <class T>
void store(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

void copyName(char* dst, const char* name) { strncpy(dst, name ? name : "", kPerfNameSize); }

bool sameName(const char* stored, const char* name) {
  return strncmp(stored, name ? name : "", kPerfNameSize) == 0;
}

bool slotValid(int slot) { return slot >= 0 && slot < kPerfThreadSlots; }

PerfBlock* ownedBlock() {
  PerfBlock* block = perfData;
  if (block == nullptr || load(block->ownerPid) != static_cast<int32_t>(getpid())) return nullptr;
  return block;
}

}  // namespace

int32_t* addStat(const char* name) {
  PerfBlock* block = perfData;
  if (block == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(indexMutex());
  for (int i = 0; i < _lastStat; ++i) {
    if (sameName(block->stats[i].name, name)) {
      store(block->stats[i].counter, 0);
      return &block->stats[i].counter;
    }
  }
  if (_lastStat >= kPerfStatEntries) {
    log(0, "addStat: no free statistics entry for %s", name ? name : "");
    return nullptr;
  }
  PerfStat& entry = block->stats[_lastStat++];
  copyName(entry.name, name);
  store(entry.counter, 0);
  return &entry.counter;
}

int perfStatCount() {
  std::lock_guard<std::mutex> hold(indexMutex());
  return _lastStat;
}

int perfAddThread(const char* name) {
  PerfBlock* block = perfData;
  if (block == nullptr) return -1;
  std::lock_guard<std::mutex> hold(indexMutex());
  int slot = -1;
  for (int i = 0; i < _critical_tc_index; ++i) {
    if (sameName(block->threadNames[i], name)) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    if (_critical_tc_index >= kPerfThreadSlots) {
      log(0, "perfAddThread: no free thread slot for %s", name ? name : "");
      return -1;
    }
    slot = _critical_tc_index++;
    copyName(block->threadNames[slot], name);
  }
  store(block->busySince[slot], 0);
  store(block->threadCounts[slot].handled, 0u);
  store(block->threadCounts[slot].handledHigh, 0u);
  return slot;
}

int perfThreadCount() {
  std::lock_guard<std::mutex> hold(indexMutex());
  return _critical_tc_index;
}

void perfThreadBusy(int slot, time_t now) {
  PerfBlock* block = perfData;
  if (block == nullptr || !slotValid(slot)) return;
  // Seconds fit an int32 until 2038, as the layout fixes.
  store(block->busySince[slot], static_cast<int32_t>(static_cast<uint32_t>(now)));
}

void perfThreadIdle(int slot) {
  PerfBlock* block = perfData;
  if (block == nullptr || !slotValid(slot)) return;
  PerfThreadCount& count = block->threadCounts[slot];
  store(block->busySince[slot], 0);
  // Only the slot's own thread counts, so load-then-store loses nothing.
  uint32_t handled = load(count.handled) + 1u;
  store(count.handled, handled);
  if (handled == 0) store(count.handledHigh, load(count.handledHigh) + 1u);
}

void addPerfPid(pid_t pid) {
  PerfBlock* block = ownedBlock();
  if (block == nullptr) return;
  PidLock hold;
  for (int32_t& slot : block->childPids) {
    int32_t value = load(slot);
    if (value == 0 || value == -1) {
      store(slot, static_cast<int32_t>(pid));
      return;
    }
  }
}

void removePerfPid(pid_t pid) {
  PerfBlock* block = ownedBlock();
  if (block == nullptr) return;
  PidLock hold;
  for (int32_t& slot : block->childPids) {
    int32_t value = load(slot);
    if (value == -1) return;
    if (value == static_cast<int32_t>(pid)) {
      store(slot, 0);
      return;
    }
  }
}

void killPerfPids() {
  PerfBlock* block = ownedBlock();
  if (block == nullptr) return;
  PidLock hold;
  for (int32_t& slot : block->childPids) {
    int32_t value = load(slot);
    if (value == -1) return;
    if (value > 0) {
      log(0, "Killing child process %d", value);
      kill(value, SIGKILL);
    }
  }
}

void zeroPerfPids() {
  PerfBlock* block = ownedBlock();
  if (block == nullptr) return;
  PidLock hold;
  for (int32_t& slot : block->childPids) store(slot, -1);
}

// Taken whether or not a block exists, so that every lock has its unlock.
void lockPerfPid() { pidBlock().enter(); }

void unlockPerfPid() { pidBlock().exit(); }

void perfResetForTest() {
  std::lock_guard<std::mutex> hold(indexMutex());
  _lastStat = 0;
  _critical_tc_index = 0;
}

}  // namespace tessary
