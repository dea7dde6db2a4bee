// Array members: isArray, of (with its allocation cap), concat sharing the
// objects of its sources, slice positions and join texts.
#include <gtest/gtest.h>

#include "builtins_test_util.h"
#include "core/error_codes.h"
#include "sel/any_array_prototype.h"
#include "values/any_array.h"
#include "values/attributes.h"

namespace tessary {
namespace {

using testing::callMember;
using testing::CallResult;
using testing::dbl;
using testing::num;
using testing::ref;
using testing::str;

// An array of ints 1..n.
AnyArray* counting(int n) {
  // The ints 1 to n, appended in order.
  auto* a = new AnyArray();
  for (int i = 1; i <= n; ++i) a->append(new Any(i));
  return a;
}

class ArraysTest : public ::testing::Test {
 protected:
  CallResult call(AnyArray* self, const char* name, std::initializer_list<Any*> args) {
    // Holds a reference to self while the member runs.
    Any holder(kAnyReference, self);  // keeps self alive for the call
    return callMember(_arrays, self, name, args);
  }

  AnyArrayPrototype _arrays;
};

TEST_F(ArraysTest, Slice) {
  struct Case {
    std::initializer_list<Any*> args;
    const char* result;
  };
  // Negative positions count from the end (-2 of 3 starts at index 1), a start past the end or
  // after the end gives an empty array, -9 and 9 clamp to the whole array, and 1.5 truncates to 1.
  const Case cases[] = {
      {{}, "[ 1, 2, 3 ]"},
      {{num(1)}, "[ 2, 3 ]"},
      {{num(-2)}, "[ 2, 3 ]"},
      {{num(0), num(2)}, "[ 1, 2 ]"},
      {{num(0), num(-1)}, "[ 1, 2 ]"},
      {{num(2), num(1)}, "[  ]"},
      {{num(5)}, "[  ]"},
      {{num(-9), num(9)}, "[ 1, 2, 3 ]"},
      {{dbl(1.5)}, "[ 2, 3 ]"},
  };
  for (const Case& c : cases) {
    CallResult r = call(counting(3), "slice", c.args);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.text(), c.result);
  }
  // A numeric string is not converted to a position.
  EXPECT_EQ(call(counting(3), "slice", {str("1")}).rc, kErrNotConvertible);
}

TEST_F(ArraysTest, ConcatSharesObjectsAndChecksArguments) {
  auto* shared = new Attributes();
  AnyArray* first = counting(2);
  first->append(ref(shared));
  // The trailing empty array adds nothing, giving four elements.
  CallResult r = call(first, "concat", {ref(counting(1)), ref(new AnyArray())});
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text(), "[ 1, 2, {  }, 1 ]");
  AnyArray* result = testing::arrayOfValue(r.value.get());
  ASSERT_NE(result, nullptr);
  // Element 2 of the result refers to the same Attributes object as the source, not a copy.
  EXPECT_EQ(result->get(2)->getRefTarget(), shared);

  // A plain number among the arguments is refused, and no arguments copy the array as it is.
  EXPECT_EQ(call(counting(1), "concat", {ref(counting(1)), num(3)}).rc, kErrNotConvertible);
  EXPECT_EQ(call(counting(1), "concat", {}).text(), "[ 1 ]");
}

TEST_F(ArraysTest, JoinTexts) {
  auto* mixed = new AnyArray(1);  // one empty slot first
  mixed->append(new Any(1));
  mixed->append(new Any());
  mixed->append(new Any("s"));
  mixed->append(Any::createChar("c"));
  mixed->append(new Any(2.5));
  // The leading empty slot prints as undefined and an empty Any as null.
  EXPECT_EQ(call(mixed, "join", {}).text(), "undefined,1,null,s,c,2.5");
  EXPECT_EQ(call(counting(3), "join", {str(" - ")}).text(), "1 - 2 - 3");
  EXPECT_EQ(call(new AnyArray(), "join", {}).text(), "");
  std::string longSep(100, '+');
  // A 100-character separator keeps only its first 79 characters.
  EXPECT_EQ(call(counting(2), "join", {str(longSep.c_str())}).text(),
            "1" + std::string(79, '+') + "2");
}

TEST_F(ArraysTest, OfMakesEmptySlots) {
  // of is called on the prototype itself; a count of 3 makes three empty slots, so element 0 is
  // null.
  CallResult r = callMember(_arrays, &_arrays, "of", {num(3)});
  ASSERT_EQ(r.rc, 0);
  AnyArray* made = testing::arrayOfValue(r.value.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->count(), 3);
  EXPECT_EQ(made->get(0), nullptr);
  EXPECT_EQ(callMember(_arrays, &_arrays, "of", {}).rc, kErrMissingArguments);
  EXPECT_EQ(callMember(_arrays, &_arrays, "of", {str("3")}).rc, kErrNotConvertible);
  // One over kMaxNewElements and a 2^40 long are refused before anything is allocated.
  EXPECT_EQ(callMember(_arrays, &_arrays, "of", {num(AnyArrayPrototype::kMaxNewElements + 1)}).rc,
            kErrIllegalArgument);
  EXPECT_EQ(callMember(_arrays, &_arrays, "of", {testing::lng(1LL << 40)}).rc,
            kErrIllegalArgument);
}

TEST_F(ArraysTest, IsArrayAndTargets) {
  EXPECT_TRUE(call(counting(1), "isArray", {}).value->getBool());
  // isArray checks self when called on an array, and its argument when called on the prototype.
  EXPECT_TRUE(callMember(_arrays, &_arrays, "isArray", {ref(counting(0))}).value->getBool());
  EXPECT_FALSE(callMember(_arrays, &_arrays, "isArray", {num(1)}).value->getBool());
  // The array as a value, the way a script's target arrives.
  Any value(kAnyReference, counting(2));
  EXPECT_EQ(callMember(_arrays, &value, "join", {}).text(), "1,2");
  Any number(1);
  EXPECT_EQ(callMember(_arrays, &number, "join", {}).rc, kErrNoSuchFunction);
  EXPECT_EQ(call(counting(1), "push", {num(1)}).rc, kErrNoSuchFunction);
}

}  // namespace
}  // namespace tessary
