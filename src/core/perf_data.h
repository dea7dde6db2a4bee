// The performance block: 1488 bytes that a host program may share
// with its own monitoring, holding per-thread busy times and event counts, the
// statistics counters and the table of child process ids.
//
// The host points `perfData` at its block (shared memory or plain memory);
// the library never allocates or sets it. While it is null every operation
// below does nothing and fails nothing.
//
// API for the other subsystems:
//   - statistics entries: addStat (core/stats.h registers the sixteen
//     counters of tessary_init through it);
//   - thread slots, for ThreadContext::addPerf and its reactor:
//     perfAddThread, perfThreadBusy, perfThreadIdle;
//   - child process ids, for the signal thread and the credential helper:
//     addPerfPid, removePerfPid, killPerfPids,
//     zeroPerfPids, lockPerfPid, unlockPerfPid.
//
// Every table is bounds-checked: a full table hands out nothing (a null
// counter, slot −1) instead of writing past the block; a name given again
// gets its earlier entry back.
#ifndef TESSARY_CORE_PERF_DATA_H_
#define TESSARY_CORE_PERF_DATA_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace tessary {

inline constexpr int kPerfThreadSlots = 10;
inline constexpr int kPerfStatEntries = 40;
inline constexpr int kPerfChildPids = 50;
// Names are copied with at most this many bytes and are not terminated when
// that long.
inline constexpr int kPerfNameSize = 20;

// A thread slot's counts: the handled-event count, and a second word zeroed
// when the slot is given out. The second word takes the carry of the first,
// so that on the little-endian target the pair reads as the 64-bit handled
// count.
struct PerfThreadCount {
  uint32_t handled;
  uint32_t handledHigh;
};

struct PerfStat {
  char name[kPerfNameSize];
  int32_t counter;
};

// The exact layout, native byte order.
struct PerfBlock {
  int32_t ownerPid;  // the process that may use the child-pid table
  int32_t reserved;
  int32_t busySince[kPerfThreadSlots];  // seconds since the epoch; 0 while idle
  PerfThreadCount threadCounts[kPerfThreadSlots];
  char threadNames[kPerfThreadSlots][kPerfNameSize];
  PerfStat stats[kPerfStatEntries];
  int32_t childPids[kPerfChildPids];  // 0 a free slot, -1 ends the list
};

static_assert(sizeof(PerfThreadCount) == 8);
static_assert(sizeof(PerfStat) == 24);
static_assert(offsetof(PerfStat, name) == 0);
static_assert(offsetof(PerfStat, counter) == 20);
static_assert(offsetof(PerfBlock, ownerPid) == 0);
static_assert(offsetof(PerfBlock, reserved) == 4);
static_assert(offsetof(PerfBlock, busySince) == 8);
static_assert(offsetof(PerfBlock, threadCounts) == 48);
static_assert(offsetof(PerfBlock, threadNames) == 128);
static_assert(offsetof(PerfBlock, stats) == 328);
static_assert(offsetof(PerfBlock, childPids) == 1288);
static_assert(sizeof(PerfBlock) == 1488);

}  // namespace tessary

extern "C" {
// The host's block, or null. Exported under this C name for host programs.
__attribute__((visibility("default"))) extern tessary::PerfBlock* perfData;
}

namespace tessary {

// ---- Statistics entries.

// Copies `name` into the next free statistics entry, zeroes its counter and
// returns a pointer to it. A name already registered gets its entry back
// (counter zeroed again). Null without a block or when all forty entries are
// taken. Thread-safe.
int32_t* addStat(const char* name);

// Entries given out so far (`_lastStat`).
int perfStatCount();

// ---- Thread slots.

// Gives the calling context a thread slot under `name` (at most 20 bytes kept)
// and zeroes its counts and busy time; returns the slot index, or -1 without
// a block or when all ten are taken. A name already given a slot gets that
// slot again. Thread-safe.
int perfAddThread(const char* name);

// Slots given out so far (`_critical_tc_index`).
int perfThreadCount();

// The slot's thread began handling an event at `now` (seconds). A slot of -1
// (none) or out of range does nothing.
void perfThreadBusy(int slot, time_t now);

// The slot's thread finished handling one event: clears its busy time and adds
// one to its handled count.
void perfThreadIdle(int slot);

// ---- Child process ids. Each acts only when a block exists and
// its owner pid is this process.

// Stores `pid` in the first slot holding 0 or -1; not stored when none is free.
void addPerfPid(pid_t pid);
// Under the block's lock, clears (to 0) the slot holding `pid`; the scan stops
// at the first -1. Must not be called while holding lockPerfPid.
void removePerfPid(pid_t pid);
// Sends SIGKILL to every positive pid before the first -1, logging each.
void killPerfPids();
// Sets all fifty slots to -1.
void zeroPerfPids();
// The block's process-wide lock (a CriticalBlock, not recursive).
void lockPerfPid();
void unlockPerfPid();

// For tests: forgets every entry and slot given out, as at process start.
void perfResetForTest();

}  // namespace tessary

#endif  // TESSARY_CORE_PERF_DATA_H_
