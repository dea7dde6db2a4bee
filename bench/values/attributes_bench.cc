// Lookups and updates of maps as they grow, and deep copies.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bridge/library_entry.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"

namespace tessary {
namespace {

std::vector<std::string> names(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("attribute-" + std::to_string(i));
  return out;
}

// Every name of the map in turn: the average lookup.
void BM_GetAttribute(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  std::vector<std::string> keys = names(n);
  Attributes map;
  for (const std::string& k : keys) map.setAttribute(k.c_str(), 1, 0);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.getAttribute(keys[i].c_str()));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_GetAttribute)->Arg(10)->Arg(100)->Arg(1000);

void BM_AddOrSetAttribute(benchmark::State& state) {
  auto n = static_cast<int>(state.range(0));
  std::vector<std::string> keys = names(n);
  Attributes map;
  for (const std::string& k : keys) map.setAttribute(k.c_str(), 1, 0);
  size_t i = 0;
  for (auto _ : state) {
    map.addOrSetAttribute(keys[i].c_str(), new Any(static_cast<int>(i)), 0);
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_AddOrSetAttribute)->Arg(10)->Arg(100)->Arg(1000);

// A map of 20 entries holding a map of 20 and an array of 20, each held
// directly, copied as a whole.
void BM_DeepCopyNestedMap(benchmark::State& state) {
  composeLibrary();
  auto fill = [](Attributes* m) {
    for (int i = 0; i < 18; ++i) {
      std::string k = "k" + std::to_string(i);
      if (i % 2 == 0)
        m->setAttribute(k.c_str(), ("value " + k).c_str(), 0);
      else
        m->setAttribute(k.c_str(), i, 0);
    }
  };
  auto* inner = new Attributes();
  fill(inner);
  auto* array = new AnyArray();
  for (int i = 0; i < 20; ++i) array->append(new Any(i));
  auto* outer = new Attributes();
  fill(outer);
  outer->addAttribute("inner", new Any(OBJ_ATTRIBUTES_ID, inner), 0);
  outer->addAttribute("array", new Any(kAnyArrayType, array), 0);
  Any value(OBJ_ATTRIBUTES_ID, outer);
  for (auto _ : state) {
    Any copy(value);
    benchmark::DoNotOptimize(&copy);
  }
}
BENCHMARK(BM_DeepCopyNestedMap);

}  // namespace
}  // namespace tessary
