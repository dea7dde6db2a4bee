// Text, JSON and URL-query forms of values, maps and arrays.
#include <cmath>
#include <limits>

#include "support/comma_locale.h"
#include "support/json_check.h"
#include "mesg/object_types.h"
#include "values/dir_name.h"
#include "values/values_test_support.h"

namespace tessary {
namespace {

using testing::json;
using testing::text;

class TextFormTest : public testing::ValuesTest {};

// Sets the subtype in place and returns the same pointer, for use inside case tables; the caller
// keeps ownership.
Any* withSubtype(Any* v, int subtype) {
  v->setSubtype(subtype);
  return v;
}

// One scalar with its expected text and JSON forms; the loop below takes ownership of value.
struct TextCase {
  const char* what;
  Any* value;
  const char* text;
  const char* json;  // none: as text
};

// The text form keeps its historic shape (dates bare, six decimals trimmed);
// the JSON form is JSON that keeps the value.
TEST_F(TextFormTest, ScalarsPrintAsTextAndJson) {
  const double big = 1e300;
  // Text rounds to six decimals but keeps ".0", so 1e-7 and the smallest double print "0.0"; JSON
  // writes the shortest digits that read back, like 1e-07 and 5e-324. Dates are int64 milliseconds
  // from the epoch: 1500 gives 01.500 seconds, -1 the last millisecond of 1969, and
  // 253402300800000 the first of year 10000, printed with five year digits.
  TextCase cases[] = {
      {"null", new Any(), "null", nullptr},
      {"undefined", Any::createUndefined(), "undefined", "null"},
      {"true", new Any(true), "true", nullptr},
      {"false", new Any(false), "false", nullptr},
      {"int32", new Any(-42), "-42", nullptr},
      {"int32 min", new Any(std::numeric_limits<int>::min()), "-2147483648", nullptr},
      {"int64 max", new Any(std::numeric_limits<long long>::max()), "9223372036854775807", nullptr},
      {"double 1.0", new Any(1.0), "1.0", nullptr},
      {"double 100", new Any(100.0), "100.0", nullptr},
      {"float 0.1", new Any(0.1f), "0.1", nullptr},
      {"float 1/3", new Any(1.0f / 3), "0.333333", "0.33333334"},
      {"double 1e-7", new Any(1e-7), "0.0", "1e-07"},
      {"double 1/3", new Any(1.0 / 3), "0.333333", "0.3333333333333333"},
      {"double -0.5", new Any(-0.5), "-0.5", nullptr},
      {"double -0.0", new Any(-0.0), "-0.0", nullptr},
      {"double 2.5", new Any(2.5), "2.5", nullptr},
      {"double 123456.125", new Any(123456.125), "123456.125", nullptr},
      {"double 1e21", new Any(1e21), "1000000000000000000000.0", "1e+21"},
      {"smallest double", new Any(std::numeric_limits<double>::denorm_min()), "0.0", "5e-324"},
      {"NaN", new Any(std::nan("")), "nan", "null"},
      {"+inf", new Any(std::numeric_limits<double>::infinity()), "inf", "null"},
      {"-inf", new Any(-std::numeric_limits<float>::infinity()), "-inf", "null"},
      {"string", new Any("x"), "\"x\"", nullptr},
      {"quote", new Any("a\"b"), "\"a\\\"b\"", nullptr},
      {"controls", new Any("\\\n\t\b\f\r\x01\x1f"), "\"\\\\\\n\\t\\b\\f\\r\\u0001\\u001f\"", nullptr},
      {"utf-8 passes", new Any("caf\xc3\xa9 \xf0\x9f\x98\x80"), "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"",
       nullptr},
      {"nul from Java", new Any("a\xc0\x80" "b\xc0\x80"), "\"a\\u0000b\\u0000\"", nullptr},
      {"char", Any::createChar("c"), "'c'", "\"c\""},
      {"char quote", Any::createChar("\""), "'\"'", "\"\\\"\""},
      {"epoch date", withSubtype(new Any(0LL), kMtsDate), "1970-01-01T00:00:00.000Z",
       "\"1970-01-01T00:00:00.000Z\""},
      {"date 1500", withSubtype(new Any(1500LL), kMtsDate), "1970-01-01T00:00:01.500Z",
       "\"1970-01-01T00:00:01.500Z\""},
      {"date -1 ms", withSubtype(new Any(-1LL), kMtsDate), "1969-12-31T23:59:59.999Z",
       "\"1969-12-31T23:59:59.999Z\""},
      {"date 1900", withSubtype(new Any(-2208988800000LL), kMtsDate), "1900-01-01T00:00:00.000Z",
       "\"1900-01-01T00:00:00.000Z\""},
      {"date 2100", withSubtype(new Any(4102444800123LL), kMtsDate), "2100-01-01T00:00:00.123Z",
       "\"2100-01-01T00:00:00.123Z\""},
      {"date 9999", withSubtype(new Any(253402300799999LL), kMtsDate), "9999-12-31T23:59:59.999Z",
       "\"9999-12-31T23:59:59.999Z\""},
      {"date past 9999", withSubtype(new Any(253402300800000LL), kMtsDate),
       "10000-01-01T00:00:00.000Z", "\"10000-01-01T00:00:00.000Z\""},
      {"int32 with date subtype is a number", withSubtype(new Any(5), kMtsDate), "5", nullptr},
  };
  for (TextCase& c : cases) {
    std::unique_ptr<Any> v(c.value);
    EXPECT_EQ(text(*v), c.text) << c.what;
    // A case without json expects the text form in JSON too.
    EXPECT_EQ(json(*v), c.json != nullptr ? c.json : c.text) << c.what;
  }
  // Wider than any fixed buffer: every digit is there.
  Any huge(big);
  // 1e300 printed in full has 301 digits before ".0", 303 characters.
  std::string t = text(huge);
  EXPECT_EQ(t.size(), 303u);
  EXPECT_EQ(t.substr(0, 4), "1000");
  EXPECT_EQ(t.substr(t.size() - 2), ".0");
}

// A lone C0 is not the form of U+0000: it passes as the byte it is.
TEST_F(TextFormTest, OnlyC080StandsForNul) {
  Any lone("a\xc0" "b\xc0");
  EXPECT_EQ(text(lone), "\"a\xc0" "b\xc0\"");
  // C0 followed by 81 is not the nul form either and is left untouched.
  Any followed("\xc0\x81");
  EXPECT_EQ(text(followed), "\"\xc0\x81\"");
}

// What a JSON reader gets back is the number that was written, to the last
// bit, for doubles and for floats read back as floats.
TEST_F(TextFormTest, JsonNumbersReadBackExactly) {
  // Includes 0.30000000000000004, the largest and smallest doubles, and 9007199254740993.0, which
  // rounds to 2^53 when stored.
  const double doubles[] = {1.0 / 3, 0.1, 1e-7, -2.5e-300, 1.7976931348623157e308, 5e-324,
                            123456789012345680.0, -0.0, 0.30000000000000004, 9007199254740993.0};
  for (double d : doubles) {
    Any v(d);
    rapidjson::Document doc = testing::parseJson(json(v));
    ASSERT_TRUE(doc.IsNumber()) << d;
    EXPECT_EQ(doc.GetDouble(), d) << json(v);
    // The sign check is what catches -0.0, which compares equal to 0.0.
    EXPECT_EQ(std::signbit(doc.GetDouble()), std::signbit(d)) << json(v);
    // A whole double such as 123456789012345680.0 must carry a fraction or exponent so the reader
    // types it as a double.
    EXPECT_TRUE(doc.IsDouble()) << "a whole double reads as an integer: " << json(v);
  }
  const float floats[] = {1.0f / 3, 0.1f, 1e-7f, 3.4028235e38f, 1e-45f, 16777217.0f};
  for (float f : floats) {
    Any v(f);
    rapidjson::Document doc = testing::parseJson(json(v));
    ASSERT_TRUE(doc.IsNumber()) << f;
    // Checked after narrowing the parsed double, so a float may be written with a float's shortest
    // digits.
    EXPECT_EQ(static_cast<float>(doc.GetDouble()), f) << json(v);
  }
}

TEST_F(TextFormTest, StringWithoutTextHasNoText) {
  Any none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.toString(nullptr), nullptr);
  // Both return nullptr, not an empty string, when the string has no text.
  EXPECT_EQ(none.toJSON(nullptr), nullptr);
}

// Under a decimal comma numbers print and read with a period, as in the C
// locale: the library's text never depends on the locale of its host.
TEST_F(TextFormTest, NumbersIgnoreTheProcessLocale) {
  // Switches the process to a decimal-comma locale while this object lives; error() is empty when
  // the switch worked.
  testing::CommaDecimalLocale german;
  ASSERT_EQ(german.error(), "");
  Any v(1.5);
  EXPECT_EQ(text(v), "1.5");
  EXPECT_EQ(json(v), "1.5");
  Any f(0.25f);
  EXPECT_EQ(text(f), "0.25");
  EXPECT_EQ(json(f), "0.25");

  const struct {
    const char* text;
    int subtype;
    double expected;
  } reads[] = {
      {"1.5k", kMtsInt32Text, 1536},      {"2.5", kMtsDoubleText, 2.5},
      {" -0.5e1", kMtsFloatText, -5},     {"0x1.8p1", kMtsDoubleText, 3},
      {"1,5", kMtsDoubleText, 1},         {"1.5T", kMtsInt64Text, 1649267441664.0},
  };
  // Worked reads: "1.5k" as int32 text is 1.5 × 1024 = 1536, "1.5T" as int64 text is 1.5 × 2^40 =
  // 1649267441664, "0x1.8p1" is 1.5 × 2 = 3, leading space is skipped, and "1,5" stops at the
  // comma, giving 1.
  for (const auto& r : reads) {
    // This local shadows testing::text inside the loop.
    Any text(r.text);
    text.setSubtype(r.subtype);
    double got = 0;
    bool ok = false;
    // Picks the conversion matching the case's subtype.
    if (r.subtype == kMtsInt32Text) {
      int n = 0;
      ok = text.convertToInt32(n);
      got = n;
    } else if (r.subtype == kMtsInt64Text) {
      long long n = 0;
      ok = text.convertToInt64(n);
      got = static_cast<double>(n);
    } else {
      ok = text.convertToDouble(got);
    }
    EXPECT_TRUE(ok) << r.text;
    EXPECT_EQ(got, r.expected) << r.text;
  }
}

TEST_F(TextFormTest, MapsPrintHeadFirstWithSubtypeMembers) {
  Attributes map;
  map.setAttribute("s", "x", 0);
  map.setAttribute("n", 5, 0);
  // Members print newest first: n was set after s.
  EXPECT_EQ(text(map), "{ \"n\" : 5, \"s\" : \"x\" }");

  Attributes port;
  auto* p = new Any("22");
  p->setSubtype(kMtsInt32Text);
  port.addAttribute("port", p, 0);
  // A member with a nonzero subtype is followed by a name_mts member holding the subtype number.
  EXPECT_EQ(text(port), "{ \"port\" : \"22\", \"port_mts\" : 6 }");

  Attributes dated;
  auto* d = new Any(1500LL);
  d->setSubtype(kMtsDate);
  dated.addAttribute("when", d, 0);
  dated.addAttribute("none", nullptr, 0);
  dated.addAttribute("na\"me", new Any(std::nan("")), 0);
  // Newest first again; a missing value and NaN both print null, and the quote in a name is
  // escaped.
  EXPECT_EQ(text(dated),
            "{ \"na\\\"me\" : null, \"none\" : null, \"when\" : 1970-01-01T00:00:01.500Z, "
            "\"when_mts\" : 13 }");

  Attributes empty;
  // An empty map prints braces with two spaces between.
  EXPECT_EQ(text(empty), "{  }");
}

// Maps and arrays in the JSON form: every member in its JSON form, through
// references and nesting, and the subtype members kept. The text form of the
// same map stays as it was (dates bare, doubles with six decimals).
TEST_F(TextFormTest, ContainersInJsonFormKeepTheirValues) {
  auto* inner = new Attributes();
  inner->addAttribute("when", withSubtype(new Any(1500LL), kMtsDate), 0);
  auto* list = new AnyArray();
  list->append(new Any(1e-7));
  list->append(Any::createUndefined());
  list->append(Any::createChar("c"));
  // The inner map sits behind a reference inside the list, so both forms must follow references.
  list->append(new Any(new ObjRef(inner)));
  list->append(nullptr);

  Attributes map;
  map.addAttribute("list", new Any(new ObjRef(list)), 0);
  map.addAttribute("third", new Any(1.0 / 3), 0);
  map.addAttribute("nan", new Any(std::nan("")), 0);
  map.addAttribute("nul", new Any("a\xc0\x80" "b"), 0);
  int err = 0;
  map.addAttribute("name", new Any(OBJ_DIRNAME_ID, DirName::createFromString("/host:name=h", &err)), 0);
  // createFromString reports failure through err, left 0 on success.
  ASSERT_EQ(err, 0);
  map.addAttribute("when", withSubtype(new Any(0LL), kMtsDate), 0);

  // Text form: newest first, the DirName bare, the date bare, 1e-7 as 0.0 and 1/3 to six decimals.
  EXPECT_EQ(text(map),
            "{ \"when\" : 1970-01-01T00:00:00.000Z, \"when_mts\" : 13, \"name\" : /host:name=\"h\", "
            "\"nul\" : \"a\\u0000b\", \"nan\" : null, \"third\" : 0.333333, "
            "\"list\" : [ 0.0, undefined, 'c', { \"when\" : 1970-01-01T00:00:01.500Z, "
            "\"when_mts\" : 13 }, null ] }");

  // The JSON form parses and keeps every value: dates and the DirName become strings, the Java nul
  // a real U+0000, NaN and undefined null.
  rapidjson::Document doc = testing::parseJson(json(map));
  ASSERT_TRUE(doc.IsObject());
  EXPECT_STREQ(doc["when"].GetString(), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(doc["when_mts"].GetInt(), 13);
  EXPECT_STREQ(doc["name"].GetString(), "/host:name=\"h\"");
  // Compared with explicit lengths because the string holds a nul.
  EXPECT_EQ(std::string(doc["nul"].GetString(), doc["nul"].GetStringLength()),
            std::string("a\0b", 3));
  EXPECT_TRUE(doc["nan"].IsNull());
  EXPECT_EQ(doc["third"].GetDouble(), 1.0 / 3);
  const rapidjson::Value& l = doc["list"];
  ASSERT_TRUE(l.IsArray());
  ASSERT_EQ(l.Size(), 5u);
  EXPECT_EQ(l[0].GetDouble(), 1e-7);
  EXPECT_TRUE(l[1].IsNull());
  EXPECT_STREQ(l[2].GetString(), "c");
  EXPECT_STREQ(l[3]["when"].GetString(), "1970-01-01T00:00:01.500Z");
  EXPECT_TRUE(l[4].IsNull());

  // The same through a value holding the map, and the array alone.
  Any ref(new ObjRef(new Attributes(map)));
  EXPECT_TRUE(testing::parseJson(json(ref)).IsObject());
  // The array alone in JSON keeps 1e-7's digits and turns the char into a string.
  EXPECT_EQ(json(*list), "[ 1e-07, null, \"c\", { \"when\" : \"1970-01-01T00:00:01.500Z\", "
                         "\"when_mts\" : 13 }, null ]");
}

TEST_F(TextFormTest, ArraysAndNesting) {
  AnyArray empty;
  EXPECT_EQ(text(empty), "[  ]");

  auto* inner = new Attributes();
  inner->setAttribute("k", true, 0);
  // Slot 1 stays empty; slot 2 gets a string without text.
  AnyArray array(3);
  array.replace(0, new Any(1));
  array.replace(2, new Any(static_cast<const char*>(nullptr)));
  array.append(new Any(new ObjRef(inner)));
  array.append(new Any(std::numeric_limits<double>::infinity()));
  // Empty slots, strings without text and infinity inside an array all print null, unlike a bare
  // infinity, which prints inf.
  EXPECT_EQ(text(array), "[ 1, null, null, { \"k\" : true }, null ]");

  Any holder(kAnyArrayType, new AnyArray(array));
  EXPECT_EQ(text(holder), text(array));
  // Every element here has the same text and JSON form, so the held array prints alike both ways.
  EXPECT_EQ(json(holder), text(array));
}

TEST_F(TextFormTest, QueryForm) {
  Attributes map;
  map.setAttribute("n", 5, 0);
  map.setAttribute("q", "a b", 0);
  // Newest first, joined by '&', with the space written as '+'.
  EXPECT_EQ(testing::taken(map.toHTTPQuery()), "q=a+b&n=5");

  Attributes utf;
  utf.addAttribute("nul", new Any(), 0);
  utf.addAttribute("none", nullptr, 0);
  utf.setAttribute("f", 2.5, 0);
  utf.setAttribute("caf\xc3\xa9", "\xc3\xa9t\xc3\xa9 & co=1~", 0);
  // Bytes outside ASCII and '&' and '=' become %xx with lowercase hex, '~' is kept, and null or
  // missing values give nothing after '='.
  EXPECT_EQ(testing::taken(utf.toHTTPQuery()),
            "caf%c3%a9=%c3%a9t%c3%a9+%26+co%3d1~&f=2.5&none=&nul=");

  Attributes empty;
  // An empty map yields nullptr, not an empty string.
  EXPECT_EQ(empty.toHTTPQuery(), nullptr);
}

}  // namespace
}  // namespace tessary
