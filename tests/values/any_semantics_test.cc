// Equality, hashing, copies, counts, lazy objects and what the expression
// language sees of values.
#include <cmath>
#include <limits>
#include <thread>

#include "values/java_object.h"
#include "values/values_test_support.h"

namespace tessary {
namespace {

using testing::text;

class ValueTest : public testing::ValuesTest {};

// Takes ownership of the raw value, sets its subtype in place and wraps it, so a case table can
// hold values whose subtype no constructor gives.
std::unique_ptr<Any> withSubtype(Any* v, int subtype) {
  v->setSubtype(subtype);
  return std::unique_ptr<Any>(v);
}

TEST_F(ValueTest, Equality) {
  // Both references in the "same target" case point at this one map, so their equality comes from
  // sharing a target rather than from equal content.
  auto* shared = new Attributes();
  // Braced initializers run left to right, so the copy for "equal arrays" is made before the
  // second value takes ownership of array; the two values then hold distinct arrays with equal
  // elements.
  auto* array = new AnyArray();
  array->append(new Any(1));
  struct Case {
    const char* what;
    std::unique_ptr<Any> a, b;
    bool equal;
  } cases[] = {
      {"int32 and int64", std::make_unique<Any>(5), std::make_unique<Any>(5LL), false},
      {"subtypes differ", withSubtype(new Any("x"), 1), withSubtype(new Any("x"), 6), false},
      {"null and undefined", std::make_unique<Any>(), std::unique_ptr<Any>(Any::createUndefined()),
       false},
      {"texts", std::make_unique<Any>("x"), std::make_unique<Any>("x"), true},
      {"no texts", std::make_unique<Any>(static_cast<const char*>(nullptr)),
       std::make_unique<Any>(static_cast<const char*>(nullptr)), true},
      {"text and no text", std::make_unique<Any>(""),
       std::make_unique<Any>(static_cast<const char*>(nullptr)), false},
      {"NaN", std::make_unique<Any>(std::nan("")), std::make_unique<Any>(std::nan("")), false},
      {"zeros", std::make_unique<Any>(0.0), std::make_unique<Any>(-0.0), true},
      {"same target", std::make_unique<Any>(new ObjRef(shared)),
       std::make_unique<Any>(new ObjRef(shared)), true},
      {"equal arrays", std::make_unique<Any>(kAnyArrayType, new AnyArray(*array)),
       std::make_unique<Any>(kAnyArrayType, array), true},
      {"objects held directly", std::make_unique<Any>(OBJ_ATTRIBUTES_ID, new Attributes()),
       std::make_unique<Any>(OBJ_ATTRIBUTES_ID, new Attributes()), false},
  };
  // Equality weighs type and subtype as well as payload: 5 as int32 differs from 5 as int64, null
  // differs from undefined, an empty text differs from no text, NaN differs from itself, 0.0
  // equals -0.0, and two empty maps held directly compare unequal.
  for (Case& c : cases) EXPECT_EQ(*c.a == *c.b, c.equal) << c.what;
}

TEST_F(ValueTest, HashValues) {
  struct Case {
    const char* what;
    std::unique_ptr<Any> v;
    int hash;
  } cases[] = {
      {"true", std::make_unique<Any>(true), 1},
      {"int32", std::make_unique<Any>(-5), -5},
      {"int64", std::make_unique<Any>(0x1234567800000001LL), 0x12345679},
      {"double", std::make_unique<Any>(-2.9), -2},
      {"double beyond 2^63", std::make_unique<Any>(1e19), static_cast<int>(10000000000000000000ULL)},
      {"NaN", std::make_unique<Any>(std::nan("")), 0},
      {"infinity", std::make_unique<Any>(std::numeric_limits<float>::infinity()), 0},
      {"string", std::make_unique<Any>("abc"), 193485963},
      {"no text", std::make_unique<Any>(static_cast<const char*>(nullptr)), 0},
      {"null", std::make_unique<Any>(), 0},
  };
  // Worked hashes: the int64 0x1234567800000001 gives 0x12345679, its high half 0x12345678 folded
  // into the low half 1; -2.9 truncates toward zero to -2; 1e19, past the int64 range, hashes as
  // the low 32 bits of its unsigned value; NaN, infinity, null and a string without text all give
  // 0.
  for (Case& c : cases) EXPECT_EQ(c.v->hashValue(), c.hash) << c.what;
}

TEST_F(ValueTest, DeepCopiesShareOnlyReferences) {
  auto* inner = new AnyArray();
  inner->append(new Any("e"));
  inner->append(nullptr);
  // The value takes ownership of inner, which is still used below to change the original after the
  // copy.
  Any array(kAnyArrayType, inner);
  Any copy(array);
  ASSERT_NE(copy.getArray(), nullptr);
  // Copying an array value copies the AnyArray itself, so the copy has its own pointer.
  EXPECT_NE(copy.getArray(), inner);
  EXPECT_TRUE(copy == array);
  // The null slot is copied as null, not as a null value.
  EXPECT_EQ(copy.getArray()->get(1), nullptr);
  inner->get(0)->set(1);
  // The original's first element became 1, yet the copy still prints "e", so the copy shares no
  // elements.
  EXPECT_EQ(text(copy), "[ \"e\", null ]");

  auto* map = new Attributes();
  Any ref(new ObjRef(map));
  Any refCopy(ref);
  EXPECT_EQ(refCopy.getRefTarget(), map);
  // Copying a reference shares its target: ref and refCopy are now the two holders.
  EXPECT_EQ(map->refCount(), 2);

  // Objects held directly are copied through their translator.
  Any held(OBJ_ATTRIBUTES_ID, new Attributes());
  Translatable* obj = nullptr;
  held.getObject(&obj);
  static_cast<Attributes*>(obj)->setAttribute("k", 1, 0);
  Any heldCopy(held);
  Translatable* copied = nullptr;
  ASSERT_TRUE(heldCopy.getObject(&copied));
  EXPECT_NE(copied, obj);
  // The copy carries the member set on the original, not just its type.
  EXPECT_EQ(text(heldCopy), "{ \"k\" : 1 }");

  Translatable* cloned = nullptr;
  // clone returns 0 on success; once the clone is deleted the count is back at 2, so nothing the
  // clone held on map outlives it.
  ASSERT_EQ(ref.clone(nullptr, &cloned), 0);
  delete cloned;
  EXPECT_EQ(map->refCount(), 2);
}

TEST_F(ValueTest, LastHandleDeletesTheTarget) {
  // Number of Attributes alive before the test; comparing it at the end shows whether map was
  // freed.
  int maps = Attributes::liveMaps();
  auto* map = new Attributes();
  {
    ObjRef a(map);
    ObjRef b(a);
    ObjRef c;
    c = b;
    // Self-assignment must leave the count at 3 and the target alive.
    c = c;
    EXPECT_EQ(map->refCount(), 3);
    // Releases b's hold, one fewer holder.
    b.set(nullptr);
    a.adjustLock(1);
    // A balanced lock adjustment leaves the reference count untouched, which the next check
    // confirms.
    a.adjustLock(-1);
    EXPECT_EQ(map->refCount(), 2);
  }
  // a and c, the last holders, left scope above, so the map was deleted and the live count is back
  // where it began.
  EXPECT_EQ(Attributes::liveMaps(), maps);
}

TEST_F(ValueTest, CountsHoldAcrossThreads) {
  auto* map = new Attributes();
  ObjRef keep(map);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([map] {
      // Each iteration takes and drops one hold; 4 threads of 20000 such pairs race on one count,
      // which must net to zero.
      for (int i = 0; i < 20000; ++i) ObjRef r(map);
    });
  for (auto& t : threads) t.join();
  // Only keep still holds the map.
  EXPECT_EQ(map->refCount(), 1);
}

TEST_F(ValueTest, ObjectOfAnIdIsFoundHeldOrBehindAReference) {
  auto* map = new Attributes();
  auto* array = new AnyArray();
  // heldMap, heldArray, mapRef and arrayRef share map and array, so each case asks about the same
  // two objects.
  const Any heldMap(OBJ_ATTRIBUTES_ID, map);
  const Any heldArray(kAnyArrayType, array);
  const Any mapRef(new ObjRef(map));
  const Any arrayRef(new ObjRef(array));
  const Any emptyRef(new ObjRef());
  const Any number(5);
  const Any text("x");
  struct Case {
    const char* what;
    const Any& value;
    int id;
    Translatable* found;
  } cases[] = {
      {"map held", heldMap, OBJ_ATTRIBUTES_ID, map},
      {"map held, an array asked for", heldMap, OBJ_ANYARRAY_ID, nullptr},
      {"array held", heldArray, OBJ_ANYARRAY_ID, array},
      {"map referred to", mapRef, OBJ_ATTRIBUTES_ID, map},
      {"map referred to, an array asked for", mapRef, OBJ_ANYARRAY_ID, nullptr},
      {"array referred to", arrayRef, OBJ_ANYARRAY_ID, array},
      {"reference without target", emptyRef, OBJ_ATTRIBUTES_ID, nullptr},
      {"number", number, OBJ_ATTRIBUTES_ID, nullptr},
      {"number, its own type asked for", number, kAnyInt32, nullptr},
      {"text", text, OBJ_ANYARRAY_ID, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // getObjectOf finds the object whether held directly or behind a reference, but only when its
    // id matches; an empty reference, a number or a text gives nullptr, even when asked for the
    // value's own type code.
    EXPECT_EQ(c.value.getObjectOf(c.id), c.found);
  }
}

TEST_F(ValueTest, TakeObjectHandsOverOnlyWhatNobodyShares) {
  Any held(OBJ_JAVAOBJECT_ID, JavaObject::copyOf("ab", 2));
  Translatable* obj = nullptr;
  // The held JavaObject goes to the caller with refCount 0, so the caller frees it with
  // releaseRef.
  ASSERT_TRUE(held.takeObject(&obj));
  EXPECT_EQ(obj->refCount(), 0);
  Translatable* left = nullptr;
  EXPECT_FALSE(held.getObject(&left));  // the value holds nothing now
  releaseRef(obj);

  auto* map = new Attributes();
  ObjRef other(map);
  Any shared(new ObjRef(map));
  // Refused while other also holds the map.
  EXPECT_FALSE(shared.takeObject(&obj));
  other.set(nullptr);
  // With only the value's own reference left, the map is handed over and the caller owns it, hence
  // the delete below.
  ASSERT_TRUE(shared.takeObject(&obj));
  EXPECT_EQ(obj, map);
  delete map;

  Any undefined;
  // Moving from a temporary undefined value leaves a value that holds no object.
  undefined.takeFrom(*std::unique_ptr<Any>(Any::createUndefined()));
  EXPECT_FALSE(undefined.getObject(&obj));
}

TEST_F(ValueTest, TakeFromMovesOwnership) {
  Any source("text");
  Any target(1);
  target.takeFrom(source);
  EXPECT_EQ(text(target), "\"text\"");
  EXPECT_EQ(source.getType(), kAnyString);
  // After the move the source keeps its string type but has no text.
  EXPECT_EQ(source.getText(), nullptr);
}

TEST_F(ValueTest, CreateReferenceCopiesOrShares) {
  auto* map = new Attributes();
  Any ref(new ObjRef(map));
  std::unique_ptr<Any> r(ref.createReference());
  // A reference value yields a new reference to the same target.
  EXPECT_EQ(r->getRefTarget(), map);

  auto dated = withSubtype(new Any(5LL), kMtsDate);
  r.reset(dated->createReference());
  // A scalar, here an int64 with the date subtype, is copied whole, subtype included.
  EXPECT_TRUE(*r == *dated);

  Any array(kAnyArrayType, new AnyArray());
  r.reset(array.createReference());
  // A value holding an array or object directly gives an undefined value instead of a reference.
  EXPECT_EQ(r->getType(), kAnyUndefined);
  Any object(OBJ_JAVAOBJECT_ID, JavaObject::copyOf("x", 1));
  r.reset(object.createReference());
  EXPECT_EQ(r->getType(), kAnyUndefined);
}

TEST_F(ValueTest, CreateForVariableAssign) {
  auto date = withSubtype(new Any(5LL), kMtsDate);
  std::unique_ptr<Any> v(Any::createForVariableAssign(date.get()));
  EXPECT_EQ(v->getType(), kAnyInt64);
  // The date subtype is dropped while the int64 payload stays.
  EXPECT_EQ(v->getSubtype(), 0);
  auto ch = std::unique_ptr<Any>(Any::createChar("c"));
  v.reset(Any::createForVariableAssign(ch.get()));
  EXPECT_EQ(v->getType(), kAnyString);
  // A char becomes an ordinary string with the plain-string subtype.
  EXPECT_EQ(v->getSubtype(), kMtsPlainString);
  auto undefined = std::unique_ptr<Any>(Any::createUndefined());
  v.reset(Any::createForVariableAssign(undefined.get()));
  // undefined is assigned as null.
  EXPECT_EQ(v->getType(), kAnyNull);
  Any array(kAnyArrayType, new AnyArray());
  // An array held directly gives no value at all.
  EXPECT_EQ(Any::createForVariableAssign(&array), nullptr);
}

TEST_F(ValueTest, SetSignWraps) {
  Any i(std::numeric_limits<int>::min());
  i.setSign(-1);
  // Negating INT_MIN wraps back to INT_MIN; int64 behaves the same below.
  EXPECT_EQ(i.getInt32(), std::numeric_limits<int>::min());
  Any l(std::numeric_limits<long long>::min());
  l.setSign(-1);
  EXPECT_EQ(l.getInt64(), std::numeric_limits<long long>::min());
  Any d(2.5);
  d.setSign(-1);
  EXPECT_EQ(d.getDouble(), -2.5);
  Any s("x");
  s.setSign(-1);
  // setSign leaves a string as it was.
  EXPECT_EQ(text(s), "\"x\"");
}

TEST_F(ValueTest, FieldsOfValues) {
  Any* out = nullptr;
  Any s("h\xc3\xa9");
  ASSERT_EQ(s.getField(nullptr, &out, "length"), 0);
  // length counts bytes: "h" plus the two bytes after it give 3.
  EXPECT_EQ(out->getInt32(), 3);
  delete out;
  Any null;
  // Reading a field of null reports a read of undefined.
  EXPECT_EQ(null.getField(nullptr, &out, "x"), kErrReadOfUndefined);
  std::unique_ptr<Any> encoded(Any::createEncoded(7777, "\x09\x00\x00\x1e\x61\x0a", 6));
  // A value still encoded for a type with no translator refuses field reads with a type mismatch.
  EXPECT_EQ(encoded->getField(nullptr, &out, "x"), kErrTypeMismatch);
  // An int32 has no properties at all.
  EXPECT_EQ(Any(1).getField(nullptr, &out, "x"), kErrNoSuchProperty);
}

TEST_F(ValueTest, ArrayElements) {
  // Three slots; slot 2 is never filled.
  AnyArray array(3);
  array.replace(0, new Any("zero"));
  array.replace(1, new Any(kAnyArrayType, new AnyArray()));
  Any* out = nullptr;
  // Resets out so a failed read cannot leave a stale pointer, then frees whatever the read
  // produced.
  auto get = [&](Any index) {
    out = nullptr;
    int r = array.getArrayElement(nullptr, &out, &index);
    std::string t = r != 0 ? "error " + std::to_string(r) : text(*out);
    delete out;
    return t;
  };
  EXPECT_EQ(get(Any(0)), "\"zero\"");
  EXPECT_EQ(get(Any(0x100000000LL)), "\"zero\"");  // low 32 bits
  EXPECT_EQ(get(Any(2)), "undefined");              // missing element
  EXPECT_EQ(get(Any(3)), "undefined");
  // Past the end and negative indexes read as undefined rather than failing.
  EXPECT_EQ(get(Any(-1)), "undefined");
  EXPECT_EQ(get(Any(1)), "undefined");  // an array held directly is refused
  // A text index is refused with an error code.
  EXPECT_EQ(get(Any("0")), "error 24");

  Any three(3), wide(1LL), zero(0);
  int before = Any::liveValues();
  EXPECT_EQ(array.setArrayElement(nullptr, &three, new Any(1)), kErrIndexOutOfRange);
  EXPECT_EQ(array.setArrayElement(nullptr, &wide, new Any(1)), kErrIllegalArgument);
  // Failed stores free the value passed in, so the live count is unchanged; an int64 index is
  // refused even though reads accept one.
  EXPECT_EQ(Any::liveValues(), before);
  EXPECT_EQ(array.setArrayElement(nullptr, &zero, new Any(7)), 0);
  EXPECT_EQ(text(*array.get(0)), "7");
  EXPECT_EQ(Any::liveValues(), before);  // the old element went

  ASSERT_EQ(array.getField(nullptr, &out, "length"), 0);
  // length is the slot count, empty slots included.
  EXPECT_EQ(out->getInt32(), 3);
  delete out;
}

TEST_F(ValueTest, TypeAndClassNames) {
  auto* map = new Attributes();
  struct Case {
    std::unique_ptr<Any> v;
    const char* type;
    const char* cls;
  } cases[] = {
      {std::make_unique<Any>(), "object", "null"},
      {std::make_unique<Any>(true), "boolean", "boolean"},
      {std::make_unique<Any>(1), "number", "int32"},
      {withSubtype(new Any(1), kMtsDate), "number", "date"},
      {withSubtype(new Any(1LL), kMtsDate), "date", "date"},
      {std::make_unique<Any>(1LL), "number", "int64"},
      {std::make_unique<Any>(1.0f), "number", "float"},
      {std::make_unique<Any>(1.0), "number", "double"},
      {std::make_unique<Any>("s"), "string", "string"},
      {std::unique_ptr<Any>(Any::createChar("c")), "string", "char"},
      {std::unique_ptr<Any>(Any::createUndefined()), "undefined", "undefined"},
      {std::make_unique<Any>(new ObjRef(map)), "object", "object"},
      {std::make_unique<Any>(kAnyArrayType, new AnyArray()), "object", "array"},
      {std::make_unique<Any>(OBJ_JAVAOBJECT_ID, JavaObject::copyOf("", 0)), "object", "nodef"},
      {std::unique_ptr<Any>(Any::createEncoded(7777, "\x09\x00\x00\x1e\x61\x0a", 6)),
       "nativeJava", "nativeJava"},
  };
  for (Case& c : cases) {
    // typeof mostly follows JavaScript, but an int64 with the date subtype reports "date" while an
    // int32 with it stays "number"; class names give the storage type, "nodef" for a JavaObject
    // and "nativeJava" for a value still encoded.
    EXPECT_STREQ(c.v->getTypeOf(nullptr), c.type) << text(*c.v);
    EXPECT_STREQ(c.v->getClassOf(nullptr), c.cls) << text(*c.v);
  }
}

}  // namespace
}  // namespace tessary
