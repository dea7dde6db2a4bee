// Runs the vendored part of test262 (scripts/import-test262) against the
// expression language and compares the outcome with the list of expected
// deviations, test262_deviations.txt: "FILE | REASON" per line, '#' starts a
// comment. A listed file that passes, or an unlisted file that fails, fails
// the test, so the list always says exactly where and why the language
// differs from JavaScript by design.
//
// The suite's assertions are native functions: assert(cond, message),
// assert.sameValue(actual, expected, message), assert.notSameValue(...) and
// $ERROR(message). sameValue compares as JavaScript does (numbers by value
// whatever their kind, NaN equal to itself, 0 and -0 apart), so that a
// deviation shows where the language computes something else, not where the
// harness compares differently. A prelude gives the few globals the files
// assume and the language lacks (isNaN and Number's infinities; the importer
// turns Number.NaN into the literal NaN).
//
// TESSARY_TEST262_DRAFT=FILE writes every failing file with its first
// failure to FILE, as a start for reviewing the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/library_entry.h"
#include "principal/principal.h"
#include "sel/function.h"
#include "sel/parser.h"
#include "sel/script_error.h"
#include "sel/value_ptr.h"
#include "sel/var_set.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TESSARY_SEL_TEST_DATA);
const fs::path kSuite = kData / "test262";
const fs::path kDeviations = kData / "test262_deviations.txt";

// What globals the files take for granted beyond the assertions.
constexpr const char* kPrelude = R"(
var isNaN;
function isNaN(x) { return x !== x; };
var Number = {"POSITIVE_INFINITY": 1.0 / 0.0, "NEGATIVE_INFINITY": -1.0 / 0.0};
)";

// Error code a failed assertion returns to stop the script; the message the
// assertion recorded is what the report shows.
constexpr int kAssertionFailed = 24;

std::string textOf(Parser* parser, Any* value) {
  if (value == nullptr) return "(none)";
  char* text = value->toString(parser);
  if (text == nullptr) return "(no text)";
  std::string result(text);
  std::free(text);
  return result;
}

bool isNumber(const Any& v) {
  switch (v.getType()) {
    case kAnyInt32:
    case kAnyInt64:
    case kAnyFloat:
    case kAnyDouble:
      return true;
    default:
      return false;
  }
}

double numberOf(const Any& v) {
  switch (v.getType()) {
    case kAnyInt32:
      return v.getInt32();
    case kAnyInt64:
      return static_cast<double>(v.getInt64());
    case kAnyFloat:
      return v.getFloat();
    default:
      return v.getDouble();
  }
}

// JavaScript's SameValue over the language's kinds of value.
bool sameValue(const Any& a, const Any& b) {
  if (isNumber(a) && isNumber(b)) {
    if (a.getType() == kAnyInt64 && b.getType() == kAnyInt64) return a.getInt64() == b.getInt64();
    double x = numberOf(a), y = numberOf(b);
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return x == y && std::signbit(x) == std::signbit(y);
  }
  const char* ta = a.getText();
  const char* tb = b.getText();
  if (ta != nullptr || tb != nullptr) return ta != nullptr && tb != nullptr && std::string(ta) == tb;
  if (a.getType() != b.getType()) return false;
  switch (a.getType()) {
    case kAnyNull:
    case kAnyUndefined:
      return true;
    case kAnyBool:
      return a.getBool() == b.getBool();
    default: {
      Translatable* oa = nullptr;
      Translatable* ob = nullptr;
      return a.getObject(&oa) && b.getObject(&ob) && oa == ob;
    }
  }
}

std::vector<Any*> argumentsOf(Any** args) {
  std::vector<Any*> list;
  for (int i = 0; args != nullptr && args[i] != nullptr; ++i) list.push_back(args[i]);
  return list;
}

// The assertions of one file: they record the first failure.
struct Verdict {
  std::optional<std::string> failure;
  void fail(std::string message) {
    if (!failure) failure = std::move(message);
  }
};

// assert(cond, message), with sameValue and notSameValue as its members: the
// object answers as a prototype so that `assert.sameValue(...)` reaches
// callMemberFn.
class AssertFunction : public NativeFunction {
 public:
  explicit AssertFunction(Verdict* verdict) : _verdict(verdict) {}

  int call(Parser* parser, const Location*, Any** args, Any** out) override {
    std::vector<Any*> a = argumentsOf(args);
    if (a.empty() || a[0]->getType() != kAnyBool || !a[0]->getBool()) {
      _verdict->fail("assert: " + (a.size() > 1 ? textOf(parser, a[1]) : std::string("false")));
      return kAssertionFailed;
    }
    *out = Any::createUndefined();
    return 0;
  }

  bool isPrototype() const override { return true; }

  int callMemberFn(Parser* parser, Any** out, Translatable*, const char* name,
                   Any** args) override {
    std::string member(name);
    if (member != "sameValue" && member != "notSameValue") return 111;
    std::vector<Any*> a = argumentsOf(args);
    if (a.size() < 2) {
      _verdict->fail("assert." + member + ": fewer than two arguments");
      return kAssertionFailed;
    }
    bool same = sameValue(*a[0], *a[1]);
    if (same != (member == "sameValue")) {
      _verdict->fail("assert." + member + ": " + textOf(parser, a[0]) + " (" +
                     a[0]->getTypeOf(parser) + ") vs " + textOf(parser, a[1]) + " (" +
                     a[1]->getTypeOf(parser) + ")" +
                     (a.size() > 2 ? ": " + textOf(parser, a[2]) : std::string()));
      return kAssertionFailed;
    }
    *out = Any::createUndefined();
    return 0;
  }

 private:
  Verdict* _verdict;
};

// $ERROR(message): the older files' way to fail.
class ErrorFunction : public NativeFunction {
 public:
  explicit ErrorFunction(Verdict* verdict) : _verdict(verdict) {}
  int call(Parser* parser, const Location*, Any** args, Any**) override {
    std::vector<Any*> a = argumentsOf(args);
    _verdict->fail("$ERROR: " + (a.empty() ? std::string() : textOf(parser, a[0])));
    return kAssertionFailed;
  }

 private:
  Verdict* _verdict;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The error's first line and the place it names first.
std::string firstLine(const std::string& text) {
  size_t end = text.find('\n');
  if (end == std::string::npos) return text;
  size_t next = text.find('\n', end + 1);
  std::string place = text.substr(end + 1, next == std::string::npos ? next : next - end - 1);
  place.erase(0, place.find_first_not_of(' '));
  return text.substr(0, end) + " " + place;
}

// Runs one file; none when it passes, else its first failure.
std::optional<std::string> runFile(const std::string& name, const std::string& text) {
  Principal principal;
  Verdict verdict;
  AbstractVarSet* root = Parser::buildRootVarSet();
  root->define("assert", new Any(kAnyReference, new AssertFunction(&verdict)));
  root->define("$ERROR", new Any(kAnyReference, new ErrorFunction(&verdict)));

  std::optional<std::string> failure;
  Parser prelude("prelude", kPrelude, 1, 1, false);
  Parser parser(name, text, 1, 1, false);
  if (!prelude.parseScript() || !prelude.executeScript(&principal, root)) {
    failure = "prelude: " + (prelude.errorObject() ? firstLine(prelude.errorObject()->text())
                                                   : std::string("failed"));
  } else if (!parser.parseScript()) {
    failure = firstLine(parser.errorObject()->text());
  } else if (!parser.executeScript(&principal, root) || verdict.failure) {
    if (verdict.failure) {
      failure = *verdict.failure;
    } else if (const Error* error = parser.errorObject()) {
      failure = firstLine(error->text());
    } else {
      failure = "the run failed without recording an error";
    }
  }
  releaseRef(root);
  return failure;
}

std::map<std::string, std::string> readDeviations() {
  std::map<std::string, std::string> list;
  std::ifstream in(kDeviations);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" \t"));
      s.erase(s.find_last_not_of(" \t\r") + 1);
      return s;
    };
    list[trim(line.substr(0, bar))] = trim(line.substr(bar + 1));
  }
  return list;
}

std::vector<std::string> suiteFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kSuite)) {
    if (entry.is_regular_file() && entry.path().extension() == ".js") {
      files.push_back(entry.path().lexically_relative(kSuite).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The harness's sameValue is JavaScript's: numbers by value whatever their
// kind, NaN equal to itself, the zeros apart, texts by their bytes.
TEST(Test262, SameValueComparesAsJavaScriptDoes) {
  composeLibrary();
  struct Case {
    Any* a;
    Any* b;
    bool same;
  };
  const double nan = std::nan("");
  Case cases[] = {
      {new Any(1), new Any(1.0), true},
      {new Any(2LL), new Any(2.0F), true},
      {new Any(nan), new Any(nan), true},
      {new Any(0.0), new Any(-0.0), false},
      {new Any(0), new Any(-0.0), false},
      {new Any(9007199254740993LL), new Any(9007199254740992LL), false},
      {new Any(1), new Any(2), false},
      {new Any("ab"), new Any("ab"), true},
      {new Any("1"), new Any(1), false},
      {new Any(true), new Any(true), true},
      {new Any(true), new Any(1), false},
      {new Any(), new Any(), true},
      {new Any(), Any::createUndefined(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sameValue(*c.a, *c.b), c.same) << "case " << (&c - cases);
    EXPECT_EQ(sameValue(*c.b, *c.a), c.same) << "case " << (&c - cases) << ", swapped";
    releaseRef(c.a);
    releaseRef(c.b);
  }
}

TEST(Test262, EveryFilePassesUnlessListedAsDeviation) {
  composeLibrary();
  std::vector<std::string> files = suiteFiles();
  ASSERT_FALSE(files.empty()) << "no files under " << kSuite << " (scripts/import-test262)";
  std::map<std::string, std::string> deviations = readDeviations();

  int passed = 0;
  std::ostringstream draft;
  for (const std::string& file : files) {
    std::optional<std::string> failure = runFile(file, readFile(kSuite / file));
    auto listed = deviations.find(file);
    if (!failure) {
      ++passed;
      EXPECT_EQ(listed, deviations.end())
          << file << " passes but is listed as a deviation (" << listed->second << ")";
    } else {
      draft << file << " | " << *failure << "\n";
      EXPECT_NE(listed, deviations.end()) << file << " fails and is not listed: " << *failure;
    }
  }
  for (const auto& [file, reason] : deviations) {
    EXPECT_TRUE(std::find(files.begin(), files.end(), file) != files.end())
        << "the deviation list names " << file << ", which is not in the suite";
  }
  if (const char* path = std::getenv("TESSARY_TEST262_DRAFT")) {
    std::ofstream(path) << draft.str();
  }
  std::printf("test262: %d of %zu files pass (%.1f%%); %zu listed as deviations\n", passed,
              files.size(), 100.0 * passed / files.size(), deviations.size());
}

}  // namespace
}  // namespace tessary
