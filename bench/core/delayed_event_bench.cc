// Creating a delayed event, finding it by id as a reply handler does, and
// destroying it, with 0, 10,000 and 100,000 other events outstanding: the
// cost must not grow with the count.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/delayed_event.h"

namespace tessary {
namespace {

void BM_DelayedEventRoundTrip(benchmark::State& state) {
  std::vector<std::unique_ptr<DelayedEvent>> outstanding;
  for (int64_t i = 0; i < state.range(0); ++i) outstanding.push_back(std::make_unique<DelayedEvent>());
  for (auto _ : state) {
    DelayedEvent event;
    DelayedEvent* found = DelayedEvent::lockById(event.id());
    found->setValue(nullptr);
    found->release();
    event.waitResult();
  }
  state.counters["outstanding"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DelayedEventRoundTrip)->Arg(0)->Arg(10000)->Arg(100000);

}  // namespace
}  // namespace tessary
