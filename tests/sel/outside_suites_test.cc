// Suites written elsewhere, imported by scripts/import-test-suites into
// tests/sel/data: a JSON parsing suite, whose cases say whether a text must
// parse, and a body of scripts in the language this one is a subset of,
// which only has to come back as a tree or a clean syntax error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sel/parser.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

const fs::path kData = TESSARY_SEL_TEST_DATA;

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// A list file: one case name a line, a '#' and the reason after it.
std::set<std::string> listed(const std::string& name) {
  std::set<std::string> names;
  std::ifstream in(kData / name);
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    line.erase(line.find_last_not_of(" \t") + 1);
    if (!line.empty()) names.insert(line);
  }
  return names;
}

bool parsesAsJson(const std::string& text) {
  Parser parser("json", text, 1, 1, false);
  return parser.parseJSON() != nullptr;
}

// y_ must parse, n_ must not, i_ may do either; the lists name the cases
// where this reader differs on purpose, and a listed case that stops
// differing fails too, so the lists stay exact.
TEST(JsonTestSuite, EveryCaseReadsAsItsPrefixSaysOrAsListed) {
  const std::set<std::string> leniencies = listed("json_leniencies.txt");
  const std::set<std::string> refusals = listed("json_refusals.txt");
  const std::vector<fs::path> cases = filesIn(kData / "json-test-suite" / "cases");
  ASSERT_GT(cases.size(), 300u);
  std::map<std::string, int> counts;
  for (const fs::path& file : cases) {
    const std::string name = file.filename().string();
    const bool parsed = parsesAsJson(readFile(file));
    const char kind = name[0];
    counts[std::string(1, kind) + (parsed ? " parsed" : " refused")]++;
    if (kind == 'y') {
      EXPECT_EQ(parsed, refusals.count(name) == 0) << name;
    } else if (kind == 'n') {
      EXPECT_EQ(parsed, leniencies.count(name) != 0) << name;
    }
  }
  for (const auto& [what, count] : counts) std::cout << "  " << what << ": " << count << "\n";
}

// Every script comes back, a tree or a syntax error, never a crash or a hang
// (the test's time-out); the counts are printed, not judged: the language is
// a subset, so many valid scripts are refused on purpose.
void parseEveryScriptIn(const char* dir) {
  const std::vector<fs::path> scripts = filesIn(kData / "test262-parser-tests" / dir);
  ASSERT_GT(scripts.size(), 500u);
  int trees = 0;
  int errors = 0;
  for (const fs::path& file : scripts) {
    Parser parser(file.filename().string(), readFile(file), 1, 1, false);
    if (parser.parseScript()) {
      ++trees;
    } else {
      ASSERT_NE(parser.error(), nullptr) << file;
      ++errors;
    }
  }
  std::cout << "  " << dir << ": " << trees << " trees, " << errors << " syntax errors\n";
}

TEST(ScriptParserSuite, ValidScriptsComeBackCleanly) { parseEveryScriptIn("pass"); }
TEST(ScriptParserSuite, InvalidScriptsComeBackCleanly) { parseEveryScriptIn("fail"); }
TEST(ScriptParserSuite, EarlyErrorScriptsComeBackCleanly) { parseEveryScriptIn("early"); }

}  // namespace
}  // namespace tessary
