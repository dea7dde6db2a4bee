/*
 * Tests that an endpoint writes six fields, reads back equal, refuses input that lacks any field
 * except the id, names its types, prints as JSON and clones deeply. The sample endpoint is written
 * two ways: through encode, and by handMade, which writes each field itself through MessageBase.
 * Comparing the two byte strings pins both the field codes and their order. Decoding goes through
 * decodeAs with a result code. Text goes through taken, which turns the owned string from toString
 * into a std::string. Both come from the shared DirTest support.
 */
#include "dir/endpoint.h"

#include <cstring>
#include <set>

#include "dir/dir_test_support.h"
#include "mesg/object_types.h"
#include "support/json_check.h"
#include "values/any.h"

namespace tessary::testing {
namespace {

class EndpointTest : public DirTest {
 protected:
  // An endpoint with two attributes, so that their order shows.
  static Endpoint sample() {
    Endpoint e;
    e.setId("ep-7");
    e.setName("web01-ssh");
    // An empty description differs from a missing one: it prints as "" where an endpoint without a
    // description prints null.
    e.setDescription("");
    e.setAsset("asset-42");
    e.setType(5);
    auto attrs = std::make_unique<Attributes>();
    // Appended in the order user, then port. The clone test relies on user coming first.
    attrs->appendAttribute("user", new Any("root"), 0);
    attrs->appendAttribute("port", new Any(22), 0);
    e.setAttributes(std::move(attrs));
    return e;
  }
};

// Writes an endpoint object by hand with the given fields of e.
Bytes handMade(const Endpoint& e, const std::set<int>& codes) {
  // A missing text is written as a null string field rather than left out, so only codes decides
  // which fields are present.
  auto text = [](const Endpoint::Text& t) { return t ? t->c_str() : nullptr; };
  return written([&](MessageBase& m) {
    m.writeObjectHeader(OBJ_ENDPOINT_ID);
    if (codes.count(1)) m.writeStringField(1, text(e.name()));
    if (codes.count(2)) m.writeStringField(2, text(e.description()));
    if (codes.count(3)) m.writeStringField(3, text(e.asset()));
    if (codes.count(4)) m.writeInt32Field(4, e.type());
    if (codes.count(5)) m.writeObjectField(5, OBJ_ATTRIBUTES_ID, e.attributes());
    // The id goes last, under code 6, although the JSON text prints it first.
    if (codes.count(6)) m.writeStringField(6, text(e.id()));
    m.writeObjectTrailer();
  });
}

const std::set<int> kAll = {1, 2, 3, 4, 5, 6};

TEST_F(EndpointTest, WritesItsSixFields) {
  Endpoint e = sample();
  EXPECT_EQ(encode(OBJ_ENDPOINT_ID, &e), handMade(e, kAll));
}

TEST_F(EndpointTest, RoundTrip) {
  Endpoint with = sample();
  // bare covers the round trip of null texts and a null attributes object.
  Endpoint bare;  // no texts, no attributes object
  for (const Endpoint* e : {&with, &bare}) {
    int r = -1;
    auto back = decodeAs<Endpoint>(OBJ_ENDPOINT_ID, encode(OBJ_ENDPOINT_ID, e), &r);
    ASSERT_EQ(r, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back == *e);
    // Matching text, as well as operator==, shows that nothing is lost between the encoded form
    // and the object.
    EXPECT_EQ(taken(back->toString(nullptr)), taken(const_cast<Endpoint*>(e)->toString(nullptr)));
  }
}

TEST_F(EndpointTest, IdMayBeMissingTheOthersMayNot) {
  Endpoint e = sample();
  int r = -1;
  // Codes 1 to 5 without 6 still decode, and the id comes back empty.
  auto back = decodeAs<Endpoint>(OBJ_ENDPOINT_ID, handMade(e, {1, 2, 3, 4, 5}), &r);
  ASSERT_EQ(r, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->id().has_value());
  EXPECT_EQ(back->name(), e.name());

  // Leaving out any one of codes 1 to 5 makes the read fail with a nonzero code and no object. For
  // example, missing 4 drops the type.
  for (int missing = 1; missing <= 5; ++missing) {
    SCOPED_TRACE(missing);
    std::set<int> codes = kAll;
    codes.erase(missing);
    auto none = decodeAs<Endpoint>(OBJ_ENDPOINT_ID, handMade(e, codes), &r);
    EXPECT_NE(r, 0);
    EXPECT_EQ(none, nullptr);
  }
}

TEST(EndpointTypeTest, NamesOfTypes) {
  struct Case {
    int type;
    const char* name;
  };
  // Only 1, 4 and 5 have names. The gaps between them, 6 above them and -1 below them all give
  // null.
  const Case cases[] = {{1, "FTP"}, {4, "WEBSVC"}, {5, "SSH"},    {0, nullptr},
                        {2, nullptr}, {3, nullptr}, {6, nullptr}, {-1, nullptr}};
  for (const Case& c : cases) {
    const char* got = Endpoint::endpointForType(c.type);
    if (c.name == nullptr) {
      EXPECT_EQ(got, nullptr) << c.type;
    } else {
      EXPECT_STREQ(got, c.name) << c.type;
    }
  }
}

TEST_F(EndpointTest, TextIsTheJsonObject) {
  Endpoint e = sample();
  // The attributes text comes from their own toString, so this test pins only the endpoint's
  // layout around it.
  std::string attrs = taken(e.attributes()->toString(nullptr));
  std::string text = taken(e.toString(nullptr));
  EXPECT_EQ(text, "{ \"id\" : \"ep-7\", \"name\" : \"web01-ssh\", \"description\" : \"\", "
                  "\"asset\" : \"asset-42\", \"type\" : 5, \"attributes\" : " +
                      attrs + " }");
  EXPECT_TRUE(isJson(text)) << text;

  Endpoint bare;
  // An empty endpoint prints null for every text and for the attributes, and 0 for the type.
  EXPECT_EQ(taken(bare.toString(nullptr)),
            "{ \"id\" : null, \"name\" : null, \"description\" : null, \"asset\" : null, "
            "\"type\" : 0, \"attributes\" : null }");
}

// A copy must read like the original (same attribute order) and share
// nothing with it.
TEST_F(EndpointTest, CloneIsADeepCopyInTheSameOrder) {
  Endpoint e = sample();
  Translatable* out = nullptr;
  ASSERT_EQ(e.clone(nullptr, &out), 0);
  std::unique_ptr<Endpoint> copy(static_cast<Endpoint*>(out));
  EXPECT_EQ(taken(copy->toString(nullptr)), taken(e.toString(nullptr)));
  // head is the first attribute. Seeing user there shows the clone kept insertion order.
  EXPECT_STREQ(copy->attributes()->head()->name(), "user");
  bool equal = false;
  ASSERT_EQ(e.isEqual(nullptr, &equal, copy.get()), 0);
  EXPECT_TRUE(equal);

  // Changing the copy's user leaves the original's at "root", and isEqual turns false. Together
  // they show the attributes were copied, not shared.
  copy->attributes()->addOrSetAttribute("user", new Any("guest"), 0);
  EXPECT_STREQ(e.attributes()->getStringAttribute("user"), "root");
  ASSERT_EQ(e.isEqual(nullptr, &equal, copy.get()), 0);
  EXPECT_FALSE(equal);
}

}  // namespace
}  // namespace tessary::testing
