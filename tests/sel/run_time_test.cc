// The run time around the evaluator: sourcing script files, tolerated
// missing names, and runs on several threads at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "core/error_codes.h"
#include "script_runner.h"
#include "sel/var_set.h"
#include "support/scratch_dir.h"

namespace tessary::testing {
namespace {

// Each test gets a fresh root scope with "order" set to the empty string; scripts append a letter
// to it, so the order in which files ran can be read back. The destructor releases the root's
// reference.
class SourceTest : public ::testing::Test {
 protected:
  SourceTest() : _root(Parser::buildRootVarSet()) {
    _root->define("order", new Any(""));
  }
  ~SourceTest() override { releaseRef(_root); }

  int source(const std::filesystem::path& path) { return Parser::source(nullptr, _root, path); }
  std::string order() const { return _root->get("order")->getText(); }

  ScratchDir _dir{"sel-source"};
  AbstractVarSet* _root;
};

TEST_F(SourceTest, RunsEveryScriptOfADirectoryInNameOrder) {
  _dir.write("b.js", "order = order + \"b\";");
  _dir.write("a.js", "order = order + \"a\";");
  _dir.write("notes.txt", "order = order + \"never\";");
  _dir.write("sub/c.js", "order = order + \"c\";");
  ASSERT_EQ(0, source(_dir.path()));
  EXPECT_EQ("abc", order());
}

// Definitions from the sourced file stay in the root, so a later script run on the same root can
// call twice(42) and get 84.
TEST_F(SourceTest, DefinitionsLandInTheGivenScope) {
  _dir.write("lib.js", "var twice; twice = function(x) { return x * 2; };");
  ASSERT_EQ(0, source(_dir / "lib.js"));
  EXPECT_EQ("84", runScript("return twice(42);", _root).value);
}

// The link points back at the directory itself, yet a.js runs only once, so "a" is appended a
// single time.
TEST_F(SourceTest, ALinkBackUpTheTreeIsEnteredOnce) {
  _dir.write("a.js", "order = order + \"a\";");
  std::filesystem::create_directory_symlink(_dir.path(), _dir / "loop");
  ASSERT_EQ(0, source(_dir.path()));
  EXPECT_EQ("a", order());
}

// Both a parse error and a failed run ("nothing = 1;" assigns an undeclared name) return
// kErrSyntax. A missing file only has to give a nonzero result.
TEST_F(SourceTest, FailuresGiveTheirErrorNumbers) {
  _dir.write("bad.js", "var = ;");
  _dir.write("fails.js", "nothing = 1;");
  EXPECT_EQ(kErrSyntax, source(_dir / "bad.js"));
  EXPECT_EQ(kErrSyntax, source(_dir / "fails.js"));
  EXPECT_NE(0, source(_dir / "missing.js"));
}

struct MissingCase {
  const char* script;
  const char* value;
};

class MissingNameTest : public ::testing::TestWithParam<MissingCase> {};

// typeof yields "undefined" for an unknown name and for a missing member, even a member read from
// null; an existing member gives its real type.
TEST_P(MissingNameTest, TypeofToleratesWhatIsNotThere) {
  Outcome o = runScript(GetParam().script);
  ASSERT_TRUE(o.ok) << GetParam().script << "\n" << o.error;
  EXPECT_EQ(GetParam().value, o.value);
}

INSTANTIATE_TEST_SUITE_P(Names, MissingNameTest, ::testing::Values(
    MissingCase{"return typeof nowhere;", "undefined"},
    MissingCase{"var m = {}; return typeof m.missing;", "undefined"},
    MissingCase{"var n = null; return typeof n.missing;", "undefined"},
    MissingCase{"var m = {\"k\": 1}; return typeof m.k;", "number"}));

// Only missing names are tolerated: dividing by zero inside typeof still fails with a RangeError.
TEST(MissingNameTest, OtherErrorsInsideTypeofStillFail) {
  Outcome o = runScript("return typeof (1 / 0);");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ("RangeError", o.errorType());
}

// The registry fills on first use from whichever threads get there first.
TEST(ThreadsTest, ScriptsRunOnSeveralThreadsAtOnce) {
  // Each thread sums i % (t + 2) with its own modulus, so mixed-up results between threads would
  // show. For t = 0 the sum is 100. The value is typeof Math joined to the sum, so only the digits
  // are searched for.
  std::vector<std::thread> threads;
  std::vector<std::string> results(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &results] {
      std::string script = "var s = 0; for (var i = 0; i < 200; i++) { s += i % " +
                           std::to_string(t + 2) + "; } var t = typeof Math; return t + s;";
      results[t] = runScript(script).value;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    int sum = 0;
    for (int i = 0; i < 200; ++i) sum += i % (t + 2);
    EXPECT_NE(std::string::npos, results[t].find(std::to_string(sum))) << results[t];
  }
}

}  // namespace
}  // namespace tessary::testing

namespace tessary::testing {
namespace {

// A budget bounds what a script may spend, eval'd text included.
TEST(StepBudgetTest, EndsLoopsAndEvalWithARangeError) {
  // The library is composed before the parser is built by hand. The four scripts cover an endless
  // loop, endless recursion, an endless loop inside eval, and repeated evals of one; each must
  // stop with a RangeError once 1000 steps are spent.
  composeLibrary();
  for (const char* script : {"while (true) { }", "var f; function f() { return f(); }; f();",
                             "eval('while (true) { }');", "for (var i = 0; i < 10; i++) { eval('while (true) { }'); }"}) {
    Parser parser("test", script, 1, 0, false);
    ASSERT_TRUE(parser.parseScript()) << script;
    // The limit is set after parsing and before running, so only execution is counted.
    parser.setStepLimit(1000);
    AbstractVarSet* root = Parser::buildRootVarSet();
    EXPECT_FALSE(parser.executeScript(nullptr, root)) << script;
    ASSERT_NE(nullptr, parser.errorObject());
    EXPECT_EQ(Error::kRangeError, parser.errorObject()->getType()) << parser.errorObject()->text();
    // Each script gets its own root, released after the checks.
    releaseRef(root);
  }
}

// Text printed inside eval goes to the caller's output, in order, so "in" comes before "out".
TEST(StepBudgetTest, EvalWritesToTheCallersOutput) {
  Outcome o = runScript("eval('console.print(\"in\");'); console.print(\"out\");");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ("inout", o.output);
}

}  // namespace
}  // namespace tessary::testing
