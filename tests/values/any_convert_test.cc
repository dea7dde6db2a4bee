// The typed conversions of values whose text came with a declared subtype.
#include <climits>
#include <cstdlib>

#include "values/integer_text.h"
#include "values/values_test_support.h"

namespace tessary {
namespace {

class ConvertTest : public testing::ValuesTest {};

// The subtype decides which conversions accept the text, as the tests below show.
std::unique_ptr<Any> textOf(const char* text, int subtype) {
  auto v = std::make_unique<Any>(text);
  v->setSubtype(subtype);
  return v;
}

// Expected success and value for the 32-bit and 64-bit parsers; a value is compared only when its
// parse succeeds.
struct IntegerCase {
  const char* text;
  bool ok32;
  int32_t v32;
  bool ok64;
  int64_t v64;
};

TEST_F(ConvertTest, IntegerTextWithUnits) {
  // Units K, M, G, T, P and E, in either case, scale by powers of 1024, so " -3 m " is -3 ×
  // 1048576 = -3145728, and fractions are scaled as well, so 1.5K = 1536. Results past 32 bits
  // keep the low bits: 4294967297 = 2^32 + 1 gives 1, and 2G gives INT32_MIN. The 64-bit parse
  // wraps the same way past 2^64. Blank text is 0, and a stray letter right after the number
  // ("12x") is accepted, while text after a space or a unit is not.
  const IntegerCase cases[] = {
      {"2K", true, 2048, true, 2048},
      {" -3 m ", true, -3145728, true, -3145728},
      {"12x", true, 12, true, 12},
      {"", true, 0, true, 0},
      {"   ", true, 0, true, 0},
      {"1 2", false, 0, false, 0},
      {"1K2", false, 0, false, 0},
      {"5 K x", false, 0, false, 0},
      {"1G", true, 1073741824, true, 1073741824},
      {"2G", true, INT32_MIN, true, 2147483648LL},
      {"1T", true, 1, true, 1LL << 40},
      {"1.5T", true, 1, true, 3LL << 39},
      {"1.5K", true, 1536, true, 1536},
      {"-1.5k", true, -1536, true, -1536},
      {"2.5e1", true, 25, true, 25},
      {".5M", true, 524288, true, 524288},
      {"1P", true, 1, true, 1LL << 50},
      {"1E", true, 1, true, 1LL << 60},
      {"1e", true, 1, true, 1LL << 60},
      {"4294967297", true, 1, true, 4294967297LL},
      {"18446744073709551617", true, 1, true, 1},
      {"-2147483648", true, INT32_MIN, true, -2147483648LL},
      {"1e999.0", false, 0, false, 0},
      {"1.0e999", true, 0, true, 0},
      {"\t42\n", true, 42, true, 42},
  };
  for (const IntegerCase& c : cases) {
    int32_t v32 = 99;
    int64_t v64 = 99;
    EXPECT_EQ(parseInt32Text(c.text, &v32), c.ok32) << '"' << c.text << '"';
    if (c.ok32) {
      EXPECT_EQ(v32, c.v32) << '"' << c.text << '"';
    }
    EXPECT_EQ(parseInt64Text(c.text, &v64), c.ok64) << '"' << c.text << '"';
    if (c.ok64) {
      EXPECT_EQ(v64, c.v64) << '"' << c.text << '"';
    }
  }
}

// Only yes, true and 1, in any letter case, read as true. Other text, even "on", "01" or "yes "
// with a trailing space, converts successfully to false. out starts opposite to the expected
// value, so each case must actually write it.
TEST_F(ConvertTest, BooleanText) {
  struct {
    const char* text;
    bool expected;
  } cases[] = {{"YES", true}, {"True", true}, {"1", true}, {"on", false},
               {"01", false}, {"", false},    {"yes ", false}};
  for (auto& c : cases) {
    bool out = !c.expected;
    EXPECT_TRUE(textOf(c.text, kMtsBoolText)->convertToBool(out)) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

// Each conversion accepts only the kinds tried with true here: int32 text is not int64 text, and
// convertToDouble refuses a native double but takes float and double text. The string conversion
// gives a string the caller frees with std::free, refuses typed text and yields nullptr for null
// text.
TEST_F(ConvertTest, EachConversionAcceptsOnlyItsKinds) {
  int i = -1;
  long long l = -1;
  double d = -1;
  bool b = false;
  int e = -1;
  char* s = nullptr;

  EXPECT_TRUE(Any(7).convertToInt32(i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(textOf("3k", kMtsInt32Text)->convertToInt32(i));
  EXPECT_EQ(i, 3072);
  EXPECT_FALSE(Any(7LL).convertToInt32(i));
  EXPECT_FALSE(textOf("3", kMtsInt64Text)->convertToInt32(i));
  EXPECT_FALSE(textOf("3", kMtsPlainString)->convertToInt32(i));

  EXPECT_TRUE(Any(-7).convertToInt64(l));
  EXPECT_EQ(l, -7);
  EXPECT_TRUE(textOf("1G", kMtsInt64Text)->convertToInt64(l));
  EXPECT_EQ(l, 1073741824);
  EXPECT_FALSE(Any(1.0).convertToInt64(l));

  EXPECT_FALSE(Any(1.5).convertToDouble(d));
  EXPECT_TRUE(textOf("2.5e2x", kMtsFloatText)->convertToDouble(d));
  EXPECT_EQ(d, 250);
  EXPECT_TRUE(textOf(" -0.5", kMtsDoubleText)->convertToDouble(d));
  EXPECT_EQ(d, -0.5);
  EXPECT_FALSE(textOf("x", kMtsDoubleText)->convertToDouble(d));

  EXPECT_TRUE(Any(true).convertToBool(b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(Any(1).convertToBool(b));

  EXPECT_TRUE(textOf("  12abc", kMtsEnumText)->convertToEnum(e));
  EXPECT_EQ(e, 12);
  EXPECT_FALSE(Any(12).convertToEnum(e));

  EXPECT_TRUE(Any("plain").convertToString(s));
  EXPECT_STREQ(s, "plain");
  std::free(s);
  EXPECT_FALSE(textOf("6", kMtsInt32Text)->convertToString(s));
  EXPECT_TRUE(Any(static_cast<const char*>(nullptr)).convertToString(s));
  EXPECT_EQ(s, nullptr);
}

// With kMtsNoValue, the numeric, bool and enum conversions succeed without touching their targets,
// while the string conversion fails.
TEST_F(ConvertTest, NoValueSubtypeLeavesTargetsAlone) {
  Any v(5.0);
  v.setSubtype(kMtsNoValue);
  int i = 11;
  long long l = 12;
  double d = 13;
  bool b = true;
  int e = 14;
  char* s = nullptr;
  EXPECT_TRUE(v.convertToInt32(i));
  EXPECT_TRUE(v.convertToInt64(l));
  EXPECT_TRUE(v.convertToDouble(d));
  EXPECT_TRUE(v.convertToBool(b));
  EXPECT_TRUE(v.convertToEnum(e));
  EXPECT_FALSE(v.convertToString(s));
  EXPECT_EQ(i, 11);
  EXPECT_EQ(l, 12);
  EXPECT_EQ(d, 13);
  EXPECT_TRUE(b);
  EXPECT_EQ(e, 14);
}

// Containers convert only through an ObjRef and only to their own kind; an array held directly in
// the value is refused, and so is a map asked for as a function.
TEST_F(ConvertTest, ContainersConvertThroughReferencesOnly) {
  auto* array = new AnyArray();
  auto* map = new Attributes();
  Any arrayRef(new ObjRef(array));
  Any mapRef(new ObjRef(map));
  AnyArray* a = nullptr;
  Attributes* m = nullptr;
  EXPECT_TRUE(arrayRef.convertToArray(&a));
  EXPECT_EQ(a, array);
  EXPECT_EQ(array->refCount(), 1);  // no count taken
  EXPECT_FALSE(arrayRef.convertToAttributes(&m));
  EXPECT_TRUE(mapRef.convertToAttributes(&m));
  EXPECT_EQ(m, map);
  Any direct(kAnyArrayType, new AnyArray());
  EXPECT_FALSE(direct.convertToArray(&a));
  Function* f = nullptr;
  EXPECT_FALSE(mapRef.convertToFunction(&f));
}

}  // namespace
}  // namespace tessary
