// A property look-up in a file of 200 keys: through a set, and through the
// process-wide accessors that readers on any thread use. The peer is the
// plain scan of the entries, newest first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/log.h"
#include "core/properties.h"

namespace tessary {
namespace {

constexpr int kKeys = 200;

std::string keyName(int i) { return "setting_" + std::to_string(i) + "_of_the_file"; }

// Written once: the keys in order, so key 0 is the oldest entry.
const std::string& propertiesFile() {
  static const std::string path = [] {
    std::string p = "/tmp/tes-props-bench-" + std::to_string(getpid());
    std::ofstream out(p, std::ios::trunc);
    for (int i = 0; i < kKeys; ++i) out << keyName(i) << ": " << i << "\n";
    return p;
  }();
  return path;
}

const Properties& loadedSet() {
  static const Properties* set = [] {
    auto* p = new Properties();
    p->load(propertiesFile().c_str(), false);
    return p;
  }();
  return *set;
}

// Arg: which key, 0 the oldest (last found by a newest-first scan), 199 the newest.
void BM_PropertyLookup(benchmark::State& state) {
  const Properties& p = loadedSet();
  std::string key = keyName(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(p.getProperty(key.c_str()));
}
BENCHMARK(BM_PropertyLookup)->Arg(0)->Arg(100)->Arg(199);

void BM_PropertyScan(benchmark::State& state) {
  const Properties& p = loadedSet();
  std::string key = keyName(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const char* found = nullptr;
    const auto& entries = p.entriesOldestFirst();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (strcmp(it->key.c_str(), key.c_str()) == 0) {
        found = it->value.c_str();
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PropertyScan)->Arg(0)->Arg(100)->Arg(199);

void BM_ProcessIntProperty(benchmark::State& state) {
  setLog("/dev/null");
  s_setTessaryPropertiesPath(propertiesFile().c_str());
  s_testTessaryProperties(false, nullptr);
  std::string key = keyName(0);
  for (auto _ : state) benchmark::DoNotOptimize(s_getIntProperty(key.c_str(), -1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessIntProperty)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace
}  // namespace tessary
