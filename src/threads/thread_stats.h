// What the threads subsystem reports to the process's statistics and
// performance bookkeeping: event and thread counters, the reactors' per-thread
// busy slots, and the table of child processes the signal thread reaps.
//
// Every call the subsystem makes into that bookkeeping goes through this
// header, so that where the figures are kept can change in one place.
#ifndef TESSARY_THREADS_THREAD_STATS_H_
#define TESSARY_THREADS_THREAD_STATS_H_

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace tessary::thread_stats {

// Counters. Safe from any thread; countSigWrongThread also from a signal
// handler.
void countTimerFired();
void countFdFired();
void countCountFired();
void countSigOther();
void countSigChld();
void countSigWrongThread();
void countChildReaped();
void setPoolThreads(int count);
void countPoolQueueAdd();
void countPoolQueueRemove();
void countDaemonStarted();
void countDaemonExited();
void countOpAdded();
void countOpsDrained();

struct Snapshot {
  uint64_t timerFired, fdFired, countFired;
  uint64_t sigOther, sigChld, sigWrongThread, childrenReaped;
  uint64_t poolThreads, poolQueueAdd, poolQueueRemove;
  uint64_t daemonStarted, daemonExited;
  uint64_t opAdded, opsDrained;
};
Snapshot snapshot();

// Per-thread reactor slots. acquirePerfSlot gives out the next free slot
// under `name` (at most kPerfNameLength characters kept) with its count
// zeroed, or -1 when every slot is taken.
inline constexpr int kPerfSlots = 10;
inline constexpr int kPerfNameLength = 20;
int acquirePerfSlot(const char* name);
// Seconds since the epoch at which the slot's thread began handling an event.
void perfSlotBusy(int slot);
void perfSlotIdle(int slot);
void perfSlotCountHandled(int slot);

struct PerfSlotView {
  char name[kPerfNameLength + 1];
  int64_t busySince;
  uint64_t handled;
};
PerfSlotView perfSlot(int slot);

// Child processes whose exit status belongs to the signal thread. Children
// started by other code are never registered and keep their status for their
// own waiter.
void registerChild(pid_t pid);
void forgetChild(pid_t pid);
std::vector<pid_t> registeredChildren();

}  // namespace tessary::thread_stats

#endif  // TESSARY_THREADS_THREAD_STATS_H_
