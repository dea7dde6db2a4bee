// The cost of a log call that its threshold filters out (it should be one
// integer compare: compare with the bare compare below), and the rate of
// entries written to a file by one and two threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/log.h"

namespace tessary {
namespace {

void BM_BareIntegerCompare(benchmark::State& state) {
  int level = kTrace;
  for (auto _ : state) {
    benchmark::DoNotOptimize(level);
    bool written = level >= _debug_coms;
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_BareIntegerCompare);

void BM_LogFilteredOut(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(i);
    log(_debug_coms, kTrace, 0, 0, "filtered %d", i++);
  }
}
BENCHMARK(BM_LogFilteredOut);

std::string benchLogPath() {
  static std::string path = [] {
    char pattern[] = "/tmp/tessary-bench-XXXXXX";
    return std::string(mkdtemp(pattern)) + "/b.log";
  }();
  return path;
}

void BM_LogToFile(benchmark::State& state) {
  if (state.thread_index() == 0) {
    unlink(benchLogPath().c_str());
    setLog(benchLogPath().c_str());
  }
  int i = 0;
  for (auto _ : state) log(0, "benchmark entry %d from a writer with some payload text", i++);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    setLog(nullptr);
    unlink(benchLogPath().c_str());
  }
}
BENCHMARK(BM_LogToFile)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace
}  // namespace tessary
