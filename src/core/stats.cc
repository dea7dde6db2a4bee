/*
 * Holds the pointers for the sixteen statistics counters, each null until registerStatCounters
 * runs. That function walks a fixed table of name and pointer pairs in order, asks addStat for
 * each name and stores the returned slot, so the table's order is the registration order.
 */
#include "core/stats.h"

#include "core/perf_data.h"

namespace tessary {

int32_t* _stat_evt_timer_fired = nullptr;
int32_t* _stat_evt_fd_fired = nullptr;
int32_t* _stat_evt_count_fired = nullptr;
int32_t* _stat_sigother = nullptr;
int32_t* _stat_sigchld = nullptr;
int32_t* _stat_sig_wrong_thread = nullptr;
int32_t* _stat_children_reaped = nullptr;
int32_t* _stat_thread_pool_threads = nullptr;
int32_t* _stat_tp_queue_remove = nullptr;
int32_t* _stat_tp_queue_add = nullptr;
int32_t* _stat_dthreads_started = nullptr;
int32_t* _stat_dthreads_exited = nullptr;
int32_t* _stat_later_q_removed = nullptr;
int32_t* _stat_later_q_added = nullptr;
int32_t* _stat_np_add = nullptr;
int32_t* _stat_np_remove = nullptr;

void registerStatCounters() {
  struct Entry {
    const char* name;
    int32_t** pointer;
  };
  // The bound ties the table to kStatCounterCount, so a table with more initializers than that
  // fails to compile.
  static const Entry kCounters[kStatCounterCount] = {
      {"evt-timer-fired", &_stat_evt_timer_fired},
      {"evt-ft-fired", &_stat_evt_fd_fired},
      {"evt-count-fired", &_stat_evt_count_fired},
      {"sig-other", &_stat_sigother},
      {"sig-chld", &_stat_sigchld},
      {"sig-wrong-t", &_stat_sig_wrong_thread},
      {"children-reaped", &_stat_children_reaped},
      {"pool-threads", &_stat_thread_pool_threads},
      {"tp-q-remove", &_stat_tp_queue_remove},
      {"tp-q-add", &_stat_tp_queue_add},
      {"dthr-started", &_stat_dthreads_started},
      {"dthr-exited", &_stat_dthreads_exited},
      {"lq-removed", &_stat_later_q_removed},
      {"lq-added", &_stat_later_q_added},
      {"np-add", &_stat_np_add},
      {"np-remove", &_stat_np_remove},
  };
  // Each pointer takes whatever addStat returns, null included, so bumpStat and setStat on it then
  // do nothing.
  for (const Entry& e : kCounters) *e.pointer = addStat(e.name);
}

}  // namespace tessary
