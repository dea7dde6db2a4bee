// String expansion in C++, without JNI: a text without blocks and a 1 KB
// template of 20 blocks, over the variables the Java benchmark defines too
// (scripts/bench-expand prints the two side by side).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sel/parser.h"
#include "sel/string_expand.h"
#include "sel/var_set.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace {

std::string readData(const char* name) {
  std::ifstream in(std::string(TESSARY_BENCH_DATA_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

tessary::AbstractVarSet* scope() {
  static tessary::AbstractVarSet* root = [] {
    tessary::AbstractVarSet* set = tessary::Parser::buildRootVarSet();
    const char* vars[][2] = {
        {"host", "web1"}, {"port", "8443"}, {"user", "ops"}, {"role", "db"}, {"site", "lab"}};
    for (auto& v : vars) set->define(v[0], new tessary::Any(v[1]));
    return set;
  }();
  return root;
}

void expandLoop(benchmark::State& state, const std::string& text) {
  tessary::AbstractVarSet* vars = scope();
  for (auto _ : state) {
    tessary::StringExpand expand("bench", text);
    if (!expand.expand(nullptr, vars, false, false)) state.SkipWithError("expansion failed");
    tessary::releaseRef(expand.getResult());
  }
}

void BM_ExpandNoBlocks(benchmark::State& state) { expandLoop(state, readData("expand_plain.txt")); }
BENCHMARK(BM_ExpandNoBlocks);

void BM_ExpandTemplate1K(benchmark::State& state) { expandLoop(state, readData("expand.tpl")); }
BENCHMARK(BM_ExpandTemplate1K);

}  // namespace
