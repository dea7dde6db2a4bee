// X: version numbers, ranges with their cap, and filtering a list through a
// pattern. findIn runs script functions and is tested with scripts.
#include <gtest/gtest.h>

#include "builtins_test_util.h"
#include "core/error_codes.h"
#include "sel/vesk_pattern.h"
#include "sel/x_prototype.h"
#include "values/any_array.h"

namespace tessary {
namespace {

using testing::callMember;
using testing::CallResult;
using testing::dbl;
using testing::lng;
using testing::num;
using testing::ref;
using testing::str;

// X members are called with the prototype as both the dispatcher and the self value.
class XTest : public ::testing::Test {
 protected:
  CallResult call(const char* name, std::initializer_list<Any*> args) {
    return callMember(_x, &_x, name, args);
  }

  XPrototype _x;
};

// Numeric components combine with two decimal places each: "1.2.3" gives 1*10000 + 2*100 + 3 =
// 10203, and "ver5.10" gives 5*100 + 10 = 510. "trunk" gives 999999, while text with no digits
// gives 0.
TEST_F(XTest, VersionNumbers) {
  struct Case {
    const char* text;
    int number;
  } cases[] = {
      {"1.2.3", 10203}, {"ver5.10", 510},  {"trunk", 999999}, {"7", 7},
      {"", 0},          {"v2.0-rc1", 201}, {"2.x.4", 20004}, {"no digits", 0},
  };
  for (const Case& c : cases) {
    CallResult r = call("versionNumber", {str(c.text)});
    ASSERT_EQ(r.rc, 0) << c.text;
    EXPECT_EQ(r.value->getInt32(), c.number) << c.text;
  }
  EXPECT_EQ(call("versionNumber", {}).rc, kErrMissingArguments);
  EXPECT_EQ(call("versionNumber", {num(5)}).rc, kErrNotConvertible);
  // Many components wrap instead of overflowing.
  EXPECT_EQ(call("versionNumber", {str("1.2.3.4.5.6.7.8.9")}).rc, 0);
}

// Both bounds are included, and a reversed range is empty. The bounds must be integers, so 2 as a
// double is refused. The full int64 span is refused by the cap, not by overflow. Values above 32
// bits come back as 64-bit ints.
TEST_F(XTest, Range) {
  EXPECT_EQ(call("range", {num(1), num(4)}).text(), "[ 1, 2, 3, 4 ]");
  EXPECT_EQ(call("range", {num(-1), lng(1)}).text(), "[ -1, 0, 1 ]");
  EXPECT_EQ(call("range", {num(3), num(3)}).text(), "[ 3 ]");
  EXPECT_EQ(call("range", {num(3), num(1)}).text(), "[  ]");
  EXPECT_EQ(call("range", {num(1)}).rc, kErrMissingArguments);
  EXPECT_EQ(call("range", {num(1), dbl(2)}).rc, kErrNotConvertible);
  EXPECT_EQ(call("range", {str("1"), num(2)}).rc, kErrNotConvertible);
  EXPECT_EQ(call("range", {num(1), num(XPrototype::kMaxRange + 1)}).rc, kErrIllegalArgument);
  EXPECT_EQ(call("range", {lng(INT64_MIN), lng(INT64_MAX)}).rc, kErrIllegalArgument);
  CallResult wide = call("range", {lng(1LL << 40), lng((1LL << 40) + 1)});
  ASSERT_EQ(wide.rc, 0);
  EXPECT_EQ(testing::arrayOfValue(wide.value.get())->get(0)->getType(), kAnyInt64);
}

// Only string elements the pattern matches entirely are kept. "web" has no digit and fails; the
// number 7 and the null element are skipped without error.
TEST_F(XTest, FilterList) {
  auto* list = new AnyArray();
  for (const char* s : {"web1", "db1", "web22", "web"}) list->append(new Any(s));
  list->append(new Any(7));
  list->append(nullptr);
  CallResult r = call("filterList", {ref(list), ref(new VeskPattern("web[0-9]+", 0))});
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text(), "[ \"web1\", \"web22\" ]");
  EXPECT_EQ(call("filterList", {ref(new AnyArray())}).rc, kErrMissingArguments);
  EXPECT_EQ(call("filterList", {ref(new AnyArray()), str("web")}).rc, kErrNotConvertible);
  EXPECT_EQ(call("filterList", {str("web"), ref(new VeskPattern("w", 0))}).rc,
            kErrNotConvertible);
}

// construct makes a new X instance whose text is empty and whose object ID equals the prototype's.
TEST_F(XTest, UnknownMembersAndInstances) {
  EXPECT_EQ(call("nothing", {}).rc, kErrNoSuchFunction);
  Translatable* made = nullptr;
  ASSERT_EQ(_x.construct(nullptr, nullptr, &made), 0);
  char* text = made->toString(nullptr);
  EXPECT_STREQ(text, "");
  free(text);
  EXPECT_EQ(made->getObjectID(), _x.getObjectID());
  delete made;
}

}  // namespace
}  // namespace tessary
