// The directory's hot paths: resolving names through the in-memory
// provider (per component, beside the name-entry comparisons it is made
// of), the provider table's look-up with few and many providers, its sweep,
// and the acting principal's look-up from one and two threads.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "dir/directory.h"
#include "dir/directory_spi.h"
#include "dir/memory_provider.h"
#include "dir/provider_table.h"
#include "dir/resolve_context.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"

namespace tessary {
namespace {

constexpr int kSiblings = 8;  // children per level, so each step compares a few entries

DirNameEntry* entry(const std::string& text) {
  return DirNameEntry::createFromString(text.c_str(), nullptr);
}

// A tree of the given depth with kSiblings children at every level along
// the path, and the rooted name of its deepest node.
struct Tree {
  explicit Tree(int depth) : provider("bench") {
    MemoryProvider::NodeId parent = MemoryProvider::kRoot;
    std::string text;
    for (int level = 0; level < depth; ++level) {
      MemoryProvider::NodeId last = parent;
      for (int i = 0; i < kSiblings; ++i) {
        const std::string e = "node:name=n" + std::to_string(level) + "_" + std::to_string(i);
        last = provider.add(parent, entry(e), nullptr, nullptr);
      }
      text += "/node:name=n" + std::to_string(level) + "_" + std::to_string(kSiblings - 1);
      parent = last;
    }
    int err = 0;
    name.reset(DirName::createFromString(text.c_str(), &err));
    session = Directory::startServerDirectoryService(&provider, nullptr, nullptr, nullptr, &err);
  }
  ~Tree() { Directory::dispose(session); }

  MemoryProvider provider;
  std::unique_ptr<DirName> name;
  Directory* session = nullptr;
};

void BM_Resolve(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  auto principal = tree.session->findPrincipal();
  for (auto _ : state) {
    ResolveContext ctx(tree.session, *tree.name, principal, ResolveContext::NameUse::kBorrow);
    if (tree.session->resolveToObject(&ctx) != 0) state.SkipWithError("resolve failed");
    benchmark::DoNotOptimize(ctx.current());
  }
  state.counters["ns_per_component"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Resolve)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

// What one step is made of at the least: comparing the component with each
// sibling's naming entry.
void BM_EntryComparisons(benchmark::State& state) {
  std::vector<std::unique_ptr<DirNameEntry>> siblings;
  for (int i = 0; i < kSiblings; ++i)
    siblings.emplace_back(entry("node:name=n0_" + std::to_string(i)));
  std::unique_ptr<DirNameEntry> wanted(entry("node:name=n0_" + std::to_string(kSiblings - 1)));
  for (auto _ : state) {
    int found = -1;
    for (int i = 0; i < kSiblings && found < 0; ++i)
      if (*wanted == *siblings[i]) found = i;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_EntryComparisons);

class IdleProvider : public MemoryProvider {
 public:
  IdleProvider() : MemoryProvider("p") {}
  bool isIdle() override { return false; }
};

void BM_TableFind(benchmark::State& state) {
  ProviderTable table;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i)
    table.add(std::make_unique<IdleProvider>(), "H" + std::to_string(i), 0);
  const std::string key = "H" + std::to_string(n / 2);
  for (auto _ : state) benchmark::DoNotOptimize(table.find(key, 0));
}
BENCHMARK(BM_TableFind)->Arg(10)->Arg(10000);

void BM_TableSweep(benchmark::State& state) {
  ProviderTable table;
  for (int i = 0; i < 10000; ++i)
    table.add(std::make_unique<IdleProvider>(), "H" + std::to_string(i), 0);
  for (auto _ : state) benchmark::DoNotOptimize(table.sweep(nullptr));
}
BENCHMARK(BM_TableSweep);

void BM_FindPrincipal(benchmark::State& state) {
  static IdleProvider* root = new IdleProvider;
  static Directory* session = [] {
    int err = 0;
    return Directory::startServerDirectoryService(root, nullptr, nullptr, nullptr, &err);
  }();
  for (auto _ : state) benchmark::DoNotOptimize(session->findPrincipal());
}
BENCHMARK(BM_FindPrincipal)->Threads(1)->Threads(2);

}  // namespace
}  // namespace tessary
