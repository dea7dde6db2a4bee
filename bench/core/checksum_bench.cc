// The rolling checksum beside zlib's adler32 on the same buffers: the update
// should be at least as fast; a roll by one byte should cost a few ns.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "core/rolling_checksum.h"

namespace tessary {
namespace {

const std::vector<unsigned char>& buffer(size_t size) {
  static std::vector<unsigned char> data = [] {
    std::mt19937 gen(42);
    std::vector<unsigned char> out(1 << 22);
    for (auto& b : out) b = static_cast<unsigned char>(gen());
    return out;
  }();
  (void)size;
  return data;
}

void BM_AdlerUpdate(benchmark::State& state) {
  auto size = static_cast<unsigned>(state.range(0));
  const unsigned char* data = buffer(size).data();
  adler_setSeed(12345);
  for (auto _ : state) {
    ADLER sum;
    adler_Init(&sum);
    adler_Update(&sum, data, size);
    benchmark::DoNotOptimize(adler_Final(&sum));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_AdlerUpdate)->Arg(1024)->Arg(65536)->Arg(1 << 22);

// The portable loop (what a build without SSE2, e.g. plain i686, runs).
void BM_AdlerUpdateScalar(benchmark::State& state) {
  auto size = static_cast<unsigned>(state.range(0));
  const unsigned char* data = buffer(size).data();
  for (auto _ : state) {
    ADLER sum;
    adler_Init(&sum);
    adler_detail::updateScalar(&sum, data, size);
    benchmark::DoNotOptimize(adler_Final(&sum));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_AdlerUpdateScalar)->Arg(1024)->Arg(65536)->Arg(1 << 22);

void BM_ZlibAdler32(benchmark::State& state) {
  auto size = static_cast<uInt>(state.range(0));
  const unsigned char* data = buffer(size).data();
  for (auto _ : state) benchmark::DoNotOptimize(adler32(0, data, size));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_ZlibAdler32)->Arg(1024)->Arg(65536)->Arg(1 << 22);

// One roll a iteration: the time is ns per byte.
void BM_AdlerRoll(benchmark::State& state) {
  int window = static_cast<int>(state.range(0));
  const std::vector<unsigned char>& data = buffer(0);
  const size_t span = data.size() - static_cast<size_t>(window);
  adler_setSeed(12345);
  ADLER sum;
  adler_Init(&sum);
  adler_Update(&sum, data.data(), static_cast<unsigned>(window));
  size_t i = 0;
  for (auto _ : state) {
    adler_Update(&sum, data[i], data[i + static_cast<size_t>(window)], window);
    benchmark::DoNotOptimize(sum);
    if (++i == span) i = 0;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()));
  state.SetItemsProcessed(state.iterations());  // rolls (bytes) per second
}
BENCHMARK(BM_AdlerRoll)->Arg(700)->Arg(65536);

}  // namespace
}  // namespace tessary
