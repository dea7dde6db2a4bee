// GUIDs per second, from one thread and from four at once (makeGuid is
// serialised by one lock).
#include <benchmark/benchmark.h>

#include "core/guid.h"

namespace tessary {
namespace {

void BM_MakeGuid(benchmark::State& state) {
  for (auto _ : state) {
    char* guid = makeGuid();
    benchmark::DoNotOptimize(guid);
    freeGuid(guid);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeGuid)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
}  // namespace tessary
