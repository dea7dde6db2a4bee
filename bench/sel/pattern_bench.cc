// Whole-string matching, the directory's and file transfer's filter test:
// VeskPattern::matches against the bare Oniguruma search it wraps, and
// vesk_match with its cache of compiled patterns against compiling each time.
#include <benchmark/benchmark.h>
#include <oniguruma.h>

#include <string>

#include "sel/onig_setup.h"
#include "sel/pattern_cache.h"
#include "sel/vesk_pattern.h"

namespace {

constexpr char kPattern[] = "host-[0-9]+\\.(lab|prod)\\.example\\.com";

// 0: a matching host name; 1: a long line that fails late.
std::string subject(int which) {
  if (which == 0) return "host-0421.prod.example.com";
  return std::string(4096, 'h') + ".example.com";
}

void BM_PatternMatches(benchmark::State& state) {
  tessary::VeskPattern pattern(kPattern, 0);
  const std::string text = subject(static_cast<int>(state.range(0)));
  const bool expected = state.range(0) == 0;
  for (auto _ : state) {
    bool match = pattern.matches(text);
    if (match != expected) state.SkipWithError("wrong answer");
    benchmark::DoNotOptimize(match);
  }
}
BENCHMARK(BM_PatternMatches)->Arg(0)->Arg(1);

// The same question asked of Oniguruma directly: one search, then the bounds
// of the match, with the region made once outside the loop.
void BM_BareOnigSearch(benchmark::State& state) {
  tessary::ensureOnigSetUp();
  const auto* p = reinterpret_cast<const OnigUChar*>(kPattern);
  OnigRegex regex = nullptr;
  OnigErrorInfo info{};
  onig_new(&regex, p, p + sizeof kPattern - 1, ONIG_OPTION_NONE, ONIG_ENCODING_UTF8,
           ONIG_SYNTAX_JAVA, &info);
  OnigRegion* region = onig_region_new();
  const std::string text = subject(static_cast<int>(state.range(0)));
  const auto* s = reinterpret_cast<const OnigUChar*>(text.data());
  const OnigUChar* end = s + text.size();
  const bool expected = state.range(0) == 0;
  for (auto _ : state) {
    int at = onig_search(regex, s, end, s, end, region, ONIG_OPTION_NONE);
    bool match = at == 0 && region->end[0] == static_cast<int>(text.size());
    if (match != expected) state.SkipWithError("wrong answer");
    benchmark::DoNotOptimize(match);
  }
  onig_region_free(region, 1);
  onig_free(regex);
}
BENCHMARK(BM_BareOnigSearch)->Arg(0)->Arg(1);

void BM_VeskMatchCached(benchmark::State& state) {
  const std::string text = subject(0);
  for (auto _ : state) benchmark::DoNotOptimize(tessary::vesk_match(kPattern, text.c_str()));
}
BENCHMARK(BM_VeskMatchCached);

// What vesk_match cost before the cache: a compile per call.
void BM_VeskMatchCompiling(benchmark::State& state) {
  const std::string text = subject(0);
  for (auto _ : state) {
    tessary::VeskPattern pattern(kPattern, 0);
    benchmark::DoNotOptimize(!pattern.isError() && pattern.matches(text));
  }
}
BENCHMARK(BM_VeskMatchCompiling);

}  // namespace
