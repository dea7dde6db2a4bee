// The evaluator in process: a parsed script run again and again in a fresh
// root scope, so each number is the cost of running, not of parsing.
#include <benchmark/benchmark.h>

#include <string>

#include "sel/parser.h"
#include "sel/script_output.h"
#include "sel/var_set.h"
#include "values/obj_ref.h"

namespace {

// Parsing happens once, outside the loop; each iteration only executes. Pass scriptlet as true for
// template text mixing literal output with script blocks.
void runScript(benchmark::State& state, const std::string& text, bool scriptlet = false) {
  tessary::Parser parser("bench", text, 1, 0, scriptlet);
  if (!(scriptlet ? parser.parseScriptlet() : parser.parseScript())) {
    // On a parse failure the benchmark reports the parser's error text and never enters the loop.
    state.SkipWithError(parser.errorObject()->text().c_str());
    return;
  }
  tessary::StringOutput out;
  parser.setOutput(&out);
  for (auto _ : state) {
    // A fresh root each iteration keeps variables from the previous run from carrying over.
    tessary::AbstractVarSet* root = tessary::Parser::buildRootVarSet();
    if (!parser.executeScript(nullptr, root)) {
      state.SkipWithError(parser.errorObject()->text().c_str());
      // Released before returning so the error path does not leak the scope.
      tessary::releaseRef(root);
      return;
    }
    tessary::ValuePtr result(parser.getReturnValue());
    benchmark::DoNotOptimize(result);
    // Cleared each iteration so the captured output does not grow across runs.
    out.clear();
    tessary::releaseRef(root);
  }
}

void BM_EvalFib(benchmark::State& state) {
  // The recursive fib(20) makes 21,891 calls, 2 × fib(21) − 1, so this mostly measures function
  // calls.
  runScript(state,
            "var fib; function fib(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); };"
            "return fib(20);");
}
BENCHMARK(BM_EvalFib)->Unit(benchmark::kMillisecond);

void BM_EvalLoop(benchmark::State& state) {
  // The sum of i % 7 over 0 to 99,999 is 14,285 full cycles of 21, plus 0+1+2+3+4, giving 299,995.
  runScript(state, "var s = 0; for (var i = 0; i < 100000; i++) { s += i % 7; } return s;");
}
BENCHMARK(BM_EvalLoop)->Unit(benchmark::kMillisecond);

void BM_EvalStringBuild(benchmark::State& state) {
  runScript(state, "var s = \"\"; for (var i = 0; i < 10000; i++) { s += \"piece\" + i; } return s.length;");
}
BENCHMARK(BM_EvalStringBuild)->Unit(benchmark::kMillisecond);

void BM_EvalMembers(benchmark::State& state) {
  runScript(state,
            "var o = {\"a\": 1, \"b\": [1, 2, 3]}; var s = 0;"
            "for (var i = 0; i < 10000; i++) { s += o.a + o.b[i % 3]; } return s;");
}
BENCHMARK(BM_EvalMembers)->Unit(benchmark::kMillisecond);

void BM_ExpandTemplate(benchmark::State& state) {
  std::string page;
  // Twenty lines, each holding one variable block and one if/else block split across three script
  // blocks.
  for (int i = 0; i < 20; ++i) {
    page += "<p>Line " + std::to_string(i) + " of the report for <? host ?>: ";
    page += "<?JS if (up) { ?>up<?JS } else { ?>down<?JS } ?></p>\n";
  }
  // The leading block defines host and up, so every expansion prints db1 and takes the "up"
  // branch.
  runScript(state, "<?JS var host = \"db1\"; var up = true; ?>" + page, true);
}
BENCHMARK(BM_ExpandTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
