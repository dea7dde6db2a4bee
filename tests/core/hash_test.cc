// The string hashes and the defined conversion of floating values.
#include "core/hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tessary {
namespace {

TEST(HashTest, MakeHashKnownValues) {
  // makeHash starts from 1125899906842597, which is 0x3FFFFFFFFFFE5, and for each byte multiplies
  // by 31 and adds the byte minus 48. The empty string therefore returns the seed itself.
  EXPECT_EQ(static_cast<uint64_t>(makeHash("")), 0x3FFFFFFFFFFE5ull);
  EXPECT_EQ(static_cast<uint64_t>(makeHash("abc")), 0xD17BFFFFFFF4782Dull);
  EXPECT_EQ(makeHash("0"), 1125899906842597LL * 31);  // '0' − 48 = 0
  // A byte above 0x7F counts as a negative signed char: 0xFF is −1, so −49.
  EXPECT_EQ(static_cast<uint64_t>(makeHash("\xff")), 0x3FFFFFFFFFFE5ull * 31 - 49);
}

// The reference loop runs in uint64_t, where overflow wraps. 1000 'z's overflow many times, so
// makeHash matches only if it also wraps modulo 2^64.
TEST(HashTest, MakeHashWrapsInSixtyFourBits) {
  std::string text(1000, 'z');
  uint64_t h = 1125899906842597ull;
  for (char c : text) h = h * 31 + static_cast<uint64_t>(c - 48);
  EXPECT_EQ(static_cast<uint64_t>(makeHash(text.c_str())), h);
}

// Starting from 5381, each step multiplies by 33 and adds the byte as a signed char. For "abc":
// 5381*33+97 = 177670, 177670*33+98 = 5863208, and 5863208*33+99 = 193485963. The byte 0xff adds
// -1.
TEST(HashTest, GetHashValueKnownValues) {
  EXPECT_EQ(getHashValue(""), 5381);
  EXPECT_EQ(getHashValue("abc"), 193485963);
  EXPECT_EQ(getHashValue("\xff"), 5381 * 33 - 1);
  std::string text(100, '~');
  uint32_t h = 5381;
  for (char c : text) h = h * 33 + static_cast<uint32_t>(c);
  EXPECT_EQ(static_cast<uint32_t>(getHashValue(text.c_str())), h);
}

// In range, the value truncates toward zero as an int64 and keeps the low 32 bits. So 3*2^32+7
// gives 7. -2^32-1 is 0xFFFFFFFEFFFFFFFF, whose low 32 bits read as signed give -1.
TEST(HashTest, FloatingValuesTruncateLikeInt64InRange) {
  EXPECT_EQ(hashDouble(3.7), 3);
  EXPECT_EQ(hashDouble(-3.7), -3);
  EXPECT_EQ(hashDouble(0.0), 0);
  EXPECT_EQ(hashDouble(-0.5), 0);
  EXPECT_EQ(hashDouble(4294967296.0 * 3 + 7), 7);  // low 32 bits
  EXPECT_EQ(hashDouble(-4294967296.0 - 1), -1);    // 0xFFFFFFFEFFFFFFFF
  EXPECT_EQ(truncateToUint64Bits(-9223372036854775808.0), 0x8000000000000000ull);
  EXPECT_EQ(truncateToUint64Bits(9223372036854774784.0), 9223372036854774784ull);
}

// Each expectation agrees with taking the exact value modulo 2^64, and NaN and infinities give 0.
// So 2^63 gives 0x8000000000000000, and 2^64+2^42 gives 2^42. 1e300, -3*2^64 and float's max are
// all exact multiples of 2^64, so they give 0.
TEST(HashTest, FloatingValuesOutOfRangeAreDefined) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(truncateToUint64Bits(std::nan("")), 0u);
  EXPECT_EQ(truncateToUint64Bits(inf), 0u);
  EXPECT_EQ(truncateToUint64Bits(-inf), 0u);
  EXPECT_EQ(truncateToUint64Bits(9223372036854775808.0), 0x8000000000000000ull);  // 2^63
  EXPECT_EQ(truncateToUint64Bits(18446744073709551616.0), 0u);                    // 2^64
  EXPECT_EQ(truncateToUint64Bits(18446744073709551616.0 + 4398046511104.0), 1ull << 42)
      << "2^64 + 2^42";
  EXPECT_EQ(truncateToUint64Bits(-18446744073709551616.0 * 3), 0u);
  EXPECT_EQ(truncateToUint64Bits(1e300), 0u);
  EXPECT_EQ(hashDouble(1e300), 0);
  EXPECT_EQ(hashDouble(std::nan("")), 0);
  EXPECT_EQ(hashDouble(static_cast<double>(std::numeric_limits<float>::max())), 0);
}

}  // namespace
}  // namespace tessary
