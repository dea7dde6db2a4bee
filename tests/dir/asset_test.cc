/*
 * Tests Asset's wire form, its version number parsing and its script-facing text and field access.
 * Helpers write asset objects by hand with a chosen set of field codes, each carrying a value that
 * names its code, so a decoded asset can be checked field by field against what was sent. The wire
 * tests rely on DirTest to register the translators and on the dir_test_support helpers to encode
 * and decode. The cases show that fields 1 to 5 are required and that later fields are read in
 * groups, each of which ends at its first missing field.
 */
#include "dir/asset.h"

#include <climits>
#include <set>

#include "dir/dir_test_support.h"
#include "mesg/object_types.h"
#include "support/json_check.h"
#include "values/any.h"
#include "values/value_xlators.h"

namespace tessary::testing {
namespace {

// The wire kind of each field, stated here apart from the class.
bool isIntField(int code) { return code == 4 || code == 5; }
// Every other code from 1 to 21 is a text field.
bool isFlagField(int code) { return code == 16 || code == 21; }

// A value per field that tells fields apart: text "v<code>", int 1000+code,
// flag true.
std::string textFor(int code) { return "v" + std::to_string(code); }

// Writes an asset object by hand with just the given fields.
void writeAssetFields(MessageBase& m, const std::set<int>& codes) {
  // Fields go out in ascending code order because a std::set iterates sorted, matching the order
  // the reader expects.
  m.writeObjectHeader(OBJ_ASSET_ID);
  for (int code : codes) {
    if (isIntField(code)) {
      m.writeInt32Field(code, 1000 + code);
    } else if (isFlagField(code)) {
      m.writeBoolField(code, true);
    } else {
      m.writeStringField(code, textFor(code).c_str());
    }
  }
  m.writeObjectTrailer();
}

Bytes handMade(const std::set<int>& codes) {
  return written([&](MessageBase& m) { writeAssetFields(m, codes); });
}

// Inclusive at both ends: range(1, 5) is {1, 2, 3, 4, 5}.
std::set<int> range(int first, int last) {
  std::set<int> out;
  for (int c = first; c <= last; ++c) out.insert(c);
  return out;
}

// Takes codes by value, so the caller's set is left unchanged.
std::set<int> without(std::set<int> codes, const std::set<int>& drop) {
  for (int c : drop) codes.erase(c);
  return codes;
}

// One field of an asset as text: "<null>" for an absent text.
std::string fieldOf(const Asset& a, int code) {
  // Ints and flags are read through their accessors and everything else as text, so that each can
  // be compared with expectedField.
  if (code == Asset::kPort) return std::to_string(a.port());
  if (code == Asset::kFtPort) return std::to_string(a.ftport());
  if (code == Asset::kMasq) return a.masq() ? "true" : "false";
  if (code == Asset::kCarriedFlag21) return a.carriedFlag21() ? "true" : "false";
  const Asset::Text& t = a.text(static_cast<Asset::Field>(code));
  return t ? *t : "<null>";
}

// The text fieldOf should give for a field: code 4 present gives "1004", absent gives "0"; an
// absent flag gives "false" and an absent text "<null>".
std::string expectedField(int code, bool present) {
  if (isIntField(code)) return present ? std::to_string(1000 + code) : "0";
  if (isFlagField(code)) return present ? "true" : "false";
  return present ? textFor(code) : "<null>";
}

// Sets the same values that handMade writes, so encoding assetWith(s) can be compared byte for
// byte with handMade(s).
Asset assetWith(const std::set<int>& codes) {
  Asset a;
  for (int code : codes) {
    if (code == Asset::kPort) a.setPort(1000 + code);
    else if (code == Asset::kFtPort) a.setFtport(1000 + code);
    else if (code == Asset::kMasq) a.setMasq(true);
    else if (code == Asset::kCarriedFlag21) a.setCarriedFlag21(true);
    else a.setText(static_cast<Asset::Field>(code), textFor(code));
  }
  return a;
}

class AssetWireTest : public DirTest {};

// Every field is written, in order, whether set or not: an absent text as
// the null item, so that a reader can tell it from "".
TEST_F(AssetWireTest, WritesAllFieldsInOrder) {
  Asset full = assetWith(range(1, 21));
  EXPECT_EQ(encode(OBJ_ASSET_ID, &full), handMade(range(1, 21)));

  Asset empty;
  // An unset asset still writes all 21 fields: ints as 0, flags as false and texts as null string
  // fields.
  Bytes expected = written([](MessageBase& m) {
    m.writeObjectHeader(OBJ_ASSET_ID);
    for (int code = 1; code <= 21; ++code) {
      if (isIntField(code)) m.writeInt32Field(code, 0);
      else if (isFlagField(code)) m.writeBoolField(code, false);
      else m.writeStringField(code, nullptr);
    }
    m.writeObjectTrailer();
  });
  EXPECT_EQ(encode(OBJ_ASSET_ID, &empty), expected);
}

TEST_F(AssetWireTest, RoundTripKeepsNullApartFromEmpty) {
  // Codes 7 and 18 stay unset while the description is set to "", so the round trip must keep null
  // and empty apart.
  Asset a = assetWith(without(range(1, 21), {Asset::kSysname, Asset::kCarried18}));
  a.setText(Asset::kDescription, "");
  a.setText(Asset::kKey, "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----\n");
  // r starts at -1, so the ASSERT_EQ below proves that decode wrote it.
  int r = -1;
  auto back = decodeAs<Asset>(OBJ_ASSET_ID, encode(OBJ_ASSET_ID, &a), &r);
  ASSERT_EQ(r, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(*back == a);
  EXPECT_EQ(back->text(Asset::kDescription), std::optional<std::string>(""));
  EXPECT_FALSE(back->text(Asset::kSysname).has_value());
  bool equal = false;
  // isEqual returns 0 as its status and reports the comparison through equal.
  EXPECT_EQ(back->isEqual(nullptr, &equal, &a), 0);
  EXPECT_TRUE(equal);
}

TEST_F(AssetWireTest, EachRequiredFieldMustBeThere) {
  // Dropping any one of codes 1 to 5 fails the read and yields no object.
  for (int missing = 1; missing <= 5; ++missing) {
    SCOPED_TRACE(missing);
    int r = 0;
    auto back = decodeAs<Asset>(OBJ_ASSET_ID, handMade(without(range(1, 21), {missing})), &r);
    EXPECT_NE(r, 0);
    EXPECT_EQ(back, nullptr);
  }
}

// Older peers send fewer fields. A missing field ends its group; the groups
// after it are still read.
TEST_F(AssetWireTest, OptionalGroupsStopAtTheirFirstMissingField) {
  struct Case {
    const char* what;
    std::set<int> sent;
    std::set<int> read;
  };
  // Traced from the cases: a gap in 6 to 12 loses the rest of that group, 13 missing loses 14, 15
  // stands alone, 16 missing loses everything after 15, 19 missing loses 19 to 21, and 21 may be
  // absent.
  const Case cases[] = {
      {"required only", range(1, 5), range(1, 5)},
      {"all", range(1, 21), range(1, 21)},
      {"up to 12", range(1, 12), range(1, 12)},
      {"up to 14", range(1, 14), range(1, 14)},
      {"7 missing", without(range(1, 21), {7}), without(range(1, 21), {7, 8, 9, 10, 11, 12})},
      {"6 missing", without(range(1, 21), {6}), without(range(1, 21), range(6, 12))},
      {"13 missing", without(range(1, 21), {13}), without(range(1, 21), {13, 14})},
      {"15 missing", without(range(1, 21), {15}), without(range(1, 21), {15})},
      {"16 missing", without(range(1, 21), {16}), range(1, 15)},
      {"19 missing", without(range(1, 21), {19}), without(range(1, 21), {19, 20, 21})},
      {"only 13 and 14 beyond", without(range(1, 14), range(6, 12)),
       without(range(1, 14), range(6, 12))},
      {"21 missing", range(1, 20), range(1, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int r = -1;
    auto back = decodeAs<Asset>(OBJ_ASSET_ID, handMade(c.sent), &r);
    ASSERT_EQ(r, 0);
    ASSERT_NE(back, nullptr);
    // All 21 fields are checked, so fields outside read must come back at their defaults.
    for (int code = 1; code <= 21; ++code)
      EXPECT_EQ(fieldOf(*back, code), expectedField(code, c.read.count(code) != 0)) << code;
  }
}

// A field of the wrong kind counts as missing, and the next object in the
// message is still read.
TEST_F(AssetWireTest, WrongKindEndsItsGroupWithoutSpoilingTheMessage) {
  Bytes bytes = written([](MessageBase& m) {
    m.writeObjectHeader(OBJ_ASSET_ID);
    for (int code = 1; code <= 5; ++code) {
      if (isIntField(code)) m.writeInt32Field(code, 1000 + code);
      else m.writeStringField(code, textFor(code).c_str());
    }
    m.writeStringField(6, textFor(6).c_str());
    m.writeInt32Field(7, 7);  // should be a text
    m.writeStringField(13, textFor(13).c_str());
    m.writeObjectTrailer();
    // An int written after the trailer shows that the reader stopped exactly at the end of the
    // asset.
    m.writeInt32(99);
  });
  Message m(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
  Translatable* out = nullptr;
  // readObject is called on the message directly, rather than through decode, so the same message
  // can be read on afterwards.
  ASSERT_EQ(m.readObject(OBJ_ASSET_ID, &out), 0);
  std::unique_ptr<Asset> a(static_cast<Asset*>(out));
  EXPECT_EQ(fieldOf(*a, 6), "v6");
  EXPECT_EQ(fieldOf(*a, 7), "<null>");
  // Field 13 starts a new group, so it is still read after the bad field 7.
  EXPECT_EQ(fieldOf(*a, 13), "v13");
  int next = 0;
  EXPECT_EQ(m.readInt32(next), 0);
  EXPECT_EQ(next, 99);
}

TEST(AssetVersionTest, AgentVersionAsNumber) {
  struct Case {
    std::optional<std::string> agentVersion;
    int expected;
  };
  // Digits after "tessary-" are taken in base 100 up to the first "-": "1.4.2" gives
  // (1*100+4)*100+2 = 10402 and "2.0-beta" gives 200. Overflow saturates at INT_MAX, while
  // 21474836*100+46 fits. Any malformed part, another prefix, or a null text gives 10400; an empty
  // version gives 0; only the exact text "trunk" gives 999999.
  const Case cases[] = {
      {std::nullopt, 10400},
      {"trunk", 999999},
      {"trunk-1", 10400},
      {"Trunk", 10400},
      {"other-1.4.2", 10400},
      {"tessary", 10400},
      {"", 10400},
      {"tessary-", 0},
      {"tessary--x", 0},
      {"tessary-1.4.2", 10402},
      {"tessary-2.0-beta", 200},
      {"tessary-1.4", 104},
      {"tessary-7", 7},
      {"tessary-1.4.2-rc1.5", 10402},
      {"tessary-99999999999999999999", INT_MAX},
      {"tessary-21474836.48", INT_MAX},
      {"tessary-21474836.46", 2147483646},
      {"tessary-1.99999999999999999999.1", INT_MAX},
      {"tessary-1..2", 10400},
      {"tessary-1.x", 10400},
      {"tessary-1.", 10400},
      {"tessary-.1", 10400},
      {"tessary-x", 10400},
      {"tessary-1.4 ", 10400},
      {"tessary-+1", 10400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agentVersion.value_or("<null>"));
    Asset a;
    a.setText(Asset::kAgentVersion, c.agentVersion);
    EXPECT_EQ(a.getTessaryVersion(), c.expected);
  }
}

class AssetScriptTest : public DirTest {};

TEST_F(AssetScriptTest, TextIsTheJsonObjectInItsKeyOrder) {
  Asset a = assetWith(range(1, 21));
  a.setText(Asset::kDescription, "say \"hi\"");
  a.setText(Asset::kAuth, std::nullopt);
  a.setMasq(false);
  // taken frees the heap text that toString returns.
  std::string text = taken(a.toString(nullptr));
  // Codes 3, 6, 15, 18, 19 and 21 do not appear in the text. The id comes first, quotes are
  // escaped and a null text is written as null.
  EXPECT_EQ(text,
            "{ \"id\" : \"v17\", \"name\" : \"v1\", \"description\" : \"say \\\"hi\\\"\", "
            "\"port\" : 1004, \"ftport\" : 1005, \"sysname\" : \"v7\", \"release\" : \"v8\", "
            "\"version\" : \"v9\", \"machine\" : \"v10\", \"distro\" : \"v11\", "
            "\"agentVersion\" : \"v12\", \"auth\" : null, \"archTag\" : \"v14\", "
            "\"masq\" : false, \"agentId\" : \"v20\" }");
  EXPECT_TRUE(isJson(text));
  EXPECT_EQ(taken(a.toJSON(nullptr)), text);
}

TEST_F(AssetScriptTest, OnlyAssetAndHostnameAreReadable) {
  Asset a;
  a.setText(Asset::kName, "web01");
  Any* out = nullptr;
  // "asset" reads the name field.
  ASSERT_EQ(a.getField(nullptr, &out, "asset"), 0);
  EXPECT_STREQ(out->getText(), "web01");
  releaseValue(out);

  ASSERT_EQ(a.getField(nullptr, &out, "hostname"), 0);  // not set: null
  EXPECT_EQ(out->getType(), kAnyNull);
  releaseValue(out);

  for (const char* other : {"name", "id", "key", "port", "prototype", ""}) {
    SCOPED_TRACE(other);
    out = nullptr;
    // Any other field name returns 21 and leaves out null.
    EXPECT_EQ(a.getField(nullptr, &out, other), 21);
    EXPECT_EQ(out, nullptr);
  }
  for (const char* field : {"asset", "hostname", "name"})
    EXPECT_EQ(a.setField(nullptr, field, new Any("x")), 21) << field;
  EXPECT_EQ(a.name(), std::optional<std::string>("web01"));
}

TEST_F(AssetScriptTest, CloneIsAnEqualIndependentCopy) {
  Asset a = assetWith(range(1, 21));
  Translatable* copy = nullptr;
  ASSERT_EQ(a.clone(nullptr, &copy), 0);
  std::unique_ptr<Asset> c(static_cast<Asset*>(copy));
  bool equal = false;
  ASSERT_EQ(a.isEqual(nullptr, &equal, c.get()), 0);
  EXPECT_TRUE(equal);
  // Clearing a field on the clone leaves the original's value, so the copy is independent.
  c->setText(Asset::kCarried19, std::nullopt);
  EXPECT_EQ(a.text(Asset::kCarried19), std::optional<std::string>("v19"));
  ASSERT_EQ(a.isEqual(nullptr, &equal, c.get()), 0);
  EXPECT_FALSE(equal);

  Any notAnAsset(1);
  // An object that is not an Asset, or null, compares unequal but still returns 0.
  ASSERT_EQ(a.isEqual(nullptr, &equal, &notAnAsset), 0);
  EXPECT_FALSE(equal);
  ASSERT_EQ(a.isEqual(nullptr, &equal, nullptr), 0);
  EXPECT_FALSE(equal);
}

}  // namespace
}  // namespace tessary::testing
