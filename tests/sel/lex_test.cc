// The lexer as the parser drives it: each case lexes a source to the end,
// setting the regex flag of every token by Token::regexAllowedAfter, and
// compares each token's rendering: kind and value, a leading '_' when white
// space came before it, "@line:column" when the expectation asks for it,
// and the scriptlet text it carries.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sel/lex.h"
#include "sel/token.h"
#include "values/any.h"

namespace tessary {
namespace {

// Kind names indexed by code: the codes are part of the interface.
const char* const kKindNames[] = {
    "EMPTY", "END", "IDENT", "STRING", "DOUBLE", "FLOAT", "INTEGER", "LONG_INTEGER", "BOOL",
    "PUNCT", "break", "case", "catch", "continue", "debugger", "default", "delete", "do", "else",
    "finally", "for", "function", "if", "in", "instanceof", "new", "return", "switch", "this",
    "throw", "try", "typeof", "var", "let", "void", "while", "with", "null", "undefined", "REGEX",
    "ERROR"};

// Renders v with the given number of significant digits through %.*g. Seventeen digits tell every
// double apart and nine every float, so format(17, 0.3) gives "0.29999999999999999", as the
// rounding case expects, while format(9, 1.5f) gives "1.5".
std::string format(int digits, double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

// Turns the token's payload into the text that follows the kind name, choosing the accessor by
// token type. Kinds with no payload (keywords, END, EMPTY) come back empty, so render appends
// nothing for them.
std::string valueOf(Token& t) {
  const Any& v = t.value();
  switch (t.type()) {
    case Token::kIdent:
    case Token::kString:
    case Token::kError: return v.getText() != nullptr ? v.getText() : "<none>";
    case Token::kDouble: return format(17, v.getDouble());
    case Token::kFloat: return format(9, v.getFloat());
    case Token::kInteger: return std::to_string(v.getInt32());
    case Token::kLongInteger: return std::to_string(v.getInt64());
    case Token::kBool: return v.getBool() ? "true" : "false";
    // Punctuation is stored as the character code in an int32, so '=' renders as the single
    // character "=".
    case Token::kPunct: return std::string(1, static_cast<char>(v.getInt32()));
    case Token::kRegex: {
      // toString is non-const, hence the cast; the buffer it returns is the caller's and is
      // released with free once copied.
      char* text = const_cast<Any&>(v).toString(nullptr);
      std::string s = text != nullptr ? text : "<none>";
      free(text);
      return s;
    }
    default: return "";
  }
}

// Builds the exact string that expectations are compared with: "_" when white space preceded the
// token, then "@line:column " if asked, the kind name, " value" when the value is non-empty, and "
// text[...]" for scriptlet text. For example, an '=' at 1:3 after a space renders as "_@1:3 PUNCT
// =". The underscore comes before the '@', which is why matches looks for '@' at index 1.
std::string render(Token& t, bool withPosition) {
  std::string s = t.spaceBefore() ? "_" : "";
  if (withPosition) s += "@" + std::to_string(t.line()) + ":" + std::to_string(t.column()) + " ";
  // Indexes kKindNames by the raw type code, so the table's order must follow the token type codes
  // exactly; reordering either one renames every token.
  s += kKindNames[t.type()];
  const std::string value = valueOf(t);
  if (!value.empty()) s += " " + value;
  // Only tokens that carry scriptlet text have text(). exprBlock adds " expr", which the scriptlet
  // cases expect for a block opened by "<?" rather than "<?JS".
  if (t.text()) s += " text[" + *t.text() + "]" + (t.exprBlock() ? " expr" : "");
  return s;
}

// kScriptlet is passed to Lex as the scriptlet switch, and kJson turns on long integers; kScript
// turns on neither.
enum Mode { kScript = 0, kScriptlet = 1, kJson = 2 };

// One table row: a name for gtest output, the source, a Mode value and the expected renderings in
// order, ending with END. The source is a std::string so that rows built with an explicit length
// can hold NUL bytes.
struct Case {
  const char* name;
  std::string source;
  int mode;
  std::vector<std::string> tokens;
};

// Expectations starting with '@' (after an optional '_') are compared with
// the position; one ending in '*' only up to the '*'.
bool matches(const std::string& expected, Token& t) {
  // True only when '@' is the first character, or the second after a leading '_'. For "_@2:3 IDENT
  // yy", find returns 1, which equals the expected index, so the position is rendered. For "IDENT
  // a", find returns npos, so it is not.
  const bool positioned = expected.find('@') == (expected[0] == '_' ? 1u : 0u);
  const std::string actual = render(t, positioned);
  // A trailing '*' compares only the characters before it. "ERROR Bad or Illegal regular
  // expression: *" therefore accepts any message the regex library appends.
  if (!expected.empty() && expected.back() == '*') {
    return actual.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
  }
  return actual == expected;
}

// Drives the lexer the way the parser does and returns every token rendered with its position, for
// the failure report. ok gets one flag per token produced. The loop allows five tokens beyond the
// expected count, so a lexer that never reaches END still stops, and the surplus tokens show up in
// the report.
std::vector<std::string> lexAll(const Case& c, std::vector<bool>& ok) {
  Lex lex(c.source, 1, 1, c.mode == kScriptlet);
  // Long integers only in JSON mode. That is why "12" is LONG_INTEGER in the JSON case but INTEGER
  // in script cases, while hex 0x10 stays INTEGER either way.
  lex.setLongIntegers(c.mode == kJson);
  std::vector<std::string> out;
  Token previous;
  Token t;
  for (size_t i = 0; i < c.tokens.size() + 5; ++i) {
    // The regex flag must be set before nextToken, because the lexer consults it when it meets
    // '/'. It is decided from the previous token, or from nullptr for the first one. In "x = /a+/m
    // , y / 2", the '/' after '=' starts a regex, but the one after y is division.
    t.setRegexAllowed(Token::regexAllowedAfter(i == 0 ? nullptr : &previous));
    lex.nextToken(t);
    // A token past the expected count is flagged false, so extra tokens fail even when every
    // expected one matched.
    ok.push_back(i < c.tokens.size() && matches(c.tokens[i], t));
    out.push_back(render(t, true));
    if (t.type() == Token::kEnd) break;
    // Keeps the token just read as the context for the next regexAllowedAfter decision. END never
    // gets here, because the loop breaks first.
    previous.moveTo(t);
  }
  return out;
}

// Conventions in the expectations: a leading "_" means white space came before the token, "@l:c"
// asks for the position, and a trailing "*" matches by prefix. Sources containing NUL are built as
// std::string with an explicit length, so the NUL is not taken as the end.
const Case kCases[] = {
    // Punctuation, spacing and positions.
    {"operators are single characters", "a==b", kScript,
     {"IDENT a", "PUNCT =", "PUNCT =", "IDENT b", "END"}},
    {"space flags", "a = = b", kScript, {"IDENT a", "_PUNCT =", "_PUNCT =", "_IDENT b", "END"}},
    {"lines and columns, a tab is one column", "x\n  yy\tz", kScript,
     {"@1:1 IDENT x", "_@2:3 IDENT yy", "_@2:6 IDENT z", "@2:7 END"}},
    {"comments separate tokens and count lines", "a/**/+/*x\ny*/b // c\n", kScript,
     {"@1:1 IDENT a", "_@1:6 PUNCT +", "_@2:4 IDENT b", "_@3:1 END"}},
    {"scriptlet closer is plain punctuation in a script", "x ?> y", kScript,
     {"IDENT x", "_PUNCT ?", "PUNCT >", "_IDENT y", "END"}},
    {"end of input repeats", "", kScript, {"END"}},

    // Words.
    {"literals and identifiers", "undefined NaN null true false Undefined $a _b1", kScript,
     {"undefined", "_DOUBLE nan", "_null", "_BOOL true", "_BOOL false", "_IDENT Undefined",
      "_IDENT $a", "_IDENT _b1", "END"}},
    {"keywords", "break case catch continue debugger default delete do else finally for", kScript,
     {"break", "_case", "_catch", "_continue", "_debugger", "_default", "_delete", "_do", "_else",
      "_finally", "_for", "END"}},
    {"more keywords", "function if in instanceof new return switch this throw try typeof", kScript,
     {"function", "_if", "_in", "_instanceof", "_new", "_return", "_switch", "_this", "_throw",
      "_try", "_typeof", "END"}},
    {"last keywords; case matters", "var let void while with While", kScript,
     {"var", "_let", "_void", "_while", "_with", "_IDENT While", "END"}},
    {"reserved words", "class const enum export extends import super implements", kScript,
     {"ERROR Illegal use of reserved word, class", "_ERROR Illegal use of reserved word, const",
      "_ERROR Illegal use of reserved word, enum", "_ERROR Illegal use of reserved word, export",
      "_ERROR Illegal use of reserved word, extends", "_ERROR Illegal use of reserved word, import",
      "_ERROR Illegal use of reserved word, super",
      "_ERROR Illegal use of reserved word, implements", "END"}},
    {"more reserved words", "interface package private protected public static yield", kScript,
     {"ERROR Illegal use of reserved word, interface",
      "_ERROR Illegal use of reserved word, package", "_ERROR Illegal use of reserved word, private",
      "_ERROR Illegal use of reserved word, protected",
      "_ERROR Illegal use of reserved word, public", "_ERROR Illegal use of reserved word, static",
      "_ERROR Illegal use of reserved word, yield", "END"}},
    {"illegal bytes are skipped", std::string("a\xC3" "b\x01@\x7f#\0c", 9), kScript,
     {"IDENT a", "ERROR Illegal character 0xc3 encountered", "IDENT b",
      "ERROR Illegal character 0x1 encountered", "PUNCT @",
      "ERROR Illegal character 0x7f encountered", "PUNCT #",
      "ERROR Illegal character 0x0 encountered", "IDENT c", "END"}},

    // Numbers.
    {"hexadecimal and octal", "0x1FL 0x1FU 0Xff 0xFFFFFFFF 017 017L 0x1FUL 019", kScript,
     {"LONG_INTEGER 31", "_ERROR Unsigned values are not supported yet", "_INTEGER 255",
      "_INTEGER -1", "_INTEGER 15", "_LONG_INTEGER 15",
      "_ERROR Unsigned values are not supported yet", "_INTEGER 1", "INTEGER 9", "END"}},
    {"decimal integers wrap in their width", "08 4294967297 4294967297L 18446744073709551617L 7U",
     kScript,
     {"INTEGER 8", "_INTEGER 1", "_LONG_INTEGER 4294967297", "_LONG_INTEGER 1",
      "_ERROR Unsigned values are not supported yet", "END"}},
    {"floating forms and suffixes", "1.5F 1F 1.5L 2e3 .5 5. 1.5U 1.5FLU+", kScript,
     {"FLOAT 1.5", "_INTEGER 1", "_ERROR Floating point values cannot be marked long",
      "_DOUBLE 2000", "_DOUBLE 0.5", "_DOUBLE 5", "_ERROR Floating point values cannot be unsigned",
      "_ERROR Floating point values cannot be marked long", "PUNCT +", "END"}},
    {"exponents take a sign", "1e+5 1E-2 2e+x", kScript,
     {"DOUBLE 100000", "_DOUBLE 0.01", "_INTEGER 2", "IDENT e", "PUNCT +", "IDENT x", "END"}},
    {"a minus after a number is an operator", "7/2-0.5", kScript,
     {"INTEGER 7", "PUNCT /", "INTEGER 2", "PUNCT -", "DOUBLE 0.5", "END"}},
    {"decimal text is correctly rounded", "0.3 1.2.3", kScript,
     {"DOUBLE 0.29999999999999999", "_DOUBLE 1.2", "DOUBLE 0.29999999999999999", "END"}},
    {"JSON integers are 64-bit or doubles", "[12, 12.0, 9223372036854775807, 9223372036854775808, 1e+2, 0x10]",
     kJson,
     {"PUNCT [", "LONG_INTEGER 12", "PUNCT ,", "_DOUBLE 12", "PUNCT ,",
      "_LONG_INTEGER 9223372036854775807", "PUNCT ,", "_DOUBLE 9.2233720368547758e+18", "PUNCT ,",
      "_DOUBLE 100", "PUNCT ,", "_INTEGER 16", "PUNCT ]", "END"}},

    // Strings.
    {"hex, unicode and octal escapes", R"('\x41\u0042\103' "\101\1012\7a\477")", kScript,
     {"STRING ABC", "_STRING AA2\aa?", "END"}},
    {"one-letter escapes", R"("\"\'\\\/\b\f\n\r\t\v")", kScript, {"STRING \"'\\/\b\f\n\r\t\v", "END"}},
    {"line continuation", "'a\\\nb' c", kScript, {"@1:1 STRING ab", "_@2:4 IDENT c", "END"}},
    {"every escape of NUL is the two-byte form, so the string goes on", R"('a\0b\x00c\u0000d')",
     kScript, {"STRING a\xC0\x80" "b\xC0\x80" "c\xC0\x80" "d", "END"}},
    {"a raw NUL inside a string is the two-byte form too", std::string("'a\0b'", 5), kScript,
     {"STRING a\xC0\x80" "b", "END"}},
    {"unicode escapes are UTF-8", R"('\u00e9\u20AC\ud83d\ude00\ud800x\udc00')", kScript,
     {"STRING \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBDx\xEF\xBF\xBD", "END"}},
    {"bad escapes skip the rest of the literal", R"('\q\'' 1 '\x4g' 2 '\u12' 3 "\)", kScript,
     {"ERROR Illegal character escape sequence", "_INTEGER 1",
      "_ERROR Expected \\x<HEXDIGIT><HEXDIGIT>", "_INTEGER 2",
      "_ERROR Expected \\u<HEXDIGIT><HEXDIGIT><HEXDIGIT><HEXDIGIT>", "_INTEGER 3",
      "_ERROR Illegal character escape sequence", "END"}},
    {"a newline ends a literal with an error", "'ab\ncd' x 'open", kScript,
     {"ERROR Newline not allowed in string", "IDENT cd", "STRING  x ", "IDENT open", "END"}},
    {"a literal open at the end ends there", "\"open", kScript, {"STRING open", "END"}},

    // Comments.
    {"line comment at the end needs a newline", "a // note", kScript,
     {"IDENT a", "_ERROR End of file encountered in \"//\" comment", "END"}},
    {"unterminated block comment", "a\n /* x\n y", kScript,
     {"IDENT a",
      "_ERROR End of file encountered in \"/*\" comment (Beginning at Line: 2, Position: 2)",
      "END"}},

    // Regular expressions versus division.
    {"regex literal with flags", R"(/ab\/c/gi)", kScript, {"REGEX /ab\\/c/ig", "END"}},
    {"a newline means it was no regex", "/ab\nx", kScript,
     {"PUNCT /", "IDENT ab", "_IDENT x", "END"}},
    {"regex after an operator, division after a value", "x = /a+/m , y / 2", kScript,
     {"IDENT x", "_PUNCT =", "_REGEX /a+/m", "_PUNCT ,", "_IDENT y", "_PUNCT /", "_INTEGER 2",
      "END"}},
    {"division after ) and ]", "(a) / b[0] / 2", kScript,
     {"PUNCT (", "IDENT a", "PUNCT )", "_PUNCT /", "_IDENT b", "PUNCT [", "INTEGER 0", "PUNCT ]",
      "_PUNCT /", "_INTEGER 2", "END"}},
    {"regex after typeof", "typeof /x/", kScript, {"typeof", "_REGEX /x/", "END"}},
    {"an escaped backslash ends the pattern", R"(/a\\/ + 1)", kScript,
     {"REGEX /a\\\\/", "_PUNCT +", "_INTEGER 1", "END"}},
    {"regex errors", "/abc", kScript,
     {"ERROR Unexpected end of file while recognizing regular expression", "END"}},
    {"sticky flag", "/a/gy;", kScript,
     {"ERROR 'sticky' regular expressions are not supported", "PUNCT ;", "END"}},
    {"pattern that does not compile", "/(/", kScript,
     {"ERROR Bad or Illegal regular expression: *", "END"}},

    // Scriptlets.
    {"script block", "Hi <?JS x = 1; ?> there", kScriptlet,
     {"_IDENT x text[Hi ]", "_PUNCT =", "_INTEGER 1", "PUNCT ;", "_END text[ there]"}},
    {"expression block", "Hi <? name ?>", kScriptlet,
     {"_IDENT name text[Hi ] expr", "_END text[] expr"}},
    {"blocks back to back, positions", "a\n<?1?><?JS?>tail\n", kScriptlet,
     {"@2:3 INTEGER 1 text[a\n] expr", "@3:1 END text[tail\n]"}},
    {"text only", "no ?> blocks", kScriptlet, {"END text[no ?> blocks]"}},
    {"end of input inside a block", "<?JS a", kScriptlet, {"_IDENT a text[]", "END"}},
};

// gtest finds this through argument-dependent lookup and prints the case name, instead of the
// struct's bytes, in test names and failure messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LexTableTest : public ::testing::TestWithParam<Case> {};

// Collects every mismatch and reports the whole expected and actual lists at once, since one
// missing or extra token shifts every comparison after it.
TEST_P(LexTableTest, Tokens) {
  const Case& c = GetParam();
  std::vector<bool> ok;
  const std::vector<std::string> actual = lexAll(c, ok);
  // The size check catches a lexer that reached END too early; ok has entries only for tokens
  // actually produced, so the flags alone would not notice.
  bool allOk = actual.size() == c.tokens.size();
  for (bool b : ok) allOk = allOk && b;
  if (!allOk) {
    std::string got;
    for (const std::string& s : actual) got += "  " + s + "\n";
    std::string want;
    for (const std::string& s : c.tokens) want += "  " + s + "\n";
    ADD_FAILURE() << c.name << "\nexpected:\n" << want << "actual:\n" << got;
  }
}

// Creates one test per kCases row, named by PrintTo.
INSTANTIATE_TEST_SUITE_P(Lex, LexTableTest, ::testing::ValuesIn(kCases));

// After the only token, "1", every further call keeps returning END. nextToken returns the token
// it filled, so its type can be checked directly.
TEST(LexTest, EndRepeatsAfterTheEnd) {
  Lex lex("1", 1, 1, false);
  Token t;
  lex.nextToken(t);
  EXPECT_EQ(lex.nextToken(t).type(), Token::kEnd);
  EXPECT_EQ(lex.nextToken(t).type(), Token::kEnd);
}

TEST(LexTest, PositionsStartWhereTheCallerSays) {
  Lex lex("  a", 7, 0, false);
  Token t;
  lex.nextToken(t);
  EXPECT_EQ(t.line(), 7);
  EXPECT_EQ(t.column(), 2);
}

}  // namespace
}  // namespace tessary
