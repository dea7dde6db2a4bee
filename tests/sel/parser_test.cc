// The parser: trees of expressions and statements (as dumps), scriptlet
// output, the syntax errors with their positions, and what a tree holds.
#include <string>

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "sel/function.h"
#include "sel/parser.h"

namespace tessary {
namespace {

// kScriptlet is parsed with parseScript like kScript, but with the parser's last constructor
// argument set to true, which is what lets plain text and <? ?> markers appear in the source, as
// the scriptlet dumps below show.
enum class Mode { kExpression, kScript, kScriptlet };

// One string carries either the tree dump or the error with its position, so every case, passing
// or failing, is checked by a single string comparison.
struct Parsed {
  bool ok;
  std::string text;  // the dump, or "message @line:column"
};

Parsed parseAs(Mode mode, const std::string& source) {
  Parser parser("test", source, 1, 1, mode == Mode::kScriptlet);
  const bool ok = mode == Mode::kExpression ? parser.parse() : parser.parseScript();
  if (ok) return {true, parser.dumpText(false)};
  // After a failed parse, error() is dereferenced without a null check, so the parser must always
  // set an error when it fails.
  const ParseError& e = *parser.error();
  EXPECT_EQ(kErrSyntax, e.code);
  EXPECT_STREQ("SyntaxError", e.type);
  EXPECT_EQ("test", e.location.source());
  return {false, e.message + " @" + std::to_string(e.location.line()) + ":" +
                     std::to_string(e.location.column())};
}

// The dump is the exact text of dumpText(false): one node per line, children indented four spaces
// deeper than their parent, and a newline after the last line.
struct TreeCase {
  Mode mode;
  const char* source;
  const char* dump;
};

// Read as worked examples: "10 - 4 - 3" groups as (10 - 4) - 3, while "x = y = 5" groups as x = (y
// = 5). "+x" leaves no node for the plus, and "x + = 2" still reads as '+='. "typeof a + b" puts
// the whole sum under typeof, and the regex flags written "gi" dump as "ig". In scriptlets, text
// before a <? ?> expression becomes one "<output expr>" node, and text around <?JS ?> statements
// becomes "<output>" nodes, empty ones included.
const TreeCase kTrees[] = {
    {Mode::kExpression, "10 - 4 - 3",
     R"('-' additive
    '-' additive
        literal: 10
        literal: 4
    literal: 3
)"},
    {Mode::kExpression, "2 * 3 % 4",
     R"('%' multiplicative
    '*' multiplicative
        literal: 2
        literal: 3
    literal: 4
)"},
    {Mode::kExpression, "x = y = 5",
     R"('=' assign
    identifier: 'x'
    '=' assign
        identifier: 'y'
        literal: 5
)"},
    {Mode::kExpression, "x + = 2",
     R"('+=' assign
    identifier: 'x'
    literal: 2
)"},
    {Mode::kExpression, "+x",
     R"(identifier: 'x'
)"},
    {Mode::kExpression, "1 - -1",
     R"('-' additive
    literal: 1
    '-' negative
        literal: 1
)"},
    {Mode::kExpression, "++ x",
     R"('++' pre increment
    identifier: 'x'
)"},
    {Mode::kExpression, "-x++",
     R"('-' negative
    '++' post increment
        identifier: 'x'
)"},
    {Mode::kExpression, "a.b.c(1)",
     R"(call:
    function: c
        '.' property dereference
            identifier: 'a'
            identifier: 'b'
    arg 0: 
        literal: 1
)"},
    {Mode::kExpression, "a.b(1, \"s\")",
     R"(call:
    function: 
        '.' property dereference
            identifier: 'a'
            identifier: 'b'
    arg 0: 
        literal: 1
    arg 1: 
        string: "s"
)"},
    {Mode::kExpression, "f()(2)",
     R"(call:
    function: 
        call:
            function: 
                identifier: 'f'
            arg <no arguments>
    arg 0: 
        literal: 2
)"},
    {Mode::kExpression, "new java.util.Date()",
     R"(call: new 'java.util.Date'
    arg <no arguments>
)"},
    {Mode::kExpression, "typeof x == \"string\"",
     R"('==' equal
    'typeof'
        identifier: 'x'
    string: "string"
)"},
    {Mode::kExpression, "typeof a + b",
     R"('typeof'
    '+' additive
        identifier: 'a'
        identifier: 'b'
)"},
    {Mode::kExpression, "a[0] / 2",
     R"('/' multiplicative
    '[' array/map dereference
        identifier: 'a'
        index 0: 
            literal: 0
    literal: 2
)"},
    {Mode::kExpression, "a[i][j].k[1]",
     R"('[' array/map dereference
    '.' property dereference
        '[' array/map dereference
            identifier: 'a'
            index 0: 
                identifier: 'i'
            index 1: 
                identifier: 'j'
        identifier: 'k'
    index 0: 
        literal: 1
)"},
    {Mode::kExpression, "(a) / b",
     R"('/' multiplicative
    identifier: 'a'
    identifier: 'b'
)"},
    {Mode::kExpression, "a ? b : c = d",
     R"('?' conditional
    identifier: 'a'
    identifier: 'b'
    '=' assign
        identifier: 'c'
        identifier: 'd'
)"},
    {Mode::kExpression, "a || b && c | d ^ e & f == g < h << i + j * k",
     R"('||' logical or
    identifier: 'a'
    '&&' logical and
        identifier: 'b'
        '|' bitwise or
            identifier: 'c'
            '^' bitwise xor
                identifier: 'd'
                '&' bitwise and
                    identifier: 'e'
                    '==' equal
                        identifier: 'f'
                        '<' compare
                            identifier: 'g'
                            '<<' shift
                                identifier: 'h'
                                '+' additive
                                    identifier: 'i'
                                    '*' multiplicative
                                        identifier: 'j'
                                        identifier: 'k'
)"},
    {Mode::kExpression, "a === b !== c != d",
     R"('!=' equal
    '!==' equal
        '===' equal
            identifier: 'a'
            identifier: 'b'
        identifier: 'c'
    identifier: 'd'
)"},
    {Mode::kExpression, "a >>> 2 >> 1 << 3",
     R"('<<' shift
    '>>' shift
        '>>>' shift
            identifier: 'a'
            literal: 2
        literal: 1
    literal: 3
)"},
    {Mode::kExpression, "a <= b >= c > d",
     R"('>' compare
    '>=' compare
        '<=' compare
            identifier: 'a'
            identifier: 'b'
        identifier: 'c'
    identifier: 'd'
)"},
    {Mode::kExpression, "x = /ab+c/gi",
     R"('=' assign
    identifier: 'x'
    literal: /ab+c/ig
)"},
    {Mode::kExpression, "{\"a\": 1, \"b\": [1.5, \"s\", null, undefined, true]}",
     R"(object:
    "a":
        literal: 1
    "b":
        array:
            literal: 1.5
            string: "s"
            literal: null
            literal: undefined
            literal: true
)"},
    {Mode::kExpression, "function(a, b) { return a; }",
     R"(function: (a, b)
    body:
        '{' statement list
            return
                identifier: 'a'
)"},
    {Mode::kExpression, "!a == ~b",
     R"('==' equal
    '!' logical not
        identifier: 'a'
    '~' bitwise not
        identifier: 'b'
)"},
    {Mode::kScript, "var a = 1, b; let c;",
     R"('{' statement list
    '{' statement list
        var statement
            identifier: 'a'
            literal: 1
        var statement
            identifier: 'b'
    let statement
        identifier: 'c'
)"},
    {Mode::kScript, "if (x) y; else if (z) w; else { v; }",
     R"('{' statement list
    'if'
        expr: 
            identifier: 'x'
        stmt:
            assignment statement
                identifier: 'y'
        expr: 
            identifier: 'z'
        stmt:
            assignment statement
                identifier: 'w'
        expr: <else>
        stmt:
            '{' statement list
                assignment statement
                    identifier: 'v'
)"},
    {Mode::kScript, "while (i < 3) i++; do { i--; } while (i);",
     R"('{' statement list
    'while'
        expr: 
            '<' compare
                identifier: 'i'
                literal: 3
        stmt:
            assignment statement
                '++' post increment
                    identifier: 'i'
    'do-while'
        expr: 
            identifier: 'i'
        stmt:
            '{' statement list
                assignment statement
                    '--' post decrement
                        identifier: 'i'
)"},
    {Mode::kScript, "for (var i = 0; i < 3; i++) s += i;",
     R"('{' statement list
    'for'
        init: 
            var statement
                identifier: 'i'
                literal: 0
        condition: 
            '<' compare
                identifier: 'i'
                literal: 3
        final: 
            '++' post increment
                identifier: 'i'
        stmt:
            assignment statement
                '+=' assign
                    identifier: 's'
                    identifier: 'i'
)"},
    {Mode::kScript, "switch (x) { case 1: case -2: y; break; default: z; }",
     R"('{' statement list
    'switch'
        expr: 
            identifier: 'x'
        stmt:
            '{' statement list
                case... 1 -2
                assignment statement
                    identifier: 'y'
                'break'
                case... default
                assignment statement
                    identifier: 'z'
)"},
    {Mode::kScript, "function f(a) { return a; };",
     R"('{' statement list
    assignment statement
        '=' assign
            identifier: 'f'
            function: f(a)
                body:
                    '{' statement list
                        return
                            identifier: 'a'
)"},
    {Mode::kScript, "if (x) { return 1; }; y;",
     R"('{' statement list
    'if'
        expr: 
            identifier: 'x'
        stmt:
            '{' statement list
                return
                    literal: 1
    assignment statement
        identifier: 'y'
)"},
    {Mode::kScript, "case \"a\": x; continue;",
     R"('{' statement list
    case... "a"
    assignment statement
        identifier: 'x'
    'continue'
)"},
    {Mode::kScriptlet, "Hello <? name ?>!",
     R"('{' statement list
    <output expr> "Hello "
        identifier: 'name'
    <output> "!"
)"},
    {Mode::kScriptlet, "<?JS switch (x) { ?>\n<?JS case 1: ?>one<?JS case 2: ?>two<?JS break; ?>\n<?JS default: } ?>",
     R"('{' statement list
    <output> ""
    'switch'
        expr: 
            identifier: 'x'
        stmt:
            '{' statement list
                <output> "
"
                case... 1
                <output> "one"
                case... 2
                <output> "two"
                'break'
                <output> "
"
    <output> ""
)"},
    {Mode::kScriptlet, "<?JS if (x) { ?>yes<?JS } ?> end",
     R"('{' statement list
    <output> ""
    'if'
        expr: 
            identifier: 'x'
        stmt:
            '{' statement list
                <output> "yes"
    <output> " end"
)"},
};

// Every case must parse, and its dump must match character for character; SCOPED_TRACE adds the
// source text to any failure so the failing row can be found.
TEST(ParserTest, TreesOfExpressionsStatementsAndScriptlets) {
  for (const TreeCase& c : kTrees) {
    SCOPED_TRACE(c.source);
    const Parsed parsed = parseAs(c.mode, c.source);
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(c.dump, parsed.text);
  }
}

// Each expected text is the message, then "@line:column" of where the parser stopped, with columns
// counted from 1. For example, "(1" stops at 1:3, just past the "1". "this" is rejected at 1:1,
// and a lone ";" is rejected too, so script mode has no empty statement.
TEST(ParserTest, SyntaxErrorsSayWhatWasExpectedAndWhere) {
  struct Case {
    Mode mode;
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {Mode::kExpression, "!!x", "Primary expression expected @1:2"},
      {Mode::kExpression, "- -x", "Primary expression expected @1:3"},
      {Mode::kExpression, "+ +x", "Primary expression expected @1:3"},
      {Mode::kExpression, "1 +", "Primary expression expected @1:4"},
      {Mode::kExpression, "(1", "Expected ')' @1:3"},
      {Mode::kExpression, "a[1", "']' expected @1:4"},
      {Mode::kExpression, "f(1", "Expected ')' after arguments @1:4"},
      {Mode::kExpression, "f(1 2)", "Expected ')' after arguments @1:5"},
      {Mode::kExpression, "new 1", "Expected class name after 'new' @1:5"},
      {Mode::kExpression, "new a.b", "Expected ')' after arguments @1:8"},
      {Mode::kExpression, "{a: 1}", "Member name as quoted string expected in object @1:2"},
      {Mode::kExpression, "{\"a\" 1}", "Expected ':' between member name and value @1:6"},
      {Mode::kExpression, "{\"a\": 1 \"b\": 2}", "Expected '}' to end object. Were there too many commas? @1:9"},
      {Mode::kExpression, "{\"a\": 1,}", "Member name as quoted string expected in object @1:9"},
      {Mode::kExpression, "[1 2]", "Expected ']' to end array. Were there too many or too few commas? @1:4"},
      {Mode::kExpression, "[1,]", "Primary expression expected @1:4"},
      {Mode::kExpression, "a ? b", "Expected ':' after 'expression ? expression  @1:6"},
      {Mode::kExpression, "a ? b :", "Primary expression expected @1:8"},
      {Mode::kExpression, "1 2", "Unexpected input at end @1:3"},
      {Mode::kExpression, "a.", "Primary expression expected @1:3"},
      {Mode::kExpression, "this", "Primary expression expected @1:1"},
      {Mode::kExpression, "function f() {}", "Argument list starting with '(' expected after 'function <functionName>' @1:10"},
      {Mode::kExpression, "function (1) {}", "variable name expected after 'function <functionName> (' @1:11"},
      {Mode::kExpression, "function (a,) {}", "variable name expected in argument list @1:13"},
      {Mode::kExpression, "function (a b) {}", "Expected ')' after arguments @1:13"},
      {Mode::kExpression, "function (a) x", "Expected '{' to start body of function after arguments @1:14"},
      {Mode::kExpression, "function (a) { x;", "Expected '}' to terminate body of function @1:18"},
      {Mode::kScript, "{ x;", "Unmatched '{' @1:1"},
      {Mode::kScript, "x; }", "Unexpected input at end @1:4"},
      {Mode::kScript, "break", "Expected ';' to follow statement. @1:6"},
      {Mode::kScript, "do x; y;", "Expected 'while' after 'do' <statement> @1:7"},
      {Mode::kScript, "do x; while x;", "Expected '(' after 'while' keyword @1:13"},
      {Mode::kScript, "do x; while (y;", "Expected ')' after 'while ( <expression> ' @1:15"},
      {Mode::kScript, "do x; while (y)", "Expected ';' after 'do .. while ( <expression> )' @1:16"},
      {Mode::kScript, "for i", "Expected '(' after 'for' keyword @1:5"},
      {Mode::kScript, "for (;;) x;", "Primary expression expected @1:6"},
      {Mode::kScript, "for (i = 0; i < 1 i++) x;", "Expected ';' after 'for ( <expression> ; <condition> ' @1:19"},
      {Mode::kScript, "for (i = 0; i < 1; i++ x;", "Expected ')' after 'for ( <statement> <condition> ; <expression> ' @1:24"},
      {Mode::kScript, "function 1", "function name expected after the 'function' keyword @1:10"},
      {Mode::kScript, "function f() {}", "Expected ';' to follow statement. @1:16"},
      {Mode::kScript, "if x", "Expected '(' after 'if' keyword @1:4"},
      {Mode::kScript, "if (x y;", "Expected ')' after 'if ( <expression> ' @1:7"},
      {Mode::kScript, "if (x)", "Statement expected @1:7"},
      {Mode::kScript, "if (x) y; else if (z w;", "Expected ')' after 'else if ( <expression> ' @1:22"},
      {Mode::kScript, "return;", "Primary expression expected @1:7"},
      {Mode::kScript, "return 1", "Expected ';' to follow statement. @1:9"},
      {Mode::kScript, "switch x", "Expected '(' after 'switch' keyword @1:8"},
      {Mode::kScript, "switch (x y", "Expected ')' after 'switch ( <expression> ' @1:11"},
      {Mode::kScript, "switch (x) y;", "Expected '{' to start body of switch statement @1:12"},
      {Mode::kScript, "switch (x) { y;", "Expected '}' to end body of switch statement @1:16"},
      {Mode::kScript, "var 1;", "Identifier expected after 'var' or 'let' @1:5"},
      {Mode::kScript, "var a 1;", "'=' operator expected after 'var' or 'let' <identifier> @1:7"},
      {Mode::kScript, "var a = 1", "Expected ';' or ',' to follow statement. @1:10"},
      {Mode::kScript, "while x", "Expected '(' after 'while' keyword @1:7"},
      {Mode::kScript, "while (x y", "Expected ')' after 'while ( <expression> ' @1:10"},
      {Mode::kScript, ";", "Primary expression expected @1:1"},
      {Mode::kScript, "x;;", "Primary expression expected @1:3"},
      {Mode::kScript, "if (x) {};;", "Primary expression expected @1:11"},
      {Mode::kScript, "case x: y;", "Expected literal value after 'case' @1:6"},
      {Mode::kScript, "case 1 y;", "Expected ':' after 'case' <literal> @1:8"},
      {Mode::kScript, "case -\"a\": y;", "Expected literal value after 'case' @1:7"},
      {Mode::kScript, "default y;", "Expected ':' after 'default' @1:9"},
      {Mode::kScript, "x = 1; // note", "Primary expression expected @1:8"},
      {Mode::kExpression, "x = 'a\\q'", "Primary expression expected @1:5"},
      {Mode::kScript, "x = 1;\n  y = 2", "Expected ';' to follow statement. @2:8"},
      {Mode::kScript, "x = 1; // note", "Primary expression expected @1:8"},
      {Mode::kScriptlet, "<?JS x = ?>text<?JS 1; ?>",
       "Scriptlet text is allowed only before a statement @1:21"},
      {Mode::kScriptlet, "a <? b c ?>", "Expected ';' to follow statement. @1:12"},
  };
  // Each case must fail with exactly this message and position; parseAs has already checked the
  // code, type and source name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Parsed parsed = parseAs(c.mode, c.source);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(c.error, parsed.text);
  }
}

// "x = 1;" parses before "y = ;" fails. The parser must then report failed(), return no statements
// and dump an empty string, so the first statement's tree is never exposed.
TEST(ParserTest, FailedParseKeepsNoTree) {
  Parser parser("test", "x = 1; y = ;", 1, 1, false);
  EXPECT_FALSE(parser.parseScript());
  EXPECT_TRUE(parser.failed());
  EXPECT_EQ(nullptr, parser.statements());
  EXPECT_EQ("", parser.dumpText(true));
}

TEST(ParserTest, NodesCarryTheirPositionsFromTheGivenFirstLineAndColumn) {
  Parser parser("src", "a +\n  f(b)", 10, 5, false);
  ASSERT_TRUE(parser.parse());
  EXPECT_EQ(R"('+' additive  (line 10, column 7)
    identifier: 'a'  (line 10, column 5)
    call:  (line 11, column 4)
        function: 
            identifier: 'f'  (line 11, column 3)
        arg 0: 
            identifier: 'b'  (line 11, column 5)
)",
            parser.dumpText(true));
}

// A "function add(...) {...};" statement is stored as an assignment statement whose right side is
// an ObjectAstNode holding the Function. The declaration is entries[1] because "x = 1;" is
// entries[0]. Its location is 2:1, where the keyword starts, and its body keeps the one return
// statement.
TEST(ParserTest, FunctionDeclarationHoldsItsParametersBodyAndLocation) {
  Parser parser("src", "x = 1;\nfunction add(a, b) { return a + b; };", 1, 1, false);
  ASSERT_TRUE(parser.parseScript());
  const auto& entries = parser.statements()->entries();
  ASSERT_EQ(2u, entries.size());
  // Each dynamic_cast is followed by an ASSERT_NE, so a node of the wrong kind ends the test
  // before it is dereferenced.
  const auto* statement = dynamic_cast<const AssignmentStmtAstNode*>(entries[1].statement.get());
  ASSERT_NE(nullptr, statement);
  const auto* assign = dynamic_cast<const AssignmentExprAstNode*>(&statement->expression());
  ASSERT_NE(nullptr, assign);
  EXPECT_TRUE(assign->left().isIdentifier());
  const auto* object = dynamic_cast<const ObjectAstNode*>(&assign->right());
  ASSERT_NE(nullptr, object);
  const Function* function = object->function();
  EXPECT_EQ("add", function->name());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), function->params());
  EXPECT_EQ(2, function->location().line());
  EXPECT_EQ(1, function->location().column());
  EXPECT_EQ(1u, function->body().entries().size());
  // Function::fromObject, given the function object itself, returns that same pointer.
  EXPECT_EQ(function, Function::fromObject(object->function()));
}

// An Any holding the number 1 is not a function, so fromObject returns null; a null argument also
// gives null.
TEST(ParserTest, OnlyAFunctionIsTakenForOneByObjectId) {
  Any notAFunction(1);
  EXPECT_EQ(nullptr, Function::fromObject(&notAFunction));
  EXPECT_EQ(nullptr, Function::fromObject(nullptr));
}

// The labels keep the literal values: the sign of -1, the single-quoted 'a' as the string "a", and
// null as a default-constructed Any. Any(1) is absent, which shows the minus sign was not dropped.
TEST(ParserTest, CaseLabelsHoldTheirValues) {
  Parser parser("test", "switch (x) { case -1: case 'a': case null: y; }", 1, 1, false);
  ASSERT_TRUE(parser.parseScript());
  const auto* sw = dynamic_cast<const SwitchStmtAstNode*>(
      parser.statements()->entries()[0].statement.get());
  ASSERT_NE(nullptr, sw);
  // The three consecutive case labels share one LabelList on the first body entry, as the "case...
  // 1 -2" line in the switch dump also shows.
  const LabelList* labels = sw->body().entries()[0].labels.get();
  ASSERT_NE(nullptr, labels);
  EXPECT_TRUE(labels->contains(Any(-1)));
  EXPECT_TRUE(labels->contains(Any("a")));
  EXPECT_TRUE(labels->contains(Any()));
  EXPECT_FALSE(labels->contains(Any(1)));
}

}  // namespace
}  // namespace tessary
