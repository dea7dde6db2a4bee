// Math: which arguments count as numbers, the results of each function,
// min and max stopping at the first non-number, random's range, and the
// constants on the prototype and on instances.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "builtins_test_util.h"
#include "core/error_codes.h"
#include "sel/js_math.h"

namespace tessary {
namespace {

using testing::callMember;
using testing::CallResult;
using testing::dbl;
using testing::lng;
using testing::num;
using testing::str;
using testing::typedText;

class MathTest : public ::testing::Test {
 protected:
  CallResult call(const char* name, std::initializer_list<Any*> args) {
    // The prototype is both the holder of the members and their target.
    return callMember(_math, &_math, name, args);
  }
  // Expects success and a double result; without a value it returns NaN, which makes the
  // comparison fail.
  double value(const char* name, std::initializer_list<Any*> args) {
    CallResult r = call(name, args);
    EXPECT_EQ(r.rc, 0) << name;
    if (r.value == nullptr) return NAN;
    EXPECT_EQ(r.value->getType(), kAnyDouble) << name;
    return r.value->getDouble();
  }

  JSMathPrototype _math;
};

TEST_F(MathTest, Results) {
  struct Case {
    const char* name;
    std::initializer_list<Any*> args;
    double result;
  };
  // round takes halves away from zero (-2.5 gives -3), long, float and float or double typed texts
  // count as numbers, and max and min stop at the first non-number, so "x" hides 9 and the empty
  // Any hides -9.
  const Case cases[] = {
      {"abs", {num(-2)}, 2.0},
      {"abs", {lng(-5)}, 5.0},
      {"abs", {new Any(-1.5f)}, 1.5},
      {"round", {dbl(-2.5)}, -3.0},
      {"round", {dbl(2.5)}, 3.0},
      {"round", {dbl(-2.4)}, -2.0},
      {"ceil", {dbl(1.1)}, 2.0},
      {"floor", {dbl(-1.1)}, -2.0},
      {"pow", {num(2), num(10)}, 1024.0},
      {"atan2", {num(1), num(1)}, M_PI / 4},
      {"sqrt", {num(9)}, 3.0},
      {"exp", {num(0)}, 1.0},
      {"log", {dbl(M_E)}, 1.0},
      {"cos", {num(0)}, 1.0},
      {"sin", {num(0)}, 0.0},
      {"tan", {num(0)}, 0.0},
      {"acos", {num(1)}, 0.0},
      {"asin", {num(0)}, 0.0},
      {"atan", {num(0)}, 0.0},
      {"max", {num(1), num(5), str("x"), num(9)}, 5.0},
      {"max", {num(1)}, 1.0},
      {"min", {num(4), dbl(-1.5), lng(2)}, -1.5},
      {"min", {num(4), new Any(), num(-9)}, 4.0},
      {"abs", {testing::typedText("-2.5", kMtsFloatText)}, 2.5},
      {"abs", {testing::typedText("-3", kMtsDoubleText)}, 3.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(value(c.name, c.args), c.result) << c.name;
}

TEST_F(MathTest, ArgumentsMustBeNumbers) {
  struct Case {
    const char* name;
    std::initializer_list<Any*> args;
  };
  // A numeric string, an int32 typed text, a bool or an empty Any is refused, as is a missing
  // second argument; random needs one argument.
  const Case cases[] = {
      {"abs", {}},
      {"abs", {str("2")}},
      {"abs", {typedText("2", kMtsInt32Text)}},
      {"abs", {new Any(true)}},
      {"abs", {new Any()}},
      {"pow", {num(2)}},
      {"atan2", {num(1), str("1")}},
      {"max", {str("1"), num(2)}},
      {"random", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.name, c.args).rc, kErrIllegalArgument) << c.name;
  // Functions outside the table report no such function rather than an illegal argument.
  EXPECT_EQ(call("hypot", {num(1)}).rc, kErrNoSuchFunction);
  EXPECT_EQ(call("charAt", {num(1)}).rc, kErrNoSuchFunction);
}

TEST_F(MathTest, RandomStaysInUnitInterval) {
  // Over 1000 draws every value lies in [0, 1], and the spread must reach below 0.1 and above 0.9.
  double low = 1, high = 0;
  for (int i = 0; i < 1000; ++i) {
    double r = value("random", {num(0)});
    ASSERT_GE(r, 0.0);
    ASSERT_LE(r, 1.0);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_LT(low, 0.1);
  EXPECT_GT(high, 0.9);
}

TEST_F(MathTest, ConstantsOnPrototypeAndInstances) {
  Translatable* made = nullptr;
  // construct gives an instance that is not a prototype but shares the prototype's object ID; the
  // caller owns it.
  ASSERT_EQ(_math.construct(nullptr, nullptr, &made), 0);
  std::unique_ptr<Translatable> instance(made);
  EXPECT_FALSE(instance->isPrototype());
  EXPECT_EQ(instance->getObjectID(), _math.getObjectID());
  const Translatable* objects[] = {&_math, made};
  for (const Translatable* object : objects) {
    Any* out = nullptr;
    // Both prototype and instance answer the constants; getField hands back a new Any that the
    // caller deletes, and an unknown name such as TAU reports no such property.
    ASSERT_EQ(object->getField(nullptr, &out, "PI"), 0);
    EXPECT_DOUBLE_EQ(out->getDouble(), M_PI);
    delete out;
    ASSERT_EQ(object->getField(nullptr, &out, "SQRT1_2"), 0);
    EXPECT_DOUBLE_EQ(out->getDouble(), M_SQRT1_2);
    delete out;
    EXPECT_EQ(object->getField(nullptr, &out, "TAU"), kErrNoSuchProperty);
  }
}

}  // namespace
}  // namespace tessary
