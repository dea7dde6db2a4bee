// The CPU time of the whole process per benchmark iteration: work done on
// the library's own threads (the communications thread's decoding and TLS)
// does not show in a benchmark's CPU column.
#ifndef TESSARY_BENCH_PROCESS_CPU_H_
#define TESSARY_BENCH_PROCESS_CPU_H_

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace tessary::bench {

// CPU time of every thread of the process, in seconds.
inline double processCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return secs(u.ru_utime) + secs(u.ru_stime);
}

// Adds the counter "process_cpu_ns" (per iteration) when it goes.
class ProcessCpu {
 public:
  explicit ProcessCpu(benchmark::State& state) : _state(state), _start(processCpu()) {}
  ~ProcessCpu() {
    if (_state.iterations() > 0)
      _state.counters["process_cpu_ns"] =
          1e9 * (processCpu() - _start) / static_cast<double>(_state.iterations());
  }
  ProcessCpu(const ProcessCpu&) = delete;
  ProcessCpu& operator=(const ProcessCpu&) = delete;

 private:
  benchmark::State& _state;
  double _start;
};

}  // namespace tessary::bench

#endif  // TESSARY_BENCH_PROCESS_CPU_H_
