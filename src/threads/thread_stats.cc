#include "threads/thread_stats.h"

#include "core/perf_data.h"
#include "core/stats.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

namespace tessary::thread_stats {

namespace {

// Every figure is kept here, process-local, and also in the host's performance
// block when the host has set one (the block's counters and slots exist only
// then); the signal thread reaps from the local set of children for the same
// reason.
//
// Relaxed atomics: the counters are read by monitoring only, never to order
// anything, and a plain increment from several threads would be a data race.
// Each on a cache line of its own, so that threads bumping different
// counters do not slow each other down.
struct alignas(64) Counter : std::atomic<uint64_t> {
  Counter() : std::atomic<uint64_t>(0) {}
};
struct Counters {
  Counter timerFired, fdFired, countFired;
  Counter sigOther, sigChld, sigWrongThread, childrenReaped;
  Counter poolThreads, poolQueueAdd, poolQueueRemove;
  Counter daemonStarted, daemonExited;
  Counter opAdded, opsDrained;
};
Counters g_counters;
static_assert(std::atomic<uint64_t>::is_always_lock_free, "counters are bumped in signal handlers");

// Lock-free both ways: the wrong-thread count is bumped in a signal handler.
void bump(std::atomic<uint64_t>& counter, int32_t* blockCounter) {
  counter.fetch_add(1, std::memory_order_relaxed);
  bumpStat(blockCounter);
}

struct PerfSlot {
  char name[kPerfNameLength] = {};
  std::atomic<int64_t> busySince{0};
  std::atomic<uint64_t> handled{0};
};
PerfSlot g_slots[kPerfSlots];
int g_blockSlots[kPerfSlots];  // the slot's index in the host's block, or -1
std::atomic<int> g_nextSlot{0};

std::mutex g_childrenMutex;
std::vector<pid_t> g_children;

bool validSlot(int slot) { return slot >= 0 && slot < kPerfSlots; }

}  // namespace

void countTimerFired() { bump(g_counters.timerFired, _stat_evt_timer_fired); }
void countFdFired() { bump(g_counters.fdFired, _stat_evt_fd_fired); }
void countCountFired() { bump(g_counters.countFired, _stat_evt_count_fired); }
void countSigOther() { bump(g_counters.sigOther, _stat_sigother); }
void countSigChld() { bump(g_counters.sigChld, _stat_sigchld); }
void countSigWrongThread() { bump(g_counters.sigWrongThread, _stat_sig_wrong_thread); }
void countChildReaped() { bump(g_counters.childrenReaped, _stat_children_reaped); }
void setPoolThreads(int count) {
  g_counters.poolThreads.store(static_cast<uint64_t>(count), std::memory_order_relaxed);
  setStat(_stat_thread_pool_threads, count);
}
void countPoolQueueAdd() { bump(g_counters.poolQueueAdd, _stat_tp_queue_add); }
void countPoolQueueRemove() { bump(g_counters.poolQueueRemove, _stat_tp_queue_remove); }
void countDaemonStarted() { bump(g_counters.daemonStarted, _stat_dthreads_started); }
void countDaemonExited() { bump(g_counters.daemonExited, _stat_dthreads_exited); }
void countOpAdded() { bump(g_counters.opAdded, _stat_np_add); }
void countOpsDrained() { bump(g_counters.opsDrained, _stat_np_remove); }

Snapshot snapshot() {
  auto r = [](const std::atomic<uint64_t>& c) { return c.load(std::memory_order_relaxed); };
  const Counters& c = g_counters;
  return Snapshot{r(c.timerFired),    r(c.fdFired),        r(c.countFired),     r(c.sigOther),
                  r(c.sigChld),       r(c.sigWrongThread), r(c.childrenReaped), r(c.poolThreads),
                  r(c.poolQueueAdd),  r(c.poolQueueRemove), r(c.daemonStarted), r(c.daemonExited),
                  r(c.opAdded),       r(c.opsDrained)};
}

int acquirePerfSlot(const char* name) {
  int slot = g_nextSlot.fetch_add(1, std::memory_order_relaxed);
  if (!validSlot(slot)) {
    g_nextSlot.store(kPerfSlots, std::memory_order_relaxed);
    return -1;
  }
  // Copied like the shared block's names: at most 20 bytes, unterminated when full.
  strncpy(g_slots[slot].name, name != nullptr ? name : "", kPerfNameLength);
  g_slots[slot].handled.store(0, std::memory_order_relaxed);
  g_blockSlots[slot] = perfAddThread(name != nullptr ? name : "");
  return slot;
}

void perfSlotBusy(int slot) {
  if (!validSlot(slot)) return;
  time_t now = time(nullptr);
  g_slots[slot].busySince.store(now, std::memory_order_relaxed);
  perfThreadBusy(g_blockSlots[slot], now);
}

void perfSlotIdle(int slot) {
  if (validSlot(slot)) g_slots[slot].busySince.store(0, std::memory_order_relaxed);
}

// The block counts an event where its thread goes idle again.
void perfSlotCountHandled(int slot) {
  if (!validSlot(slot)) return;
  g_slots[slot].handled.fetch_add(1, std::memory_order_relaxed);
  perfThreadIdle(g_blockSlots[slot]);
}

PerfSlotView perfSlot(int slot) {
  PerfSlotView view{};
  if (!validSlot(slot)) return view;
  memcpy(view.name, g_slots[slot].name, kPerfNameLength);
  view.busySince = g_slots[slot].busySince.load(std::memory_order_relaxed);
  view.handled = g_slots[slot].handled.load(std::memory_order_relaxed);
  return view;
}

void registerChild(pid_t pid) {
  if (pid <= 0) return;
  std::lock_guard<std::mutex> hold(g_childrenMutex);
  if (std::find(g_children.begin(), g_children.end(), pid) == g_children.end()) {
    g_children.push_back(pid);
    addPerfPid(pid);
  }
}

void forgetChild(pid_t pid) {
  std::lock_guard<std::mutex> hold(g_childrenMutex);
  auto kept = std::remove(g_children.begin(), g_children.end(), pid);
  if (kept == g_children.end()) return;
  g_children.erase(kept, g_children.end());
  removePerfPid(pid);
}

std::vector<pid_t> registeredChildren() {
  std::lock_guard<std::mutex> hold(g_childrenMutex);
  return g_children;
}

}  // namespace tessary::thread_stats
