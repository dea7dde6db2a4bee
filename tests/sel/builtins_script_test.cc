// The built-ins as scripts see them: member calls through the evaluator,
// root variables, JSON round trips, console output, X.findIn with script and
// bound member functions, and eval defining in the caller's scope.
#include <gtest/gtest.h>

#include "builtins_test_util.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "script_runner.h"
#include "sel/audit_log_entry_prototype.h"
#include "sel/prototype_registry.h"
#include "support/scratch_dir.h"

namespace tessary::testing {
namespace {

// The fixture is parameterised over ScriptCase. Each case pairs a script with the result text and
// type name that expectReturns compares against.
class BuiltinValueTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(BuiltinValueTest, Returns) { expectReturns(GetParam()); }

// Indexes and lengths disagree on purpose here. charAt(1) on 'héllo' returns the whole two-byte é
// because charAt counts characters. 'hé'.length is 3 because length counts bytes. Math members
// answer doubles even for integer input, so abs(-2) gives 2.0. max(1, 5, 'x', 9) gives 5.0: the
// scan ends at 'x', so 9 is never reached. round(-2.5) gives -3.0, half away from zero. /b/ does
// not accept 'abc' because test must match the whole text.
INSTANTIATE_TEST_SUITE_P(Members, BuiltinValueTest, ::testing::Values(
    ScriptCase{"CharAtOfVariable", "var s = 'h\xC3\xA9llo'; return s.charAt(1);", "\xC3\xA9", "string"},
    ScriptCase{"MethodOnLiteral", "return 'abc'.indexOf('');", "0", "int"},
    ScriptCase{"MethodOnChar", "var c = 'abc'.charAt(1); return c.toUpperCase();", "B", "string"},
    ScriptCase{"ReplaceEveryOccurrence", "return 'aXbXc'.replace('X', '-');", "a-b-c", "string"},
    ScriptCase{"SplitKeepsInnerEmptyPiece", "var p = 'a,b,,c'.split(','); return p.length + ':' + p[2];", "4:", "string"},
    ScriptCase{"SplitWithRegexLiteral", "return 'a1b22c'.split(/[0-9]+/g).join('|');", "a|b|c", "string"},
    ScriptCase{"StringLength", "var s = 'h\xC3\xA9'; return s.length;", "3", "int"},
    ScriptCase{"FromCharCode", "return String.fromCharCode(72, 105);", "Hi", "string"},
    ScriptCase{"ArraySlice", "var a = [1, 2, 3]; return a.slice(-2);", "[ 2, 3 ]", "object"},
    ScriptCase{"ArrayConcatOnVariable", "var a = [1]; return a.concat([2], [3]);", "[ 1, 2, 3 ]", "object"},
    ScriptCase{"ArrayConcatSharesObjects", "var o = {}; var b = [o].concat([]); b[0].k = 1; return o.k;", "1", "int"},
    ScriptCase{"ConcatTakenAsValue", "var c = [].concat; return typeof c;", "function", "string"},
    ScriptCase{"JoinWithNull", "return [1, null].join();", "1,null", "string"},
    ScriptCase{"ArrayOf", "return Array.of(3).length;", "3", "int"},
    ScriptCase{"IsArray", "return Array.isArray([]);", "true", "boolean"},
    ScriptCase{"MathAbs", "return Math.abs(-2);", "2.0", "double"},
    ScriptCase{"MathMaxStopsAtNonNumber", "return Math.max(1, 5, 'x', 9);", "5.0", "double"},
    ScriptCase{"MathRoundHalfAway", "return Math.round(-2.5);", "-3.0", "double"},
    ScriptCase{"MathConstant", "return Math.PI > 3.14 && Math.PI < 3.15;", "true", "boolean"},
    ScriptCase{"MathInstance", "var m = new Math(); return m.sqrt(16);", "4.0", "double"},
    ScriptCase{"PatternTest", "var p = new VeskPattern('a+'); return p.test('aaa');", "true", "boolean"},
    ScriptCase{"PatternTestWholeText", "var p = /b/; return p.test('abc');", "false", "boolean"},
    ScriptCase{"VersionNumber", "return X.versionNumber('ver5.10');", "510", "int"},
    ScriptCase{"RangeEmpty", "return X.range(3, 1).length;", "0", "int"},
    ScriptCase{"FilterList", "return X.filterList(['web1', 'db', 'web2'], /web[0-9]/).join();", "web1,web2", "string"}),
    CaseName());

// isset on a name that was never declared answers false instead of failing with an
// undefined-variable error. isDefined(a, 1) is false for a variable declared without a value.
INSTANTIATE_TEST_SUITE_P(RootVariables, BuiltinValueTest, ::testing::Values(
    ScriptCase{"Infinity", "return Infinity > 1.0e300;", "true", "boolean"},
    ScriptCase{"NaNIsUnequalToItself", "return NaN == NaN;", "false", "boolean"},
    ScriptCase{"Undefined", "return typeof undefined;", "undefined", "string"},
    ScriptCase{"IssetOfUndeclared", "return isset(nope);", "false", "boolean"},
    ScriptCase{"IssetOfDeclared", "var a = 1; return isset(a);", "true", "boolean"},
    ScriptCase{"IsDefinedOfUndefined", "var a; return isDefined(a, 1);", "false", "boolean"},
    ScriptCase{"ConsoleIdentity", "return console.identity(5);", "5", "int"}),
    CaseName());

// Parsed integers come back as long, while an array's length is an int. RoundTrip stringifies once
// after one parse and once after two. Equal texts show that stringify output parses back to the
// same value. Arrays are written with a space inside the brackets and after each comma.
INSTANTIATE_TEST_SUITE_P(Json, BuiltinValueTest, ::testing::Values(
    ScriptCase{"ParseObject", "var o = JSON.parse('{\"a\": [1, 2]}'); return o.a.length;", "2", "int"},
    ScriptCase{"ParsedNumbersAreLongs", "var o = JSON.parse('{\"a\": [1, 2]}'); return o.a[1];", "2", "long"},
    ScriptCase{"RoundTrip",
               "var t = '{\"b\":[true,null,\"x\\\\\"y\"],\"n\":1.5}'; return JSON.stringify(JSON.parse(t)) == "
               "JSON.stringify(JSON.parse(JSON.stringify(JSON.parse(t))));",
               "true", "boolean"},
    ScriptCase{"StringifyString", "return JSON.stringify('a\"b');", "\"a\\\"b\"", "string"},
    ScriptCase{"StringifyArray", "return JSON.stringify([1, 'x']);", "[ 1, \"x\" ]", "string"},
    ScriptCase{"JsonInstance", "var j = new JSON(); return '' + j;", "null", "string"}),
    CaseName());

// A var inside eval is defined in the scope that called eval. Inside a function that is the
// function's own scope, so q stays undefined outside f and the result is "2:undefined". eval gives
// undefined even when its text ends in an expression.
INSTANTIATE_TEST_SUITE_P(Eval, BuiltinValueTest, ::testing::Values(
    ScriptCase{"DefinesInCallersScope", "eval('var z = 4;'); return z;", "4", "int"},
    ScriptCase{"SeesCallersVariables", "var a = 2; eval('a = a * 5;'); return a;", "10", "int"},
    ScriptCase{"DefinesInFunctionScope",
               "var f = function () { eval('var q = 2;'); return q; }; var r = f(); var t = typeof q; return r + ':' + t;",
               "2:undefined", "string"},
    ScriptCase{"GivesUndefined", "var r = eval('1;'); return typeof r;", "undefined", "string"}),
    CaseName());

// Each FailureCase names a script that must stop with the given error code.
class BuiltinFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BuiltinFailureTest, FailsWithCode) { expectFails(GetParam()); }

// getDay is a Date member name, yet a string has no such member, so it is NoSuchFunction rather
// than a type error. console.log refuses a number. X.range and Array.of reject sizes above their
// caps before building anything.
INSTANTIATE_TEST_SUITE_P(Members, BuiltinFailureTest, ::testing::Values(
    FailureCase{"RandomNeedsArgument", "return Math.random();", kErrIllegalArgument},
    FailureCase{"CharAtPastEnd", "return 'ab'.charAt(2);", kErrIndexOutOfRange},
    FailureCase{"UnknownStringMember", "return 'ab'.shout();", kErrNoSuchFunction},
    FailureCase{"DateNameWithoutDateMember", "return 'ab'.getDay();", kErrNoSuchFunction},
    FailureCase{"JsonSyntax", "return JSON.parse('{bad');", kErrSyntax},
    FailureCase{"JsonParseMissing", "return JSON.parse();", kErrMissingArguments},
    FailureCase{"JsonParseNotText", "return JSON.parse(1);", kErrNotConvertible},
    FailureCase{"StringifyMissing", "return JSON.stringify();", kErrMissingArguments},
    FailureCase{"PatternDoesNotCompile", "return new VeskPattern('[');", kErrIllegalRegex},
    FailureCase{"ConsoleLogNeedsText", "console.log(1);", kErrIllegalArgument},
    FailureCase{"RangeCap", "return X.range(0, 10000000);", kErrIllegalArgument},
    FailureCase{"ArrayOfCap", "return Array.of(20000000);", kErrIllegalArgument}),
    CaseName());

// An assignment to an undeclared name inside eval fails with the same code it would have outside.
// A string that evals itself ends with kErrIllegalArgument once the nesting limit is reached,
// instead of recursing without end.
INSTANTIATE_TEST_SUITE_P(Eval, BuiltinFailureTest, ::testing::Values(
    FailureCase{"SyntaxError", "eval('var = ;');", kErrSyntax},
    FailureCase{"RunError", "eval('nothing = 1;');", kErrVariableNotDefined},
    FailureCase{"NotText", "eval(5);", kErrIllegalArgument},
    FailureCase{"NestingIsBounded", "var s = 'eval(s);'; eval(s);", kErrIllegalArgument}),
    CaseName());

// The error raised inside the evaluated text becomes the error of the whole script. It keeps its
// SyntaxError type, and its message names eval so the source can be traced.
TEST(BuiltinEvalTest, InnerErrorBecomesTheCallersError) {
  Outcome o = runScript("var a = 1;\neval('a = ;');");
  ASSERT_FALSE(o.ok);
  EXPECT_EQ(o.errorType(), "SyntaxError");
  EXPECT_NE(o.error.find("eval"), std::string::npos) << o.error;
}

// findIn: listFn(object) gives the list, the first element the predicate
// accepts is the result, else the default.
constexpr const char* kFindInSetup =
    "var host = {\"name\": 'h', \"list\": ['a1', 'b2', 'b3']};"
    "var listOf = function (o) { return o.list; };"
    "var startsB = function (e) { return e.startsWith('b'); };"
    "var never = function (e) { return false; };";

// The list is ['a1', 'b2', 'b3'] and startsB accepts 'b2' first, so the search stops there and
// 'b3' is never returned. never rejects all three, so the fourth argument {d: 1} comes back.
// Without a fourth argument the result is undefined.
TEST(BuiltinFindInTest, ScriptFunctions) {
  std::string setup = kFindInSetup;
  Outcome o = runScript(setup + "return X.findIn(host, listOf, startsB);");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.value, "b2");
  o = runScript(setup + "return X.findIn(host, listOf, never, {\"d\": 1}).d;");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.value, "1");
  o = runScript(setup + "return typeof X.findIn(host, listOf, never);");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.value, "undefined");
}

TEST(BuiltinFindInTest, BoundMemberFunctions) {
  std::string setup = kFindInSetup;
  // concat bound to an array: as the list function it is called on the
  // object, which is no array.
  Outcome o = runScript(setup + "return X.findIn(host, [].concat, startsB);");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.code, kErrNotConvertible) << o.error;
  // As the predicate it runs on each element and never answers true.
  o = runScript(
      "var h = {\"list\": [[1], [2]]}; var listOf = function (o) { return o.list; };"
      "return X.findIn(h, listOf, [].concat, {\"none\": true}).none;");
  // The script returns a field of the default object, so "true" shows the default was returned
  // after every element was rejected.
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.value, "true");
}

// Each call is appended to kFindInSetup so host, listOf and startsB exist. The cases cover, in
// order: a missing predicate, a first argument that is an array and not an object, a list function
// passed as a string, a default that is a number, and a list function that returns 1 instead of an
// array.
TEST(BuiltinFindInTest, ArgumentErrors) {
  std::string setup = kFindInSetup;
  struct Case {
    const char* call;
    int code;
  } cases[] = {
      {"X.findIn(host, listOf);", kErrMissingArguments},
      {"X.findIn([1], listOf, startsB);", kErrNotConvertible},
      {"X.findIn(host, 'listOf', startsB);", kErrNotConvertible},
      {"X.findIn(host, listOf, startsB, 5);", kErrNotConvertible},
      {"X.findIn(host, function (o) { return 1; }, startsB);", kErrNotConvertible},
      // The predicate's own error is the one the run keeps.
      {"X.findIn(host, listOf, function (e) { return nothing; });", kErrVariableNotDefined},
  };
  // One script run per case. A failure message names the call and the script's own error text.
  for (const Case& c : cases) {
    Outcome o = runScript(setup + c.call);
    EXPECT_FALSE(o.ok) << c.call;
    EXPECT_EQ(o.code, c.code) << c.call << "\n" << o.error;
  }
}

// print adds no newline and println adds one. echo writes '%s%n' literally, because the text is
// not treated as a format. An array is printed in the same form JSON.stringify uses. print without
// an argument is an illegal argument, not an empty line.
TEST(BuiltinConsoleTest, PrintsToScriptOutput) {
  Outcome o = runScript(
      "console.print('a'); console.println(1); console.echo('%s%n'); console.println([1, 'x']);");
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.output, "a1\n%s%n[ 1, \"x\" ]\n");
  o = runScript("console.print();");
  EXPECT_EQ(o.code, kErrIllegalArgument);
}

// setLog sends the log to a file in the scratch directory. It is reset to nullptr right after the
// run, before any ASSERT can return early. Otherwise the log would stay pointed at the scratch
// file. The search then checks that the percent sequences were written as plain text.
TEST(BuiltinConsoleTest, LogWritesTheTextAsData) {
  ScratchDir scratch("builtins");
  std::string logFile = (scratch / "log").string();
  ASSERT_EQ(setLog(logFile.c_str()), 0);
  Outcome o = runScript("console.log('100% %s %n done');");
  setLog(nullptr);
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_NE(ScratchDir::read(logFile).find("100% %s %n done"), std::string::npos);
}

// The parser is driven directly, with no output stream. println then has nowhere to write, yet
// executeScript still reports success. The root scope from buildRootVarSet is released with
// releaseRef afterwards.
TEST(BuiltinConsoleTest, NoOutputStreamIsNoError) {
  Parser parser("test", "console.println('lost');", 1, 0, false);
  ASSERT_TRUE(parser.parseScript());
  AbstractVarSet* root = Parser::buildRootVarSet();
  EXPECT_TRUE(parser.executeScript(nullptr, root));
  releaseRef(root);
}

// Every listed name must resolve to an object that reports itself as a prototype and carries the
// given object ID. String and Any share an ID, as do Array and AnyArray.
TEST(BuiltinRegistryTest, NamesIdsAndOrder) {
  PrototypeRegistry& registry = PrototypeRegistry::instance();
  struct Case {
    const char* name;
    int id;
  } cases[] = {
      {"AuditLogEntry", 2430}, {"Math", 9230}, {"Any", 1000}, {"String", 1000},
      {"AnyArray", 1030},      {"Array", 1030}, {"JSON", 501}, {"VeskPattern", 9223},
      {"Console", 500},        {"X", 9229},
  };
  for (const Case& c : cases) {
    Translatable* prototype = registry.findPrototypeByName(c.name);
    ASSERT_NE(prototype, nullptr) << c.name;
    EXPECT_TRUE(prototype->isPrototype()) << c.name;
    EXPECT_EQ(prototype->getObjectID(), c.id) << c.name;
  }
  // Strings reach Any's prototype, not the alias.
  Any text("x");
  EXPECT_EQ(registry.findPrototype(&text), registry.findPrototypeByName("Any"));
  // Array is an alias: looking it up yields the very same prototype object as AnyArray.
  EXPECT_EQ(registry.findPrototypeByName("Array"), registry.findPrototypeByName("AnyArray"));
}

// Calling toString on this prototype answers kErrNotImplemented; the test name reads this as the
// prototype having no members.
TEST(BuiltinAuditLogEntryTest, HasNoMembers) {
  AuditLogEntryPrototype prototype;
  EXPECT_EQ(callMember(prototype, &prototype, "toString", {}).rc, kErrNotImplemented);
}

}  // namespace
}  // namespace tessary::testing
