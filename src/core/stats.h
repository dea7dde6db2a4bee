// The sixteen statistics counters, kept in the performance block
// (core/perf_data.h).
//
// tessary_init registers them once, in the order below, through addStat; each
// pointer is then its counter in the block, or null when the host has not set
// a block (or the block has no room). Users bump a counter through bumpStat,
// which does nothing for a null pointer:
//
//   bumpStat(_stat_evt_timer_fired);            // a timer fired
//   setStat(_stat_thread_pool_threads, count);  // set not bumped
//
// Increments are unlocked and may lose counts under contention, as designed
// accepts; they are relaxed atomic loads and stores, so they are no data race.
#ifndef TESSARY_CORE_STATS_H_
#define TESSARY_CORE_STATS_H_

#include <atomic>
#include <cstdint>

namespace tessary {

// pointer                                  name in the block  counts
extern int32_t* _stat_evt_timer_fired;      // "evt-timer-fired"  timer events fired (4.2)
extern int32_t* _stat_evt_fd_fired;         // "evt-ft-fired"     descriptor events fired
extern int32_t* _stat_evt_count_fired;      // "evt-count-fired"  count events fired
extern int32_t* _stat_sigother;             // "sig-other"        other signals taken (4.1)
extern int32_t* _stat_sigchld;              // "sig-chld"         child signals taken
extern int32_t* _stat_sig_wrong_thread;     // "sig-wrong-t"      signals on another thread
extern int32_t* _stat_children_reaped;      // "children-reaped"  children reaped
extern int32_t* _stat_thread_pool_threads;  // "pool-threads"     threads of the last pool (set)
extern int32_t* _stat_tp_queue_remove;      // "tp-q-remove"      pool queue removals
extern int32_t* _stat_tp_queue_add;         // "tp-q-add"         pool queue additions
extern int32_t* _stat_dthreads_started;     // "dthr-started"     daemon threads constructed
extern int32_t* _stat_dthreads_exited;      // "dthr-exited"      daemon threads destroyed
extern int32_t* _stat_later_q_removed;      // "lq-removed"       registered only
extern int32_t* _stat_later_q_added;        // "lq-added"         registered only
extern int32_t* _stat_np_add;               // "np-add"           operations queued to targets
extern int32_t* _stat_np_remove;            // "np-remove"        target queue drains

inline constexpr int kStatCounterCount = 16;

// Adds one (wrapping) when the counter exists.
inline void bumpStat(int32_t* counter) {
  if (counter == nullptr) return;
  std::atomic_ref<int32_t> c(*counter);
  c.store(static_cast<int32_t>(static_cast<uint32_t>(c.load(std::memory_order_relaxed)) + 1u),
          std::memory_order_relaxed);
}

// Sets the counter when it exists.
inline void setStat(int32_t* counter, int32_t value) {
  if (counter != nullptr)
    std::atomic_ref<int32_t>(*counter).store(value, std::memory_order_relaxed);
}

// Reads the counter; 0 when it does not exist.
inline int32_t readStat(const int32_t* counter) {
  if (counter == nullptr) return 0;
  return std::atomic_ref<int32_t>(*const_cast<int32_t*>(counter)).load(std::memory_order_relaxed);
}

// Registers the sixteen counters with addStat, in the order of the table, and
// fills their pointers. tessary_init calls it once; tests may call it again
// (a name registered before gets its entry back).
void registerStatCounters();

}  // namespace tessary

#endif  // TESSARY_CORE_STATS_H_
