// Text, JSON and URL-query forms of values, maps and arrays.
#include <cmath>
#include <limits>

#include "values/values_test_support.h"

namespace tessary {
namespace {

using testing::json;
using testing::text;

class TextFormTest : public testing::ValuesTest {};

Any* withSubtype(Any* v, int subtype) {
  v->setSubtype(subtype);
  return v;
}

struct TextCase {
  const char* what;
  Any* value;
  const char* text;
  const char* json;  // none: as text
};

TEST_F(TextFormTest, ScalarsPrintAsTextAndJson) {
  const double big = 1e300;
  TextCase cases[] = {
      {"null", new Any(), "null", nullptr},
      {"undefined", Any::createUndefined(), "undefined", nullptr},
      {"true", new Any(true), "true", nullptr},
      {"false", new Any(false), "false", nullptr},
      {"int32", new Any(-42), "-42", nullptr},
      {"int32 min", new Any(std::numeric_limits<int>::min()), "-2147483648", nullptr},
      {"int64 max", new Any(std::numeric_limits<long long>::max()), "9223372036854775807", nullptr},
      {"double 1.0", new Any(1.0), "1.0", nullptr},
      {"float 0.1", new Any(0.1f), "0.1", nullptr},
      {"double 1e-7", new Any(1e-7), "0.0", nullptr},
      {"double -0.5", new Any(-0.5), "-0.5", nullptr},
      {"double 2.5", new Any(2.5), "2.5", nullptr},
      {"double 123456.125", new Any(123456.125), "123456.125", nullptr},
      {"NaN", new Any(std::nan("")), "nan", "null"},
      {"+inf", new Any(std::numeric_limits<double>::infinity()), "inf", "null"},
      {"-inf", new Any(-std::numeric_limits<float>::infinity()), "-inf", "null"},
      {"string", new Any("x"), "\"x\"", nullptr},
      {"quote", new Any("a\"b"), "\"a\\\"b\"", nullptr},
      {"controls", new Any("\\\n\t\b\f\r\x01\x1f"), "\"\\\\\\n\\t\\b\\f\\r\\u0001\\u001f\"", nullptr},
      {"utf-8 passes", new Any("caf\xc3\xa9 \xf0\x9f\x98\x80"), "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"",
       nullptr},
      {"char", Any::createChar("c"), "'c'", nullptr},
      {"epoch date", withSubtype(new Any(0LL), kMtsDate), "1970-01-01T00:00:00.000Z", nullptr},
      {"date 1500", withSubtype(new Any(1500LL), kMtsDate), "1970-01-01T00:00:01.500Z", nullptr},
      {"date -1 ms", withSubtype(new Any(-1LL), kMtsDate), "1969-12-31T23:59:59.999Z", nullptr},
      {"date 1900", withSubtype(new Any(-2208988800000LL), kMtsDate), "1900-01-01T00:00:00.000Z",
       nullptr},
      {"date 2100", withSubtype(new Any(4102444800123LL), kMtsDate), "2100-01-01T00:00:00.123Z",
       nullptr},
      {"date 9999", withSubtype(new Any(253402300799999LL), kMtsDate), "9999-12-31T23:59:59.999Z",
       nullptr},
      {"date past 9999", withSubtype(new Any(253402300800000LL), kMtsDate),
       "10000-01-01T00:00:00.000Z", nullptr},
      {"int32 with date subtype is a number", withSubtype(new Any(5), kMtsDate), "5", nullptr},
  };
  for (TextCase& c : cases) {
    std::unique_ptr<Any> v(c.value);
    EXPECT_EQ(text(*v), c.text) << c.what;
    EXPECT_EQ(json(*v), c.json != nullptr ? c.json : c.text) << c.what;
  }
  // Wider than any fixed buffer: every digit is there.
  Any huge(big);
  std::string t = text(huge);
  EXPECT_EQ(t.size(), 303u);
  EXPECT_EQ(t.substr(0, 4), "1000");
  EXPECT_EQ(t.substr(t.size() - 2), ".0");
}

TEST_F(TextFormTest, StringWithoutTextHasNoText) {
  Any none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.toString(nullptr), nullptr);
  EXPECT_EQ(none.toJSON(nullptr), nullptr);
}

TEST_F(TextFormTest, NumbersIgnoreTheProcessLocale) {
  const char* previous = setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous != nullptr ? previous : "C";
  // Any locale with a decimal comma that the machine has; C otherwise.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"})
    if (setlocale(LC_NUMERIC, name) != nullptr) break;
  Any v(1.5);
  EXPECT_EQ(text(v), "1.5");
  Any fraction("1.5k");
  fraction.setSubtype(kMtsInt32Text);
  int n = 0;
  EXPECT_TRUE(fraction.convertToInt32(n));
  EXPECT_EQ(n, 1536);
  Any real("2.5");
  real.setSubtype(kMtsDoubleText);
  double d = 0;
  EXPECT_TRUE(real.convertToDouble(d));
  EXPECT_EQ(d, 2.5);
  setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(TextFormTest, MapsPrintHeadFirstWithSubtypeMembers) {
  Attributes map;
  map.setAttribute("s", "x", 0);
  map.setAttribute("n", 5, 0);
  EXPECT_EQ(text(map), "{ \"n\" : 5, \"s\" : \"x\" }");

  Attributes port;
  auto* p = new Any("22");
  p->setSubtype(kMtsInt32Text);
  port.addAttribute("port", p, 0);
  EXPECT_EQ(text(port), "{ \"port\" : \"22\", \"port_mts\" : 6 }");

  Attributes dated;
  auto* d = new Any(1500LL);
  d->setSubtype(kMtsDate);
  dated.addAttribute("when", d, 0);
  dated.addAttribute("none", nullptr, 0);
  dated.addAttribute("na\"me", new Any(std::nan("")), 0);
  EXPECT_EQ(text(dated),
            "{ \"na\\\"me\" : null, \"none\" : null, \"when\" : 1970-01-01T00:00:01.500Z, "
            "\"when_mts\" : 13 }");

  Attributes empty;
  EXPECT_EQ(text(empty), "{  }");
}

TEST_F(TextFormTest, ArraysAndNesting) {
  AnyArray empty;
  EXPECT_EQ(text(empty), "[  ]");

  auto* inner = new Attributes();
  inner->setAttribute("k", true, 0);
  AnyArray array(3);
  array.replace(0, new Any(1));
  array.replace(2, new Any(static_cast<const char*>(nullptr)));
  array.append(new Any(new ObjRef(inner)));
  array.append(new Any(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(text(array), "[ 1, null, null, { \"k\" : true }, null ]");

  Any holder(kAnyArrayType, new AnyArray(array));
  EXPECT_EQ(text(holder), text(array));
  EXPECT_EQ(json(holder), text(array));
}

TEST_F(TextFormTest, QueryForm) {
  Attributes map;
  map.setAttribute("n", 5, 0);
  map.setAttribute("q", "a b", 0);
  EXPECT_EQ(testing::taken(map.toHTTPQuery()), "q=a+b&n=5");

  Attributes utf;
  utf.addAttribute("nul", new Any(), 0);
  utf.addAttribute("none", nullptr, 0);
  utf.setAttribute("f", 2.5, 0);
  utf.setAttribute("caf\xc3\xa9", "\xc3\xa9t\xc3\xa9 & co=1~", 0);
  EXPECT_EQ(testing::taken(utf.toHTTPQuery()),
            "caf%c3%a9=%c3%a9t%c3%a9+%26+co%3d1~&f=2.5&none=&nul=");

  Attributes empty;
  EXPECT_EQ(empty.toHTTPQuery(), nullptr);
}

}  // namespace
}  // namespace tessary
