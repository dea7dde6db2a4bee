// String expansion: blocks filled with their values, the double marker,
// unterminated blocks, errors with their places, check-only mode.
#include "sel/string_expand.h"

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "script_runner.h"
#include "sel/var_set.h"

namespace tessary::testing {
namespace {

// Each test gets a fresh root scope holding name = "web1" and n = 42, which the table rows and the
// tests below expand against.
class StringExpandTest : public ::testing::Test {
 protected:
  StringExpandTest() {
    // The library is composed before the root scope is built, the same order runScript uses.
    composeLibrary();
    _scope = Parser::buildRootVarSet();
    _scope->define("name", new Any("web1"));
    _scope->define("n", new Any(42));
  }
  // Releases the reference that buildRootVarSet handed to the fixture.
  ~StringExpandTest() override { releaseRef(_scope); }

  struct Expanded {
    bool ok;
    std::string text;
    const Error* error;
  };
  // StringExpand::expand takes checkOnly before doubleMarker, the reverse of this helper's order.
  // The expander lives on in _expander until the next call, so a test can still read its result
  // and output.
  Expanded expand(const std::string& input, bool doubleMarker = false, bool checkOnly = false) {
    _expander = std::make_unique<StringExpand>("conf", input);
    bool ok = _expander->expand(nullptr, _scope, checkOnly, doubleMarker);
    return {ok, _expander->output(), _expander->error()};
  }

  AbstractVarSet* _scope;
  std::unique_ptr<StringExpand> _expander;
};

struct ExpandCase {
  const char* input;
  bool doubleMarker;
  const char* output;
};

class ExpandTableTest : public StringExpandTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandTableTest, FillsBlocks) {
  Expanded e = expand(GetParam().input, GetParam().doubleMarker);
  ASSERT_TRUE(e.ok) << GetParam().input << ": " << (e.error ? e.error->text() : "");
  EXPECT_EQ(GetParam().output, e.text);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ExpandTableTest, ::testing::Values(
    ExpandCase{"Host <?name?> is up", false, "Host web1 is up"},
    ExpandCase{"Host <?name?> is up", true, "Host <?name?> is up"},
    ExpandCase{"Host <??name?> is up", true, "Host web1 is up"},
    ExpandCase{"<? n + 1 ?>/<? n / 2.0 ?>/<? n / 4.0 ?>", false, "43/21.0/10.5"},
    ExpandCase{"<? typeof nowhere ?>", false, "undefined"},
    ExpandCase{"<? undefined ?> and <? null ?>", false, "undefined and null"},
    ExpandCase{"no blocks at all\nnor here", false, "no blocks at all\nnor here"},
    ExpandCase{"a <?" "?> b", false, "a <?" "?> b"},
    ExpandCase{"ends with <?", false, "ends with <?"},
    ExpandCase{"<? name + \"\\\\?>\" ?>", false, "web1\\?>"},
    ExpandCase{"line 1\n<? name ?>\n", false, "line 1\nweb1\n"}));

TEST_F(StringExpandTest, UnterminatedBlockKeepsTheTextBefore) {
  Expanded e = expand("a <? 1 +");
  EXPECT_FALSE(e.ok);
  EXPECT_EQ("a ", e.text);
  ASSERT_NE(nullptr, e.error);
  EXPECT_EQ(kErrUnmatchedExpandEnd, e.error->code());
  EXPECT_EQ(Error::kSyntaxError, e.error->getType());
  // Columns count from 1: in "a <? 1 +", column 5 is the first character after the opening "<?".
  EXPECT_EQ(1, e.error->traceback().front().line());
  EXPECT_EQ(5, e.error->traceback().front().column());
}

TEST_F(StringExpandTest, ErrorInALaterBlockIsPlacedThere) {
  Expanded e = expand("x=<? n ?>\n  y=<? n + ?>");
  EXPECT_FALSE(e.ok);
  EXPECT_EQ("x=42\n  y=", e.text);
  ASSERT_NE(nullptr, e.error);
  EXPECT_EQ(kErrSyntax, e.error->code());
  EXPECT_EQ(2, e.error->traceback().front().line());
  EXPECT_LE(7, e.error->traceback().front().column());
}

TEST_F(StringExpandTest, RunTimeErrorsStopTheExpansion) {
  Expanded e = expand("<? name ?>:<? 1 / 0 ?>:<? n ?>");
  EXPECT_FALSE(e.ok);
  EXPECT_EQ("web1:", e.text);
  EXPECT_EQ(Error::kRangeError, e.error->getType());
}

TEST_F(StringExpandTest, CheckOnlyParsesTheFirstBlockAndRunsNothing) {
  EXPECT_TRUE(expand("<? n = 7 ?>", false, true).ok);
  // "n = 7" was only parsed, so n still holds 42.
  EXPECT_EQ(42, _scope->get("n")->getInt32());
  Expanded bad = expand("<? n + ?>", false, true);
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(kErrSyntax, bad.error->code());
}

TEST_F(StringExpandTest, ResultIsHandedOver) {
  ASSERT_TRUE(expand("<? name ?>!").ok);
  ValuePtr result(_expander->getResult());
  EXPECT_STREQ("web1!", result->getText());
  // Once getResult has handed the text over, output() is empty.
  EXPECT_EQ("", _expander->output());
}

}  // namespace
}  // namespace tessary::testing
