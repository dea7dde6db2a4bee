/*
 * Tests DirectoryObject, built from an optional domain text and an optional Any id, for equality,
 * hashing, copies and its wire form. Equality cases form a parameter table of two Sides, each a
 * domain plus a function that makes a fresh id, so the two objects never share an id. Every case
 * checks == both ways, isEqual, hash agreement when equal and a deep copy. Other tests pin down
 * the setters, the exact hash formula and how the wire reader treats missing, null and wrongly
 * typed fields.
 */
#include "dir/directory_object.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>

#include "mesg/message.h"
#include "mesg/object_types.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/dir_name_entry.h"
#include "values/value_xlators.h"

namespace tessary {
namespace {

using IdMaker = Any* (*)();

// The constructor receives this null and the object gets no id.
Any* noId() { return nullptr; }

struct Side {
  const char* domain;
  IdMaker id;
};

// s.id() is called on every make, so each object gets its own id value.
std::unique_ptr<DirectoryObject> make(const Side& s) {
  return std::make_unique<DirectoryObject>(s.domain, s.id());
}

struct EqualityCase {
  const char* name;
  Side a;
  Side b;
  bool equal;
};

// An Any-wrapped array holding int 1 and "a"; each side calls this for a separate array.
Any* array1a() {
  auto* array = new AnyArray();
  array->append(new Any(1));
  array->append(new Any("a"));
  return new Any(OBJ_ANYARRAY_ID, array);
}

// The rules these cases fix: a null domain differs from "", no id differs from an Any holding
// null, and the value type (int32 against int64, string against char) and the subtype both count.
const EqualityCase kEqualityCases[] = {
    {"both empty", {nullptr, noId}, {nullptr, noId}, true},
    {"no domain is not the empty domain", {nullptr, noId}, {"", noId}, false},
    {"empty domains", {"", noId}, {"", noId}, true},
    {"domains differ", {"Dx", [] { return new Any(7); }}, {"Dy", [] { return new Any(7); }}, false},
    {"same domain and id", {"Dx", [] { return new Any(7); }}, {"Dx", [] { return new Any(7); }},
     true},
    {"same domain, ids differ", {"Dx", [] { return new Any(7); }},
     {"Dx", [] { return new Any(8); }}, false},
    {"root against an id", {"Dx", noId}, {"Dx", [] { return new Any(7); }}, false},
    {"null id value is still an id", {"Dx", noId}, {"Dx", [] { return new Any(); }}, false},
    {"int32 and int64 of one number", {"Dx", [] { return new Any(5); }},
     {"Dx", [] { return new Any(5LL); }}, false},
    {"equal strings", {"Ehost", [] { return new Any("cn=a"); }},
     {"Ehost", [] { return new Any("cn=a"); }}, true},
    {"string and char of one text", {"Dx", [] { return new Any("a"); }},
     {"Dx", [] { return Any::createChar("a"); }}, false},
    {"subtypes differ",
     {"Dx", [] { return new Any(5); }},
     {"Dx",
      [] {
        auto* v = new Any(5);
        v->setSubtype(3);
        return v;
      }},
     false},
    {"equal arrays", {"Dx", array1a}, {"Dx", array1a}, true},
};

// Test names and failure messages show the case by its name.
void PrintTo(const EqualityCase& c, std::ostream* os) { *os << c.name; }

class DirectoryObjectEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(DirectoryObjectEquality, AgreesEverywhere) {
  const EqualityCase& c = GetParam();
  auto a = make(c.a);
  auto b = make(c.b);
  EXPECT_EQ(*a == *b, c.equal);
  EXPECT_EQ(*b == *a, c.equal);
  // Starts at the opposite of the expected answer, so the check proves that isEqual wrote it.
  bool viaTranslatable = !c.equal;
  ASSERT_EQ(a->isEqual(nullptr, &viaTranslatable, b.get()), 0);
  EXPECT_EQ(viaTranslatable, c.equal);
  if (c.equal) {
    // Equal objects must hash equally; unequal ones are not checked.
    EXPECT_EQ(a->hashValue(), b->hashValue());
    EXPECT_EQ(std::hash<DirectoryObject>()(*a), std::hash<DirectoryObject>()(*b));
  }
  // Copies are deep and equal to what they copy.
  DirectoryObject copy(*a);
  EXPECT_TRUE(copy == *a);
  if (a->id() != nullptr) {
    // A different pointer for an equal id shows that the copy made its own id.
    EXPECT_NE(copy.id(), a->id());
  }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
std::string caseName(const ::testing::TestParamInfo<EqualityCase>& param) {
  std::string n = param.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryObjectEquality, ::testing::ValuesIn(kEqualityCases),
                         caseName);

TEST(DirectoryObject, IsEqualRefusesOtherClasses) {
  DirectoryObject o("Dx", new Any(1));
  Any notAnObject(1);
  bool equal = true;
  ASSERT_EQ(o.isEqual(nullptr, &equal, &notAnObject), 0);
  EXPECT_FALSE(equal);
  // Reset to true, so the next false proves that isEqual wrote it.
  equal = true;
  ASSERT_EQ(o.isEqual(nullptr, &equal, nullptr), 0);
  EXPECT_FALSE(equal);
}

TEST(DirectoryObject, CloneIsDeepAndEqual) {
  DirectoryObject o("Hhost:9000", new Any("id"));
  Translatable* out = nullptr;
  ASSERT_EQ(o.clone(nullptr, &out), 0);
  std::unique_ptr<Translatable> clone(out);
  ASSERT_EQ(clone->getObjectID(), OBJ_DIRECTORYOBJECT_ID);
  auto* copy = static_cast<DirectoryObject*>(clone.get());
  EXPECT_TRUE(*copy == o);
  // Changing the clone's domain and id leaves the original untouched.
  copy->setDomainId("Hother:1");
  copy->setId(new Any("other"));
  EXPECT_STREQ(o.domainId(), "Hhost:9000");
  EXPECT_EQ(*o.id(), Any("id"));
}

TEST(DirectoryObject, SettersReplaceAndClear) {
  DirectoryObject o;
  EXPECT_EQ(o.domainId(), nullptr);
  EXPECT_EQ(o.id(), nullptr);
  std::string domain = "Dtemp";
  o.setDomainId(domain.c_str());
  domain[1] = 'X';  // the object keeps its own copy
  EXPECT_STREQ(o.domainId(), "Dtemp");
  // An empty domain is kept as "", distinct from null.
  o.setDomainId("");
  EXPECT_STREQ(o.domainId(), "");
  o.setDomainId(nullptr);
  EXPECT_EQ(o.domainId(), nullptr);
  o.setId(new Any(1));
  // The second setId replaces the first id.
  o.setId(new Any(2));
  EXPECT_EQ(*o.id(), Any(2));
  o.setId(nullptr);
  EXPECT_EQ(o.id(), nullptr);
}

// The domain hash takes bytes as signed chars: 0xE9 counts as -23.
TEST(DirectoryObject, HashIsSignedDjb2TimesIdHash) {
  // The domain is hashed with djb2 from 5381 (h*33+c), then multiplied by the id's hash. For
  // "D\xE9": 5381*33+68 = 177641 and 177641*33-23 = 5862130. In these cases an int id hashes to
  // its own value, and having no id leaves the domain hash as it is.
  struct Case {
    const char* domain;
    IdMaker id;
    int hash;
  } cases[] = {
      {nullptr, noId, 5381},
      {"", noId, 5381},
      {"D\xE9", noId, 5862130},
      {"D\xE9", [] { return new Any(7); }, 5862130 * 7},
      {nullptr, [] { return new Any(3); }, 5381 * 3},
      {"abc", [] { return new Any(1000); }, 212434680},  // wraps in 32 bits
      {"abc", [] { return new Any(-1); }, -193485963},
      {"abc", [] { return new Any(0); }, 0},
  };
  for (const Case& c : cases) {
    DirectoryObject o(c.domain, c.id());
    EXPECT_EQ(o.hashValue(), c.hash) << (c.domain != nullptr ? c.domain : "<none>");
  }
}

// The two Dx/1 objects collapse into one, Dx/1LL differs by type, and the null domain differs from
// "": 4 entries.
TEST(DirectoryObject, KeysUnorderedContainers) {
  std::unordered_set<DirectoryObject> set;
  set.emplace("Dx", new Any(1));
  set.emplace("Dx", new Any(1));
  set.emplace("Dx", new Any(1LL));
  set.emplace(nullptr, nullptr);
  set.emplace("", nullptr);
  EXPECT_EQ(set.size(), 4u);
  EXPECT_EQ(set.count(DirectoryObject("Dx", new Any(1))), 1u);
}

class DirectoryObjectWire : public ::testing::Test {
 protected:
  // Only the value translators and this object's translator are needed, since ids here are Any
  // values.
  static void SetUpTestSuite() {
    for (const XlatorEntry& e : valueXlators()) MessageBase::registerObjectXlator(e.type, e.fn);
    MessageBase::registerObjectXlator(OBJ_DIRECTORYOBJECT_ID, &DirectoryObjectXlator);
  }

  // Reads one directory object from what m holds; none when the read fails.
  static std::unique_ptr<DirectoryObject> readBack(Message& m) {
    // The same message is switched from writing to reading the bytes just written.
    m.switchToRead();
    Translatable* out = nullptr;
    if (m.readObject(OBJ_DIRECTORYOBJECT_ID, &out) != 0) return nullptr;
    return std::unique_ptr<DirectoryObject>(static_cast<DirectoryObject*>(out));
  }
};

TEST_F(DirectoryObjectWire, RoundTripKeepsMissingFromEmpty) {
  const Side sides[] = {
      {"Dx", [] { return new Any(7); }},
      {"Hhost:9000", [] { return new Any("cn=a"); }},
      {"Ehost", [] { return new Any(1LL << 40); }},
      {"Dx", array1a},
      {"", noId},
      {nullptr, noId},
      {nullptr, [] { return new Any(2.5); }},
  };
  for (const Side& s : sides) {
    auto original = make(s);
    Message m(1);
    m.writeObject(OBJ_DIRECTORYOBJECT_ID, original.get());
    auto back = readBack(m);
    ASSERT_NE(back, nullptr) << "error " << m.getError();
    EXPECT_TRUE(*back == *original) << (s.domain != nullptr ? s.domain : "<none>");
    // A null domain comes back null, not as "".
    EXPECT_EQ(back->domainId() == nullptr, s.domain == nullptr);
    EXPECT_EQ(back->id() == nullptr, original->id() == nullptr);
  }
}

TEST_F(DirectoryObjectWire, ReadsFieldsWrittenByHand) {
  Any id("obj-17");
  Message m(1);
  m.writeObjectHeader(OBJ_DIRECTORYOBJECT_ID);
  m.writeStringField(1, "E42");
  m.writeObjectField(2, OBJ_ANY_ID, &id);
  m.writeObjectTrailer();
  auto back = readBack(m);
  ASSERT_NE(back, nullptr) << "error " << m.getError();
  EXPECT_STREQ(back->domainId(), "E42");
  ASSERT_NE(back->id(), nullptr);
  EXPECT_EQ(*back->id(), id);
}

TEST_F(DirectoryObjectWire, ReadsNullFieldsAsMissing) {
  Message m(1);
  m.writeObjectHeader(OBJ_DIRECTORYOBJECT_ID);
  // Null string and object fields are read back as missing, not as empty.
  m.writeStringField(1, nullptr);
  m.writeObjectField(2, OBJ_ANY_ID, nullptr);
  m.writeObjectTrailer();
  auto back = readBack(m);
  ASSERT_NE(back, nullptr) << "error " << m.getError();
  EXPECT_EQ(back->domainId(), nullptr);
  EXPECT_EQ(back->id(), nullptr);
}

TEST_F(DirectoryObjectWire, MissingFieldFailsTheRead) {
  // A message holding only one of the two fields fails the read and sets the message error.
  for (int present : {1, 2}) {
    Any id(3);
    Message m(1);
    m.writeObjectHeader(OBJ_DIRECTORYOBJECT_ID);
    if (present == 1) m.writeStringField(1, "Dx");
    if (present == 2) m.writeObjectField(2, OBJ_ANY_ID, &id);
    m.writeObjectTrailer();
    EXPECT_EQ(readBack(m), nullptr) << "only field " << present;
    EXPECT_NE(m.getError(), 0);
  }
}

TEST_F(DirectoryObjectWire, WrongIdTypeFailsTheRead) {
  // A DirNameEntry is not an Any, so using it as the id fails the read.
  DirNameEntry notAValue("cn");
  Message m(1);
  m.writeObjectHeader(OBJ_DIRECTORYOBJECT_ID);
  m.writeStringField(1, "Dx");
  m.writeObjectField(2, OBJ_DIRNAMEENTRY_ID, &notAValue);
  m.writeObjectTrailer();
  EXPECT_EQ(readBack(m), nullptr);
}

}  // namespace
}  // namespace tessary
