#include "threads/thread_stats.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

namespace tessary::thread_stats {

namespace {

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

void bump(std::atomic<uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

struct PerfSlot {
  char name[kPerfNameLength] = {};
  std::atomic<int64_t> busySince{0};
  std::atomic<uint64_t> handled{0};
};
PerfSlot g_slots[kPerfSlots];
std::atomic<int> g_nextSlot{0};

std::mutex g_childrenMutex;
std::vector<pid_t> g_children;

bool validSlot(int slot) { return slot >= 0 && slot < kPerfSlots; }

}  // namespace

void countTimerFired() { bump(g_counters.timerFired); }
void countFdFired() { bump(g_counters.fdFired); }
void countCountFired() { bump(g_counters.countFired); }
void countSigOther() { bump(g_counters.sigOther); }
void countSigChld() { bump(g_counters.sigChld); }
void countSigWrongThread() { bump(g_counters.sigWrongThread); }
void countChildReaped() { bump(g_counters.childrenReaped); }
void setPoolThreads(int count) {
  g_counters.poolThreads.store(static_cast<uint64_t>(count), std::memory_order_relaxed);
}
void countPoolQueueAdd() { bump(g_counters.poolQueueAdd); }
void countPoolQueueRemove() { bump(g_counters.poolQueueRemove); }
void countDaemonStarted() { bump(g_counters.daemonStarted); }
void countDaemonExited() { bump(g_counters.daemonExited); }
void countOpAdded() { bump(g_counters.opAdded); }
void countOpsDrained() { bump(g_counters.opsDrained); }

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
  return slot;
}

void perfSlotBusy(int slot) {
  if (validSlot(slot)) g_slots[slot].busySince.store(time(nullptr), std::memory_order_relaxed);
}

void perfSlotIdle(int slot) {
  if (validSlot(slot)) g_slots[slot].busySince.store(0, std::memory_order_relaxed);
}

void perfSlotCountHandled(int slot) {
  if (validSlot(slot)) g_slots[slot].handled.fetch_add(1, std::memory_order_relaxed);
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
  if (std::find(g_children.begin(), g_children.end(), pid) == g_children.end())
    g_children.push_back(pid);
}

void forgetChild(pid_t pid) {
  std::lock_guard<std::mutex> hold(g_childrenMutex);
  g_children.erase(std::remove(g_children.begin(), g_children.end(), pid), g_children.end());
}

std::vector<pid_t> registeredChildren() {
  std::lock_guard<std::mutex> hold(g_childrenMutex);
  return g_children;
}

}  // namespace tessary::thread_stats
