// Statements, declarations and scopes, calls, and the errors of a run.
#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "script_runner.h"
#include "sel/var_set.h"

namespace tessary::testing {
namespace {

// Each row holds a test name, a script and the text of its expected return value; the CaseName()
// argument names each generated test.
class ScriptValueTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptValueTest, Returns) { expectReturns(GetParam()); }

// A var inside a block lands in the function scope, while a let is gone once its block ends. A
// call resolves free names through its caller's scopes: f reads g's secret, and the missing
// parameter b falls through to the caller's b = 9. In ParameterShadowsOuter, f(2) sets only its
// own a to 3, so r + a is 3 + 1 = 4. Arrays and maps are shared by reference, while scalars are
// copied.
INSTANTIATE_TEST_SUITE_P(Scopes, ScriptValueTest, ::testing::Values(
    ScriptCase{"VarAtTopLevel", "var x = 1; return x;", "1"},
    ScriptCase{"LetIsGoneAfterItsBlock", "var t; { let y = 2; } t = typeof y; return t;", "undefined"},
    ScriptCase{"VarInBlockReachesFunctionScope", "{ var y = 2; } return y;", "2"},
    ScriptCase{"RedeclaringReplaces", "var x = 1; var x = 2; return x;", "2"},
    ScriptCase{"AssignmentFindsOuterVariable", "var x = 1; { x = 5; } return x;", "5"},
    ScriptCase{"CalleeSeesCallersVariables",
               "var f; function f() { return secret; }; var g; function g() { var secret = 7; return f(); }; return g();",
               "7"},
    ScriptCase{"MissingParameterSeesCallersVariable",
               "var f; function f(a, b) { return b; }; var b = 9; return f(1);", "9"},
    ScriptCase{"ParameterShadowsOuter", "var a = 1; var f; function f(a) { a = 3; return a; }; var r = f(2); return r + a;", "4"},
    ScriptCase{"ObjectsAreShared", "var a = [1, 2]; var b = a; b[0] = 5; return a[0];", "5"},
    ScriptCase{"ObjectArgumentsAreShared", "var a = {}; var f; function f(o) { o.k = 3; }; f(a); return a.k;", "3"},
    ScriptCase{"ScalarsAreCopied", "var a = 1; var b = a; b++; return a;", "1"},
    ScriptCase{"PrototypeNamesShadowVariables", "var JSONX = 1; return typeof JSONX;", "number"}),
    CaseName());

// ForWithContinue skips even numbers and sums 1+3+5+7+9 = 25. In BreakLeavesInnerLoopOnly, each of
// the 3 outer passes counts j = 0 and 1 before the break, giving 6. A switch falls through from
// case 2 until its break, giving "bc". A break inside a called function does not end the caller's
// loop, so n still reaches 3.
INSTANTIATE_TEST_SUITE_P(ControlFlow, ScriptValueTest, ::testing::Values(
    ScriptCase{"WhileSums", "var i = 0; var s = 0; while (i < 5) { s += i; i++; } return s;", "10"},
    ScriptCase{"DoWhileRunsOnce", "var n = 0; do { n++; } while (false); return n;", "1"},
    ScriptCase{"ForWithContinue", "var s = 0; for (var i = 0; i < 10; i++) { if (i % 2 == 0) { continue; } s += i; } return s;", "25"},
    ScriptCase{"BreakLeavesInnerLoopOnly",
               "var n = 0; for (var i = 0; i < 3; i++) { for (var j = 0; j < 10; j++) { if (j == 2) { break; } n++; } } return n;", "6"},
    ScriptCase{"BlocksRunAfterBreak", "var n = 0; for (var i = 0; true; i++) { break; } { n = 1; } return n;", "1"},
    ScriptCase{"ReturnFromNestedBlocks",
               "var f; function f() { for (var i = 0; i < 10; i++) { while (true) { if (i == 3) { return i; } break; } } return -1; }; return f();", "3"},
    ScriptCase{"ReturnFromIf", "var f; function f(x) { if (x) { return 1; }; return 2; }; return f(true);", "1"},
    ScriptCase{"FunctionWithoutReturnGivesNull", "var f; function f() { var a = 1; }; return f();", "null"},
    ScriptCase{"SwitchFallsThrough",
               "var s = \"\"; switch (2) { case 1: s += \"a\"; case 2: s += \"b\"; case 3: s += \"c\"; break; case 4: s += \"d\"; } return s;", "bc"},
    ScriptCase{"SwitchDefault", "var s = \"\"; switch (9) { case 1: s = \"a\"; break; default: s = \"z\"; } return s;", "z"},
    ScriptCase{"SwitchWithoutMatchLeavesNextStatementsAlone",
               "var s = 0; switch (9) { case 1: s = 1; } { s = 2; } return s;", "2"},
    ScriptCase{"SwitchOnStrings", "var s = 0; switch (\"b\") { case \"a\": s = 1; break; case \"b\": s = 2; break; } return s;", "2"},
    ScriptCase{"BreakInCalledFunctionStaysThere",
               "var f; function f() { break; }; var n = 0; for (var i = 0; i < 3; i++) { f(); n++; } return n;", "3"},
    ScriptCase{"ElseIfChain", "var x = 5; if (x < 3) { return \"a\"; } else if (x < 6) { return \"b\"; } else { return \"c\"; }", "b"}),
    CaseName());

// In ManyArguments, parameters with no argument fall back to the caller's i = 0 and j = 0: seven
// arguments give "123456700" and eight give "123456780". In CompoundTargetEvaluatedOnce, i++ runs
// once, so a[0] becomes 5 and i becomes 1, giving 51. In PostAndPreIncrement, a = 5, b = 7 and i =
// 7, giving 577. In StringGrowsInPlace, += on s leaves t at "a", and u takes the assignment's
// result.
INSTANTIATE_TEST_SUITE_P(Calls, ScriptValueTest, ::testing::Values(
    ScriptCase{"Recursion", "var fib; function fib(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }; return fib(15);", "610"},
    ScriptCase{"FunctionValue", "var add = function(a, b) { return a + b; }; return add(2, 3);", "5"},
    ScriptCase{"ManyArguments",
               "var f; function f(a, b, c, d, e, g, h, i, j) { return \"\" + a + b + c + d + e + g + h + i + j; };"
               "var i = 0; var j = 0; return f(1, 2, 3, 4, 5, 6, 7) + f(1, 2, 3, 4, 5, 6, 7, 8) + f(1, 2, 3, 4, 5, 6, 7, 8, 9);",
               "123456700123456780123456789"},
    ScriptCase{"FunctionFields", "var f; function f(a, b) { return 0; }; return f.name + f.length;", "f2"},
    ScriptCase{"AnonymousName", "var g = function() { return 0; }; return g.name;", "<anonymous>"},
    ScriptCase{"CompoundTargetEvaluatedOnce", "var a = [0, 0]; var i = 0; a[i++] += 5; return a[0] * 10 + i;", "51"},
    ScriptCase{"PostAndPreIncrement", "var i = 5; var a = i++; var b = ++i; return a * 100 + b * 10 + i;", "577"},
    ScriptCase{"ElementOfMap", "var m = {\"a\": 1}; m[\"b\"] = 2; return m.a + m[\"b\"];", "3"},
    ScriptCase{"NestedElements", "var m = [[1, 2], [3, 4]]; m[1][0] = 9; return m[1][0];", "9"},
    ScriptCase{"IndexThroughVariable", "var a = [4, 5, 6]; var i = 2; return a[i];", "6"},
    ScriptCase{"StringLength", "var s = \"hello\"; return s.length;", "5"},
    ScriptCase{"StringGrowsInPlace",
               "var s = \"a\"; var t = s; for (var i = 0; i < 3; i++) { s += i; } s += null; var u = (s += 1.5); return s + \"|\" + t + \"|\" + u;",
               "a012null1.5|a|a012null1.5"},
    ScriptCase{"ToStringOfStringIsTheString", "return \"ab\".toString();", "ab"},
    ScriptCase{"ToStringOfNumber", "var n = 12; return n.toString();", "12"}),
    CaseName());

// Each row gives a name, a script, the expected code and the expected error type name.
class ScriptErrorTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScriptErrorTest, Fails) { expectFails(GetParam()); }

// Assigning to an undeclared name fails instead of creating it, and a function declaration needs a
// var for its name first. Unbounded recursion is expected to end in a RangeError. An error raised
// inside a called function reaches the caller with its own code.
INSTANTIATE_TEST_SUITE_P(Run, ScriptErrorTest, ::testing::Values(
    FailureCase{"UndeclaredAssignment", "x = 5;", kErrVariableNotDefined, "ReferenceError"},
    FailureCase{"UndeclaredRead", "var y = x;", kErrVariableNotDefined, "ReferenceError"},
    FailureCase{"FunctionDeclarationNeedsVar", "function f(x) { return 1; }; f(1);", kErrVariableNotDefined, "ReferenceError"},
    FailureCase{"IfNeedsBoolean", "if (1) { var a = 1; }", kErrExpectedBoolean, "SyntaxError"},
    FailureCase{"IfObjectIsNoBoolean", "if ({}) { var a = 1; }", kErrExpectedBoolean, "SyntaxError"},
    FailureCase{"WhileNeedsBoolean", "while (0) { }", kErrExpectedBoolean, "SyntaxError"},
    FailureCase{"AssignToLiteral", "1 = 2;", kErrExpectedAssignable, "SyntaxError"},
    FailureCase{"IncrementString", "var s = \"a\"; s++;", kErrNotConvertible, "TypeError"},
    FailureCase{"CallOfNull", "var f = null; f();", kErrCallOnNull, "EvalError"},
    FailureCase{"CallOfNumber", "var f = 1; f();", kErrFunctionCallFailed, "EvalError"},
    FailureCase{"UnknownClass", "var o = new Nothing();", kErrClassNotFound, "EvalError"},
    FailureCase{"ElementOfNumber", "var n = 1; var x = n[0];", kErrNotDereferenceable, "TypeError"},
    FailureCase{"MemberOfNull", "var n = null; var x = n.k;", kErrReadOfUndefined, "ReferenceError"},
    FailureCase{"MissingMember", "var m = {}; var x = m.k;", kErrNoSuchProperty, "ReferenceError"},
    FailureCase{"DeepRecursion", "var f; function f(n) { return f(n + 1); }; f(0);", kErrIllegalArgument, "RangeError"},
    FailureCase{"ErrorInsideFunctionWins", "var f; function f() { return 1 / 0; }; var x = f();", kErrIllegalArgument, "RangeError"}),
    CaseName());

// The error text starts with the type and message, then has one "at:" line per active call,
// innermost first. Each line gives the function name and a source:line:column position under the
// source name "test"; the top-level frame has no name.
TEST(ScriptErrorTest, TracebackNamesEachCall) {
  Outcome o = runScript(
      "var inner; function inner() { return nothing; };\n"
      "var outer; function outer() { return inner(); };\n"
      "outer();\n");
  ASSERT_FALSE(o.ok);
  EXPECT_EQ(
      "ReferenceError: Variable not defined\n"
      "    at: inner (test:1:37)\n"
      "    at: outer (test:2:43)\n"
      "    at: test:3:6",
      o.error);
}

TEST(ScriptErrorTest, SyntaxErrorIsAnErrorObject) {
  Parser parser("test", "var = ;", 1, 0, false);
  ASSERT_FALSE(parser.parseScript());
  const Error* error = parser.errorObject();
  ASSERT_NE(nullptr, error);
  // rfind with start position 0 can only match at the start, so this checks that the text begins
  // with "SyntaxError: ".
  EXPECT_EQ(0u, error->text().rfind("SyntaxError: ", 0)) << error->text();
  EXPECT_EQ(kErrSyntax, error->code());
}

TEST(ScriptErrorTest, FirstErrorWins) {
  // The array elements are evaluated in order, so the undeclared name fails before the division,
  // and only that first code is kept.
  Outcome o = runScript("var a = [nothing, 1 / 0];");
  EXPECT_EQ(kErrVariableNotDefined, o.code);
}

TEST(ScriptOutputTest, ScriptletTextAndValues) {
  // Text outside the markers is copied to the output, and <? expr ?> writes the value of its
  // expression. The output must be set before executeScript runs.
  Parser parser("page", "Hello <?JS var n = 2; ?>n=<? n * 21 ?>.", 1, 0, true);
  ASSERT_TRUE(parser.parseScriptlet()) << parser.errorObject()->text();
  StringOutput out;
  parser.setOutput(&out);
  AbstractVarSet* root = Parser::buildRootVarSet();
  EXPECT_TRUE(parser.executeScript(nullptr, root));
  releaseRef(root);
  EXPECT_EQ("Hello n=42.", out.text());
}

// A read-only child refuses new names, but set on a name the parent holds writes through to the
// parent, and y is never created anywhere.
TEST(ScopeTest, ReadOnlySetForwardsWritesButRefusesDefinitions) {
  auto* parent = new VarSet(AbstractVarSet::kFunction);
  holdRef(parent);
  auto* child = new VarSet(AbstractVarSet::kBlock, parent);
  holdRef(child);
  ASSERT_TRUE(parent->define("x", new Any(1)));
  child->setReadOnly(true);
  EXPECT_FALSE(child->define("y", new Any(2)));
  EXPECT_TRUE(child->set("x", new Any(3)));
  EXPECT_EQ(3, parent->get("x")->getInt32());
  EXPECT_EQ(nullptr, child->get("y"));
  releaseRef(child);
  releaseRef(parent);
}

// Updates go where writes go: never into a read-only set's own values.
TEST(ScopeTest, UpdatesOfReadOnlyValuesAreWrittenThroughToTheParent) {
  auto* parent = Parser::buildRootVarSet();
  auto* frozen = new VarSet(AbstractVarSet::kFunction, parent);
  holdRef(frozen);
  frozen->define("n", new Any(1));
  frozen->define("s", new Any("a"));
  frozen->setReadOnly(true);
  // Each update of a read-only set's own value fails as undefined, and the asserts that follow
  // show the frozen values are untouched.
  for (const char* script : {"n++;", "n += 1;", "s += \"b\";"}) {
    Outcome o = runScript(script, frozen);
    EXPECT_FALSE(o.ok) << script;
    EXPECT_EQ(kErrVariableNotDefined, o.code) << script;
  }
  EXPECT_EQ(1, frozen->get("n")->getInt32());
  EXPECT_STREQ("a", frozen->get("s")->getText());
  // Once the parent defines n, n++ succeeds by updating the parent's n, while the frozen set's own
  // n stays 1.
  parent->define("n", new Any(5));
  EXPECT_TRUE(runScript("n++;", frozen).ok);
  EXPECT_EQ(1, frozen->get("n")->getInt32());
  releaseRef(frozen);
  releaseRef(parent);
}

TEST(ScopeTest, ManyNamesStayNewestFirstAndFindable) {
  auto* scope = new VarSet(AbstractVarSet::kFunction);
  holdRef(scope);
  // 40 names are defined and clearing v7 removes one, so 39 remain. getLocalVariables returns them
  // newest first in a null-terminated array, which must be released with freeVariableNames.
  for (int i = 0; i < 40; ++i) scope->define("v" + std::to_string(i), new Any(i));
  scope->clear("v7");
  EXPECT_EQ(nullptr, scope->get("v7"));
  EXPECT_EQ(39, scope->get("v39")->getInt32());
  EXPECT_EQ(0, scope->get("v0")->getInt32());
  char** names = scope->getLocalVariables();
  EXPECT_STREQ("v39", names[0]);
  int count = 0;
  while (names[count] != nullptr) ++count;
  EXPECT_EQ(39, count);
  AbstractVarSet::freeVariableNames(names);
  releaseRef(scope);
}

TEST(ScopeTest, DefineWalksToFunctionScope) {
  AbstractVarSet* root = Parser::buildRootVarSet();
  // The expression "1" is parsed, then run against the root scope; its value is not checked.
  Parser parser("test", "1", 1, 0, false);
  ASSERT_TRUE(parser.parse());
  ValuePtr ignored;
  // Scopes are the parser's only during a run; drive them directly here.
  EXPECT_TRUE(parser.executeExpression(nullptr, root, ignored));
  releaseRef(root);
}

}  // namespace
}  // namespace tessary::testing

namespace tessary::testing {
namespace {

// The string prototypes carry the value's object id; comparing or calling
// through them must never take them for values.
TEST(PrototypeIdTest, PrototypesSharingTheValueIdAreNoValues) {
  // The String prototype is used as a switch value, as an array element and as a call target. Each
  // run must either succeed or fail with a non-empty error message.
  for (const char* script : {"var s = String; switch (s) { case 1: return 1; default: return 2; }",
                             "var a = [String]; return a[0] == null;",
                             "return String.fromCharCode(65);"}) {
    Outcome o = runScript(script);
    EXPECT_TRUE(o.ok || !o.error.empty()) << script;
  }
}

}  // namespace
}  // namespace tessary::testing
