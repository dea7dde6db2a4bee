// Parsing and printing a directory name of four components.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "values/dir_name.h"

namespace tessary {
namespace {

// Four components, one with two name=value pairs and one whose quoted value contains slashes.
constexpr const char kName[] =
    "//domain:name=d/host:name=box1/endpoint:name=ssh,port=22/file:path=\"/etc/x\"";

void BM_DirNameParse(benchmark::State& state) {
  for (auto _ : state) {
    // The parsed name is freed at the end of every pass, so each timing includes building and
    // destroying it.
    std::unique_ptr<DirName> name(DirName::createFromString(kName, nullptr));
    benchmark::DoNotOptimize(name.get());
  }
}
BENCHMARK(BM_DirNameParse);

void BM_DirNamePrint(benchmark::State& state) {
  std::unique_ptr<DirName> name(DirName::createFromString(kName, nullptr));
  for (auto _ : state) {
    // toString hands back a malloc'd buffer, so freeing it each pass puts allocation in the
    // timing.
    char* text = name->toString(nullptr);
    benchmark::DoNotOptimize(text);
    std::free(text);
  }
}
BENCHMARK(BM_DirNamePrint);

void BM_DirNameHash(benchmark::State& state) {
  std::unique_ptr<DirName> name(DirName::createFromString(kName, nullptr));
  for (auto _ : state) benchmark::DoNotOptimize(name->hashValue());
}
BENCHMARK(BM_DirNameHash);

}  // namespace
}  // namespace tessary
