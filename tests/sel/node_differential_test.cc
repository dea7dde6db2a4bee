// Differential test against node: random expressions from the part of the
// language whose meaning equals JavaScript's (double arithmetic and
// comparisons, string concatenation and comparison, boolean logic and ?:)
// are evaluated here and, in one batch, by node; every difference fails.
//
// Numbers are compared by value, exactly (NaN equal to NaN, 0 and -0 apart),
// since the two text forms of a double differ on purpose. Number literals are
// whole or halves (12.0, 3.5), which read exactly however a lexer sums the
// digits; fractions come from the arithmetic. Skipped when node is absent.
//
// TESSARY_DIFF_COUNT overrides the number of expressions (default 3000),
// TESSARY_DIFF_SEED the seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/library_entry.h"
#include "principal/principal.h"
#include "sel/parser.h"
#include "sel/script_error.h"
#include "sel/value_ptr.h"
#include "sel/var_set.h"

namespace tessary {
namespace {

enum class Kind { kNumber, kString, kBoolean };

// Random expressions of a kind, fully parenthesised so that precedence never
// matters, from a fixed seed.
class Generator {
 public:
  explicit Generator(uint32_t seed) : _rng(seed) {}

  std::string any(int depth) {
    switch (pick(3)) {
      case 0:
        return number(depth);
      case 1:
        return string(depth);
      default:
        return boolean(depth);
    }
  }

  std::string number(int depth) {
    if (depth == 0 || pick(4) == 0) {
      return std::to_string(pick(100)) + (pick(2) == 0 ? ".0" : ".5");
    }
    static const char* const kOps[] = {"+", "-", "*", "/", "%"};
    switch (pick(6)) {
      case 0:
        return "(-" + number(depth - 1) + ")";
      case 1:
        return "(" + boolean(depth - 1) + " ? " + number(depth - 1) + " : " + number(depth - 1) + ")";
      default:
        return "(" + number(depth - 1) + " " + kOps[pick(5)] + " " + number(depth - 1) + ")";
    }
  }

  std::string string(int depth) {
    static const char* const kWords[] = {"''", "'a'", "'b'", "'ab'", "'B'", "'x y'", "'10'", "'9'"};
    if (depth == 0 || pick(3) == 0) return kWords[pick(8)];
    if (pick(4) == 0) {
      return "(" + boolean(depth - 1) + " ? " + string(depth - 1) + " : " + string(depth - 1) + ")";
    }
    return "(" + string(depth - 1) + " + " + string(depth - 1) + ")";
  }

  std::string boolean(int depth) {
    if (depth == 0 || pick(5) == 0) return pick(2) == 0 ? "true" : "false";
    static const char* const kCompare[] = {"<", "<=", ">", ">=", "==", "!=", "===", "!=="};
    static const char* const kLogic[] = {"&&", "||", "===", "!=="};
    switch (pick(6)) {
      case 0:
        return "(" + number(depth - 1) + " " + kCompare[pick(8)] + " " + number(depth - 1) + ")";
      case 1:
        return "(" + string(depth - 1) + " " + kCompare[pick(8)] + " " + string(depth - 1) + ")";
      case 2:
        return "(!" + boolean(depth - 1) + ")";
      case 3:
        return "(" + boolean(depth - 1) + " ? " + boolean(depth - 1) + " : " + boolean(depth - 1) + ")";
      default:
        return "(" + boolean(depth - 1) + " " + kLogic[pick(4)] + " " + boolean(depth - 1) + ")";
    }
  }

 private:
  // Independent of the standard library's distributions, so a seed gives
  // the same expressions everywhere.
  unsigned pick(unsigned n) { return static_cast<unsigned>(_rng() % n); }
  std::mt19937 _rng;
};

// node's answer for one expression: "n <number>", "s <text>" or "b <bool>".
struct Answer {
  char kind = '?';
  std::string text;
};

// Evaluates every expression in one node process.
bool askNode(const std::vector<std::string>& expressions, std::vector<Answer>& answers) {
  char path[] = "/tmp/sel-diff-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return false;
  close(fd);
  {
    std::ofstream out(path);
    for (const std::string& e : expressions) out << e << "\n";
  }
  const std::string script =
      "const lines = require('fs').readFileSync(process.argv[1], 'utf8').split('\\n');"
      "lines.pop();"
      "const out = lines.map(function (line) {"
      "  const v = (0, eval)(line);"
      "  if (typeof v === 'number') return 'n ' + (Object.is(v, -0) ? '-0' : String(v));"
      "  if (typeof v === 'string') return 's ' + v;"
      "  if (typeof v === 'boolean') return 'b ' + v;"
      "  return '? ' + typeof v;"
      "});"
      "process.stdout.write(out.join('\\n') + '\\n');";
  std::string command = "node -e \"" + script + "\" " + path;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string output;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  std::filesystem::remove(path);
  if (status != 0) return false;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    answers.push_back({line.empty() ? '?' : line[0], line.size() > 2 ? line.substr(2) : ""});
  }
  return answers.size() == expressions.size();
}

bool nodeAvailable() { return std::system("node --version >/dev/null 2>&1") == 0; }

// Our value against node's answer; empty when they agree, else how they differ.
std::string compare(Parser& parser, const Any& ours, const Answer& theirs) {
  auto describe = [&]() {
    char* text = const_cast<Any&>(ours).toString(&parser);
    std::string result = std::string(ours.getTypeOf(&parser)) + " " + (text ? text : "(no text)");
    std::free(text);
    return result;
  };
  switch (theirs.kind) {
    case 'n': {
      if (ours.getType() != kAnyDouble) return "ours " + describe() + ", node a number";
      double expected = std::strtod(theirs.text.c_str(), nullptr);
      double got = ours.getDouble();
      bool same = (std::isnan(expected) && std::isnan(got)) ||
                  (got == expected && std::signbit(got) == std::signbit(expected));
      if (same) return "";
      char text[64];
      std::snprintf(text, sizeof text, "%.17g", got);
      return std::string("ours ") + text + ", node " + theirs.text;
    }
    case 's':
      if (ours.getText() != nullptr && theirs.text == ours.getText()) return "";
      return "ours " + describe() + ", node '" + theirs.text + "'";
    case 'b':
      if (ours.getType() == kAnyBool && ours.getBool() == (theirs.text == "true")) return "";
      return "ours " + describe() + ", node " + theirs.text;
    default:
      return "node gave " + theirs.text;
  }
}

int fromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : fallback;
}

// The comparison itself: a harness that let differences through would pass
// every run.
TEST(NodeDifferential, ComparisonTellsKindsZerosAndNaNApart) {
  composeLibrary();
  Parser parser("compare", "1", 1, 1, false);
  struct Case {
    Any* ours;
    Answer theirs;
    bool same;
  };
  const double nan = std::nan("");
  Case cases[] = {
      {new Any(2.5), {'n', "2.5"}, true},
      {new Any(0.1 + 0.2), {'n', "0.30000000000000004"}, true},
      {new Any(0.3), {'n', "0.30000000000000004"}, false},
      {new Any(nan), {'n', "NaN"}, true},
      {new Any(-0.0), {'n', "-0"}, true},
      {new Any(0.0), {'n', "-0"}, false},
      {new Any(1.0 / 0.0), {'n', "Infinity"}, true},
      {new Any(3), {'n', "3"}, false},  // an int where JavaScript has a double
      {new Any("x y"), {'s', "x y"}, true},
      {new Any("x"), {'s', "x "}, false},
      {new Any(2.0), {'s', "2"}, false},
      {new Any(true), {'b', "true"}, true},
      {new Any(true), {'b', "false"}, false},
      {new Any(1), {'b', "true"}, false},
  };
  for (const Case& c : cases) {
    std::string difference = compare(parser, *c.ours, c.theirs);
    EXPECT_EQ(difference.empty(), c.same)
        << "node " << c.theirs.kind << " '" << c.theirs.text << "': " << difference;
    releaseRef(c.ours);
  }
}

TEST(NodeDifferential, RandomExpressionsOfTheCommonSubsetAgree) {
  if (!nodeAvailable()) GTEST_SKIP() << "node is not installed";
  composeLibrary();
  const int count = fromEnvironment("TESSARY_DIFF_COUNT", 3000);
  const auto seed = static_cast<uint32_t>(fromEnvironment("TESSARY_DIFF_SEED", 20261214));

  Generator generator(seed);
  std::vector<std::string> expressions;
  for (int i = 0; i < count; ++i) expressions.push_back(generator.any(1 + i % 5));
  std::vector<Answer> answers;
  ASSERT_TRUE(askNode(expressions, answers)) << "node did not answer every expression";

  Principal principal;
  AbstractVarSet* root = Parser::buildRootVarSet();
  int differences = 0;
  for (size_t i = 0; i < expressions.size(); ++i) {
    Parser parser("diff", expressions[i], 1, 1, false);
    ValuePtr value;
    std::string difference;
    if (!parser.parse()) {
      difference = "does not parse: " + parser.errorObject()->text();
    } else if (!parser.executeExpression(&principal, root, value) || !value) {
      difference = parser.errorObject() ? parser.errorObject()->text() : "failed without an error";
    } else {
      difference = compare(parser, *value, answers[i]);
    }
    if (!difference.empty() && ++differences <= 20) {
      ADD_FAILURE() << expressions[i] << "\n  " << difference;
    }
  }
  releaseRef(root);
  EXPECT_EQ(differences, 0) << differences << " of " << count << " expressions differ (seed "
                            << seed << ")";
}

}  // namespace
}  // namespace tessary
