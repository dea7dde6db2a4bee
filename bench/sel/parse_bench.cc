// The parser: lexing and parsing 100 KB of script, and reading a 1 MB JSON
// document into values beside RapidJSON's DOM parser on the same text.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <string>

#include "sel/parser.h"

namespace {

// About 100 KB of statements of every kind.
std::string script() {
  const std::string unit =
      "var total = 0, i;\n"
      "for (i = 0; i < limit; i++) { total += values[i] * 2 - (i % 3); };\n"
      "if (total > 100 && !done) { result = obj.list.get(i).name; } else { result = null; }\n"
      "function scale(a, b) { return a * b + offset; };\n"
      "switch (kind) { case 1: x = \"one\"; break; case -2: x = 'two'; break; default: x = typeof y; }\n"
      "map = {\"host\": name, \"port\": 8080, \"tags\": [1, 2.5, \"x\"]};\n"
      "while (n > 0) { n = n >> 1; count++; };\n";
  std::string out;
  while (out.size() < 100 * 1024) out += unit;
  return out;
}

// About 1 MB: an array of records with strings, integers, doubles, booleans,
// nulls and a nested array.
std::string jsonDocument() {
  std::string out = "[";
  for (int i = 0; out.size() < 1024 * 1024; ++i) {
    if (i > 0) out += ",\n";
    out += "{\"id\": " + std::to_string(i) + ", \"name\": \"host-" + std::to_string(i) +
           ".example.com\", \"load\": " + std::to_string(i % 100) +
           ".25, \"up\": true, \"owner\": null, \"ports\": [22, 80, 443, " +
           std::to_string(1024 + i % 5000) + "], \"note\": \"a text with \\\"quotes\\\"\"}";
  }
  return out + "]";
}

// One object of 50,000 members, as a peer might send: the cost of finding
// repeated names must not grow with the object.
std::string wideObject() {
  std::string out = "{";
  for (int i = 0; i < 50000; ++i) {
    if (i > 0) out += ", ";
    out += "\"member" + std::to_string(i) + "\": " + std::to_string(i);
  }
  return out + "}";
}

void BM_LexParseScript(benchmark::State& state) {
  const std::string text = script();
  for (auto _ : state) {
    tessary::Parser parser("bench", text, 1, 1, false);
    if (!parser.parseScript()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(parser.statements());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LexParseScript)->Unit(benchmark::kMillisecond);

// Reads `text` into values, once per iteration.
void parseJsonLoop(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    tessary::Parser parser("bench", text, 1, 1, false);
    tessary::ValuePtr value = parser.parseJSON();
    if (value == nullptr) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(value.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The same through RapidJSON's DOM (copying strings, as ours does).
void rapidJsonLoop(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.IsNull());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseJSON(benchmark::State& state) { parseJsonLoop(state, jsonDocument()); }
void BM_RapidJsonDom(benchmark::State& state) { rapidJsonLoop(state, jsonDocument()); }
void BM_ParseJSONWideObject(benchmark::State& state) { parseJsonLoop(state, wideObject()); }
void BM_RapidJsonDomWideObject(benchmark::State& state) { rapidJsonLoop(state, wideObject()); }
BENCHMARK(BM_ParseJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJSONWideObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDomWideObject)->Unit(benchmark::kMillisecond);

}  // namespace
