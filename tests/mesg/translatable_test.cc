// What an object answers for operations its class does not support.
#include "mesg/translatable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tessary {
namespace {

// Values and prototypes come from other layers; here they are addresses
// that are only recorded, never used.
Any* fakeValue(int n) { return reinterpret_cast<Any*>(static_cast<uintptr_t>(0x1000 + n)); }

// Overrides nothing, so every call reaches the Translatable defaults.
class Plain : public Translatable {};

// Supplies only an object id, which the prototype finder and class namer receive.
class Identified : public Translatable {
 public:
  int getObjectID() const override { return 2000; }
};

// Only reports itself as a prototype, which changes its type and class names.
class Prototype : public Translatable {
 public:
  bool isPrototype() const override { return true; }
};

// One unsupported operation: a name for failure messages, a call taking the output slot, and the
// code it must return.
struct Slot {
  const char* name;
  std::function<int(Translatable&, Any**)> call;
  int result;
};

TEST(TranslatableTest, UnsupportedOperationsAnswerTheirCodes) {
  Plain object;
  const Slot slots[] = {
      {"callMemberFn", [](Translatable& t, Any** out) { return t.callMemberFn(nullptr, out, &t, "f", nullptr); }, 111},
      {"call", [](Translatable& t, Any** out) { return t.call(nullptr, nullptr, nullptr, out); }, 108},
      {"getField", [](Translatable& t, Any** out) { return t.getField(nullptr, out, "x"); }, 50},
      {"getArrayElement", [](Translatable& t, Any** out) { return t.getArrayElement(nullptr, out, nullptr); }, 21},
      {"findNext", [](Translatable& t, Any** out) { return t.findNext(nullptr, out, nullptr); }, 21},
  };
  for (const Slot& slot : slots) {
    // The output starts non-null, so each refused call must itself clear it to null. The expected
    // codes are 111 for callMemberFn, 108 for call, 50 for getField and 21 for the rest.
    Any* out = fakeValue(0);
    EXPECT_EQ(slot.call(object, &out), slot.result) << slot.name;
    EXPECT_EQ(out, nullptr) << slot.name;
  }
  // made starts pointing at the object, so that clearing it to null is observable.
  Translatable* made = &object;
  EXPECT_EQ(object.clone(nullptr, &made), 21);
  EXPECT_EQ(made, nullptr);
  bool equal;
  int order;
  EXPECT_EQ(object.isEqual(nullptr, &equal, &object), 21);
  EXPECT_EQ(object.compareTo(nullptr, &order, &object), 21);
  made = &object;
  EXPECT_EQ(object.construct(nullptr, nullptr, &made), 21);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(object.getObjectID(), -1);
  EXPECT_FALSE(object.copyToJavaAsRef());
  EXPECT_FALSE(object.isAssignable());
  EXPECT_FALSE(object.isPrototype());
}

// A value handed to a setter belongs to the object, which releases it even
// when it cannot store it.
TEST(TranslatableTest, RefusedSettersReleaseTheirValue) {
  // Static so the capture-free lambda below can record into it.
  static std::vector<Any*> released;
  released.clear();
  setValueReleaser([](Any* v) { released.push_back(v); });
  Plain object;
  EXPECT_EQ(object.setField(nullptr, "x", fakeValue(1)), 21);
  EXPECT_EQ(object.setArrayElement(nullptr, nullptr, fakeValue(2)), 21);
  // A refused null value gives 21 too, but nothing is released, so the list holds only the two
  // non-null values.
  EXPECT_EQ(object.setField(nullptr, "x", nullptr), 21);
  EXPECT_EQ(released, (std::vector<Any*>{fakeValue(1), fakeValue(2)}));
  setValueReleaser(nullptr);
}

TEST(TranslatableTest, PrototypeFieldComesFromTheExpressionLanguage) {
  static int askedFor;
  askedFor = 0;
  // The finder records the id it was asked for and returns a fake value. Only the field
  // "prototype" on an object whose id is not -1 reaches it, and without a finder that field
  // answers 50.
  setPrototypeFinder([](Parser*, int id, Any** out) {
    askedFor = id;
    *out = fakeValue(id);
    return 0;
  });
  Identified identified;
  Plain plain;
  Any* out = nullptr;
  EXPECT_EQ(identified.getField(nullptr, &out, "prototype"), 0);
  EXPECT_EQ(askedFor, 2000);
  EXPECT_EQ(out, fakeValue(2000));
  EXPECT_EQ(identified.getField(nullptr, &out, "other"), 50);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(plain.getField(nullptr, &out, "prototype"), 50);  // id -1 has no prototype
  setPrototypeFinder(nullptr);
  EXPECT_EQ(identified.getField(nullptr, &out, "prototype"), 50);
}

TEST(TranslatableTest, TypeAndClassNames) {
  Identified identified;
  Prototype prototype;
  EXPECT_STREQ(identified.getTypeOf(nullptr), "object");
  EXPECT_STREQ(identified.getClassOf(nullptr), "object");
  EXPECT_STREQ(prototype.getTypeOf(nullptr), "undefined");
  EXPECT_STREQ(prototype.getClassOf(nullptr), "prototype");
  // When the namer returns null, getClassOf falls back to "object".
  setClassNamer([](int id) -> const char* { return id == 2000 ? "Task" : nullptr; });
  EXPECT_STREQ(identified.getClassOf(nullptr), "Task");
  EXPECT_STREQ(Plain().getClassOf(nullptr), "object");
  setClassNamer(nullptr);
}

TEST(TranslatableTest, TextFormsOfAnObjectWithoutOneAreFreshAndWellFormed) {
  Plain object;
  // Each call returns a fresh heap string that the caller frees with std::free, so the two results
  // are distinct buffers even with equal text.
  char* text = object.toString(nullptr);
  char* json = object.toJSON(nullptr);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(json, nullptr);
  EXPECT_NE(text, json);
  EXPECT_STREQ(text, "{}");
  EXPECT_STREQ(json, "{}");
  std::free(text);
  std::free(json);
}

// adjustRefCount returns the new count (0 + 2 = 2, then 2 - 1 = 1). Copy construction and
// assignment both leave the copy at 0.
TEST(TranslatableTest, ReferenceCountStartsAtZeroAndIsNotCopied) {
  Plain object;
  EXPECT_EQ(object.refCount(), 0);
  EXPECT_EQ(object.adjustRefCount(2), 2);
  Plain copy(object);
  EXPECT_EQ(copy.refCount(), 0);
  copy = object;
  EXPECT_EQ(copy.refCount(), 0);
  EXPECT_EQ(object.adjustRefCount(-1), 1);
}

}  // namespace
}  // namespace tessary
