// Values over the wire: every type round trips, objects of unknown codes pass
// through untouched, and malformed input is refused.
#include <cmath>
#include <cstring>

#include "core/error_codes.h"
#include "values/java_object.h"
#include "values/values_test_support.h"

namespace tessary {
namespace {

using testing::Bytes;
using testing::decode;
using testing::encode;
using testing::hex;
using testing::roundTrip;
using testing::text;

class WireTest : public testing::ValuesTest {};

// Same helper as in the text tests: subtype set in place, ownership kept by the caller.
Any* withSubtype(Any* v, int subtype) {
  v->setSubtype(subtype);
  return v;
}

TEST_F(WireTest, EveryKindOfValueRoundTrips) {
  auto* map = new Attributes();
  // The member's hint 7 is part of what must come back.
  map->setAttribute("a", 1, 7);
  auto* array = new AnyArray();
  array->append(new Any("e"));
  array->append(nullptr);
  // Cases include the subtype 65534, the largest a frame accepts, and a string without text.
  std::unique_ptr<Any> values[] = {
      std::make_unique<Any>(),
      std::unique_ptr<Any>(Any::createUndefined()),
      std::make_unique<Any>(true),
      std::make_unique<Any>(-7),
      std::make_unique<Any>(-(1LL << 40)),
      std::unique_ptr<Any>(withSubtype(new Any(-86400000LL), kMtsDate)),
      std::make_unique<Any>(1.25f),
      std::make_unique<Any>(-1e300),
      std::make_unique<Any>(std::numeric_limits<double>::infinity()),
      std::make_unique<Any>("text"),
      std::make_unique<Any>(""),
      std::make_unique<Any>(static_cast<const char*>(nullptr)),
      std::unique_ptr<Any>(withSubtype(new Any("22"), kMtsInt32Text)),
      std::unique_ptr<Any>(withSubtype(new Any(3), 65534)),
      std::unique_ptr<Any>(Any::createChar("\xc3\xa9")),
      std::make_unique<Any>(kAnyArrayType, array),
  };
  for (auto& v : values) {
    auto back = roundTrip(*v);
    ASSERT_NE(back, nullptr) << text(*v);
    EXPECT_TRUE(*back == *v) << text(*v) << " came back as " << text(*back);
    EXPECT_EQ(back->getType(), v->getType());
    // Each value must come back equal, with the same type and subtype.
    EXPECT_EQ(back->getSubtype(), v->getSubtype());
  }
  // Objects stay encoded until first use, then equal what was sent.
  Any byRef(new ObjRef(map));
  auto back = roundTrip(byRef);
  // A reference arrives still encoded, its object not yet built.
  EXPECT_TRUE(back->isEncoded());
  Translatable* obj = nullptr;
  ASSERT_TRUE(back->getObject(&obj));
  EXPECT_EQ(back->getType(), kAnyReference);
  EXPECT_FALSE(back->isEncoded());
  ASSERT_EQ(obj->getObjectID(), OBJ_ATTRIBUTES_ID);
  EXPECT_TRUE(*static_cast<Attributes*>(obj) == *map);
  // Decoding builds a new map, equal to but distinct from the one sent.
  EXPECT_NE(obj, map);

  Any held(OBJ_JAVAOBJECT_ID, JavaObject::copyOf("\xac\xed\x00\x05", 4));
  back = roundTrip(held);
  ASSERT_TRUE(back->getObject(&obj));
  bool equal = false;
  Translatable* original = nullptr;
  held.getObject(&original);
  // isEqual returns 0 on success and reports equality through equal.
  EXPECT_EQ(obj->isEqual(nullptr, &equal, original), 0);
  EXPECT_TRUE(equal);
  // A held JavaObject comes back held, not as a reference.
  EXPECT_EQ(back->getType(), OBJ_JAVAOBJECT_ID);
}

TEST_F(WireTest, IntegerIsWrittenAsTheFieldsOfObject1000) {
  Any v(5);
  // Pins the exact bytes for an int32 value, so any change to the frame layout fails here.
  EXPECT_EQ(encode(OBJ_ANY_ID, &v),
            hex("09 000003E8  0B 01 02 00000003  0B 02 02 00000005  0B 03 02 00000000  0A"));
}

TEST_F(WireTest, MissingSubtypeReadsAsZero) {
  // A frame without the subtype field must still read, with subtype defaulting to 0.
  Bytes bytes = hex("09 000003E8  0B 01 02 00000003  0B 02 02 00000009  0A");
  auto v = decode(OBJ_ANY_ID, bytes);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(static_cast<Any*>(v.get())->getInt32(), 9);
  EXPECT_EQ(static_cast<Any*>(v.get())->getSubtype(), 0);
}

// An object of a type code this process has no translator for.
const char* const kForeignObject = "09 00001E61  0B 01 02 00000005  0B 02 06 00000002 6869  0A";

TEST_F(WireTest, ObjectOfUnknownCodePassesThroughByteIdentical) {
  // The foreign object is nested in an Any frame whose type matches its code and whose subtype is
  // 42, as checked below.
  Bytes bytes = hex("09 000003E8  0B 01 02 00001E61  0B 02 " + std::string(kForeignObject) +
                    " 0B 03 02 0000002A  0A");
  auto read = decode(OBJ_ANY_ID, bytes);
  ASSERT_NE(read, nullptr);
  auto* v = static_cast<Any*>(read.get());
  EXPECT_TRUE(v->isEncoded());
  EXPECT_EQ(v->getType(), 7777);
  EXPECT_EQ(v->getSubtype(), 42);
  EXPECT_STREQ(v->getTypeOf(nullptr), "nativeJava");
  // With no translator the value stays encoded, keeps type and subtype, and re-encodes to the very
  // same bytes.
  EXPECT_EQ(encode(OBJ_ANY_ID, v), bytes);
  // A copy carries the same bytes; a failed decode keeps them.
  Any copy(*v);
  EXPECT_EQ(encode(OBJ_ANY_ID, &copy), bytes);
  Translatable* obj = nullptr;
  EXPECT_FALSE(copy.getObject(&obj));
  EXPECT_EQ(encode(OBJ_ANY_ID, &copy), bytes);
  // An encoded value equals nothing, not even itself.
  EXPECT_FALSE(*v == *v);
}

// A reference value whose object is the map {x: "y"}, as a message carries it.
Bytes referenceToMapBytes() {
  // Encodes the map with its own translator and splices it into a hand-written Any frame.
  Attributes map;
  map.setAttribute("x", "y", 0);
  Bytes object = encode(OBJ_ATTRIBUTES_ID, &map);
  Bytes bytes = hex("09 000003E8  0B 01 02 00000008  0B 02");
  bytes.insert(bytes.end(), object.begin(), object.end());
  Bytes tail = hex("0A");
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST_F(WireTest, ReferenceTakesTheTranslatorFromTheObjectBytes) {
  auto read = decode(OBJ_ANY_ID, referenceToMapBytes());
  auto* v = static_cast<Any*>(read.get());
  Translatable* obj = nullptr;
  ASSERT_TRUE(v->getObject(&obj));
  EXPECT_EQ(v->getType(), kAnyReference);
  ASSERT_NE(v->getRef(), nullptr);
  // The decoded map's only holder is the value's reference.
  EXPECT_EQ(obj->refCount(), 1);
  EXPECT_EQ(text(*v), "{ \"x\" : \"y\" }");
}

// Reading the object of a value that is still encoded decodes it once, even
// through a const value.
TEST_F(WireTest, ConstReadOfAnEncodedReferenceDecodesItOnce) {
  auto read = decode(OBJ_ANY_ID, referenceToMapBytes());
  ASSERT_NE(read, nullptr);
  const Any& v = *static_cast<Any*>(read.get());
  ASSERT_TRUE(v.isEncoded());
  // Decoding happens behind the const: afterwards the value is a plain reference.
  Translatable* map = v.getObjectOf(OBJ_ATTRIBUTES_ID);
  ASSERT_NE(map, nullptr);
  EXPECT_FALSE(v.isEncoded());
  EXPECT_EQ(v.getType(), kAnyReference);
  // Repeated reads return the same object, so decoding happened once.
  EXPECT_EQ(v.getObjectOf(OBJ_ATTRIBUTES_ID), map);
  EXPECT_EQ(v.getObjectOf(OBJ_ANYARRAY_ID), nullptr);
  EXPECT_EQ(text(*map), "{ \"x\" : \"y\" }");
}

TEST_F(WireTest, NullObjectGivesAValueWithoutObject) {
  auto read = decode(OBJ_ANY_ID, hex("09 000003E8  0B 01 02 00000FA0  0B 02 08  0A"));
  auto* v = static_cast<Any*>(read.get());
  ASSERT_NE(v, nullptr);
  // The type code survives though no object came with it.
  EXPECT_EQ(v->getType(), 4000);
  Translatable* obj = nullptr;
  EXPECT_FALSE(v->getObject(&obj));
}

TEST_F(WireTest, MalformedValuesAreRefused) {
  struct Case {
    const char* what;
    const char* bytes;
    int error;
  } cases[] = {
      {"type above 65534", "09 000003E8 0B 01 02 0000FFFF 0A", kMesgBadType},
      {"type 0", "09 000003E8 0B 01 02 00000000 0A", kMesgBadType},
      {"negative type", "09 000003E8 0B 01 02 FFFFFFFF 0A", kMesgBadType},
      {"subtype above 65534", "09 000003E8 0B 01 02 00000001 0B 03 02 00010000 0A", kMesgBadType},
      {"value of another kind", "09 000003E8 0B 01 02 00000003 0B 02 06 00000000 0A", kMesgBadType},
      {"no value", "09 000003E8 0B 01 02 00000007 0A", kMesgMissingField},
      {"array longer than its fields", "09 00000406 0B 01 02 7FFFFFFF 0A", kMesgMissingField},
      {"object cut by a stray byte",
       "09 000003E8 0B 01 02 0000C808 0B 02 09 000003E9 0B 01 0C 000003EB 09 000003EA C6 01 06 "
       "00000001 78 0B 02 02 00000000 0B 03 09 000003E8 0B 01 02 00000002 0B 02 01 01 0A 0A 0D 0A 0A",
       kMesgBadFieldCode},
      {"nameless attribute",
       "09 000003E9 0B 01 0C 000003EB 09 000003EA 0B 01 07 0B 02 02 00000000 0B 03 08 0A 0D 0A",
       kMesgBadType},
  };
  for (const Case& c : cases) {
    Bytes bytes = hex(c.bytes);
    // The outer type comes from bytes 1 to 4, big-endian, so each case is read as the type its
    // frame names.
    int type = static_cast<int>((bytes[1] << 24) | (bytes[2] << 16) | (bytes[3] << 8) | bytes[4]);
    Message m(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
    Translatable* out = nullptr;
    EXPECT_NE(m.readObject(type, &out), 0) << c.what;
    // Every malformed frame must fail and leave out null.
    EXPECT_EQ(out, nullptr) << c.what;
    if (type == OBJ_ANY_ID) {
      // The error code is only checked when the outer type is OBJ_ANY_ID.
      EXPECT_EQ(m.getError(), c.error) << c.what;
    }
    delete out;
  }
}

TEST_F(WireTest, LongArraysKeepEveryElement) {
  AnyArray array;
  // Every seventh element, 86 in all, is a null slot that must survive the trip.
  for (int i = 0; i < 600; ++i) array.append(i % 7 == 0 ? nullptr : new Any(i));
  auto back = decode(OBJ_ANYARRAY_ID, encode(OBJ_ANYARRAY_ID, &array));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(*static_cast<AnyArray*>(back.get()) == array);
}

TEST_F(WireTest, MapsKeepOrderDuplicatesHintsAndOwnership) {
  Any outside(9);
  Attributes map;
  map.setAttribute("dup", "old", 1);
  map.setAttribute("n", 5, 2);
  // Setting dup again keeps both entries: size is 5 below, and lookups see the newest, "new" with
  // hint 3.
  map.setAttribute("dup", "new", 3);
  map.addAttribute("none", nullptr, 4);
  // Not owned by the map; the decoded copy gets a value of its own.
  map.setAttributeDontFree("borrowed", &outside, 5);
  auto back = roundTrip(map);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(text(*back), text(map));
  EXPECT_EQ(back->size(), 5);
  EXPECT_STREQ(back->getStringAttribute("dup"), "new");
  EXPECT_EQ(back->getDisplayHint("dup"), 3);
  EXPECT_EQ(back->getDisplayHint("none"), 4);
  // A member without a value comes back without one, its hint kept.
  EXPECT_EQ(back->getAttribute("none"), nullptr);
  EXPECT_NE(back->getAttribute("borrowed"), &outside);

  Attributes empty;
  auto none = roundTrip(empty);
  ASSERT_NE(none, nullptr);
  // An empty map round trips as an empty map, not as a failure.
  EXPECT_EQ(none->size(), 0);
}

}  // namespace
}  // namespace tessary
