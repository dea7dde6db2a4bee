// The seeded rolling checksum and the block hash table.
#include "core/rolling_checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace tessary {
namespace {

// The definition, one byte and one reduction at a time.
uint32_t reference(uint32_t seed, const unsigned char* data, size_t len) {
  uint64_t s = seed & 0xFFFF;
  uint64_t a = s;
  uint64_t b = 0;
  // Both sums are reduced after every byte, and uint64_t leaves room for the additions, so no step
  // can overflow whatever the length.
  for (size_t i = 0; i < len; ++i) {
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  // b fills the high half and a the low half; seed 0 and the single byte 1 give a = 1, b = 1,
  // hence 0x00010001.
  return static_cast<uint32_t>((b << 16) | (a & 0xFFFF));
}

// Sums a whole buffer from a newly initialised state under whatever seed is set at the time; the
// length is cast to unsigned, so it must fit.
uint32_t fresh(const unsigned char* data, size_t len) {
  ADLER sum;
  adler_Init(&sum);
  adler_Update(&sum, data, static_cast<unsigned>(len));
  return adler_Final(&sum);
}

// A fixed generator seed gives the same bytes on every run, so a failing length or offset can be
// reproduced; each byte keeps the low 8 bits of one output.
std::vector<unsigned char> randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<unsigned char> out(n);
  for (auto& b : out) b = static_cast<unsigned char>(gen());
  return out;
}

// The seed is process-wide, so each test's changes are undone in TearDown and do not reach later
// tests.
class ChecksumTest : public ::testing::Test {
 protected:
  void SetUp() override { saved = adler_getSeed(); }
  void TearDown() override { adler_setSeed(saved); }
  int saved = 0;
};

TEST_F(ChecksumTest, KnownValuesWithSeedZero) {
  adler_setSeed(0);
  EXPECT_EQ(fresh(nullptr, 0), 0u);
  const unsigned char one[] = {1};
  EXPECT_EQ(fresh(one, 1), 0x00010001u);
  const unsigned char abc[] = {'a', 'b', 'c'};
  // zlib's adler32 starts a at 1: ours at the seed, here 0.
  EXPECT_EQ(fresh(abc, 3), static_cast<uint32_t>(adler32(0, abc, 3)));
}

// Every length up to 299 covers all short tails; the fixed lengths sit on and around 5552 and
// 11104. The streamed length names the failing case.
TEST_F(ChecksumTest, MatchesZlibWithSeedZeroAtEveryLength) {
  adler_setSeed(0);
  auto data = randomBytes(20000, 1);
  for (size_t len = 0; len < 300; ++len)
    ASSERT_EQ(fresh(data.data(), len), adler32(0, data.data(), static_cast<uInt>(len))) << len;
  for (size_t len : {5551u, 5552u, 5553u, 5536u, 5568u, 11104u, 11105u, 20000u})
    ASSERT_EQ(fresh(data.data(), len), adler32(0, data.data(), static_cast<uInt>(len))) << len;
  std::vector<unsigned char> ones(1 << 20, 0xFF);  // the largest sums
  EXPECT_EQ(fresh(ones.data(), ones.size()),
            adler32(0, ones.data(), static_cast<uInt>(ones.size())));
}

// Seeds come from the generator cast to int, so negative seeds occur too; the reference gets the
// same bits back as uint32_t.
TEST_F(ChecksumTest, SeededSumsMatchTheDefinition) {
  auto data = randomBytes(70000, 2);
  std::mt19937 gen(3);
  for (int round = 0; round < 200; ++round) {
    auto seed = static_cast<int>(gen());
    size_t len = gen() % data.size();
    // len is below data.size(), so the modulus is at least 2 and offset + len never passes the
    // end; for len 69999 the offset is 0 or 1.
    size_t offset = gen() % (data.size() - len + 1);
    adler_setSeed(seed);
    ASSERT_EQ(fresh(data.data() + offset, len),
              reference(static_cast<uint32_t>(seed), data.data() + offset, len))
        << "seed " << seed << " len " << len;
  }
  // Seeds whose low 16 bits pass the modulus.
  for (int seed : {65520, 65521, 65535, -1, 0x7FFFFFFF}) {
    // -1 and 0x7FFFFFFF both have low 16 bits 0xFFFF, so they must behave like 65535; 65521 starts
    // a exactly at the modulus.
    adler_setSeed(seed);
    // Length 0 checks the seed's starting value by itself, before any byte can reduce it.
    for (size_t len : {0u, 1u, 63u, 64u, 5000u})
      ASSERT_EQ(fresh(data.data(), len), reference(static_cast<uint32_t>(seed), data.data(), len))
          << seed << " " << len;
  }
}

// Random piece sizes must give the same sum as one call, and updateScalar over the whole buffer
// must agree with both.
TEST_F(ChecksumTest, PiecewiseUpdatesEqualOneUpdate) {
  adler_setSeed(12345);
  auto data = randomBytes(30000, 4);
  std::mt19937 gen(5);
  ADLER sum;
  adler_Init(&sum);
  size_t at = 0;
  while (at < data.size()) {
    // gen() % 3000 can be 0, so empty updates are exercised too; the min keeps the last piece
    // inside the buffer.
    size_t n = std::min<size_t>(gen() % 3000, data.size() - at);
    adler_Update(&sum, data.data() + at, static_cast<unsigned>(n));
    at += n;
  }
  EXPECT_EQ(adler_Final(&sum), fresh(data.data(), data.size()));
  ADLER scalar;
  adler_Init(&scalar);
  adler_detail::updateScalar(&scalar, data.data(), static_cast<unsigned>(data.size()));
  EXPECT_EQ(adler_Final(&scalar), adler_Final(&sum));
}

// Each round sums an n-byte window, then slides it one byte at a time and compares with a sum
// built from scratch; rounds 0 and 1 force the narrowest window and the widest one that still
// slides once.
TEST_F(ChecksumTest, RollingEqualsAFreshSumAtEveryStep) {
  auto data = randomBytes(6000, 6);
  std::mt19937 gen(7);
  for (int round = 0; round < 40; ++round) {
    adler_setSeed(static_cast<int>(gen()));
    int n = 1 + static_cast<int>(gen() % 2000);
    if (round == 0) n = 1;
    if (round == 1) n = 5999;
    ADLER sum;
    adler_Init(&sum);
    adler_Update(&sum, data.data(), static_cast<unsigned>(n));
    // The last window ends on the last byte; with n = 5999 only start 1 runs.
    for (size_t start = 1; start + n <= data.size(); ++start) {
      // The outgoing byte, the incoming byte and the same n that built the window.
      adler_Update(&sum, data[start - 1], data[start + n - 1], n);
      ASSERT_EQ(adler_Final(&sum), fresh(data.data() + start, static_cast<size_t>(n)))
          << "round " << round << " window " << n << " start " << start;
    }
  }
}

// The window of 131071 bytes exceeds 2 × 65521 = 131042, and the alternating runs of seven 0x00
// and seven 0xFF bytes push the sums to their extremes.
TEST_F(ChecksumTest, RollingWithExtremeBytesAndLongWindows) {
  std::vector<unsigned char> data(200000);
  // (i / 7) % 2 flips every seven bytes, giving runs of seven zeros then seven 0xFF.
  for (size_t i = 0; i < data.size(); ++i) data[i] = (i / 7) % 2 ? 0xFF : 0x00;
  adler_setSeed(65535);
  int n = 131071;  // longer than twice the modulus
  ADLER sum;
  adler_Init(&sum);
  adler_Update(&sum, data.data(), static_cast<unsigned>(n));
  for (size_t start = 1; start + n <= data.size(); start += 1) {
    adler_Update(&sum, data[start - 1], data[start + n - 1], n);
    // A fresh sum of 131071 bytes at each of the 68929 steps would be slow, so only every 997th
    // start and the final window are checked; the roll itself still runs at every step.
    if (start % 997 == 0 || start + n == data.size()) {
      ASSERT_EQ(adler_Final(&sum), fresh(data.data() + start, static_cast<size_t>(n))) << start;
    }
  }
}

TEST_F(ChecksumTest, ReseedStepsThroughThePrimes) {
  // The sequence from the process's initial state.
  // "threadsafe" runs the test in a newly started copy of the binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 0 means every check held; the empty pattern accepts any stderr output.
  EXPECT_EXIT(
      {
        bool ok = adler_getSeed() == 0;
        adler_reseed();  // x = 1: 0 + 35591 − 1
        ok = ok && adler_getSeed() == 35590;
        adler_reseed();  // x = 2: + 35593 − 2
        ok = ok && adler_getSeed() == 35590 + 35591;
        for (int i = 0; i < 14; ++i) adler_reseed();  // x wraps to 0 on the 16th
        int before = adler_getSeed();
        adler_reseed();  // x = 1 again, t = 17
        ok = ok && adler_getSeed() == before + 35591 - 17;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A file that hands out its bytes in pieces of at most `piece`.
class FakeFile : public SfsReadable {
 public:
  // failAt is a byte position: once that many bytes have been handed out, every read returns -5;
  // -1 means reads never fail.
  FakeFile(std::vector<unsigned char> data, int piece, int failAt = -1)
      : _data(std::move(data)), _piece(piece), _failAt(failAt) {}
  // Each requested size is recorded so the test can bound how much the caller asks for.
  int read(char* buf, int size) override {
    asked.push_back(size);
    if (_failAt >= 0 && static_cast<int>(_at) >= _failAt) return -5;
    // A read returns the least of the request, the piece size and the bytes left, and 0 at the
    // end, so callers get short reads and must loop.
    size_t n = std::min<size_t>(
        {static_cast<size_t>(size), static_cast<size_t>(_piece), _data.size() - _at});
    if (n > 0) memcpy(buf, _data.data() + _at, n);
    _at += n;
    return static_cast<int>(n);
  }
  std::vector<int> asked;

 private:
  std::vector<unsigned char> _data;
  size_t _at = 0;
  int _piece;
  int _failAt;
};

TEST_F(ChecksumTest, AdlerSumReadsInPiecesUpToTheLength) {
  adler_setSeed(99);
  auto data = randomBytes(5000, 8);
  FakeFile file(data, 700);
  unsigned out = 0;
  EXPECT_EQ(adler_sum(&file, 3000, &out), 0);
  EXPECT_EQ(out, fresh(data.data(), 3000));
  // Pieces of 700 are smaller than what is asked, so the right sum is only reached if adler_sum
  // keeps reading until 3000 bytes are in.
  for (int asked : file.asked) EXPECT_LE(asked, 1024);
  // A file shorter than the length: summed to its end.
  FakeFile shortFile(data, 1024);
  // The file holds 5000 bytes; the read returning 0 ends the loop with success.
  EXPECT_EQ(adler_sum(&shortFile, 100000, &out), 0);
  EXPECT_EQ(out, fresh(data.data(), data.size()));
  // A failed read is returned at once; out is untouched.
  FakeFile failing(data, 1024, 2048);
  out = 777;
  EXPECT_EQ(adler_sum(&failing, 4000, &out), -5);
  EXPECT_EQ(out, 777u);
  // Nothing to read.
  FakeFile empty({}, 1024);
  EXPECT_EQ(adler_sum(&empty, 10, &out), 0);
  // Zero bytes under seed 99 leave a = 99, b = 0, so the sum is 99.
  EXPECT_EQ(out, 99u);
}

// Lookups need both the checksum and all 16 digest bytes to match; a duplicate pair returns the
// block added last.
TEST(HashTableTest, FindsByChecksumAndDigestNewestFirst) {
  HashTable table(16);
  unsigned char d1[16], d2[16];
  memset(d1, 1, sizeof d1);
  memset(d2, 2, sizeof d2);
  table.add(0, 100, d1);
  table.add(1, 116, d1);  // the same bucket as 100
  table.add(2, 100, d2);
  table.add(3, 100, d1);  // a newer block with the same checksum and digest
  ASSERT_NE(table.find(100, d1), nullptr);
  EXPECT_EQ(table.find(100, d1)->block, 3);
  EXPECT_EQ(table.find(100, d2)->block, 2);
  EXPECT_EQ(table.find(116, d1)->block, 1);
  EXPECT_EQ(table.find(116, d2), nullptr);
  EXPECT_EQ(table.find(101, d1), nullptr);
  unsigned char almost[16];
  memcpy(almost, d1, 16);
  almost[15] = 9;
  // Only the final byte differs, so all 16 digest bytes are compared.
  EXPECT_EQ(table.find(100, almost), nullptr);
}

TEST(HashTableTest, ManyBlocksAndDegenerateBucketCounts) {
  // 0 and -3 must still leave at least one bucket, and 1 puts all 5000 blocks in one chain.
  for (int buckets : {0, -3, 1, 1009}) {
    HashTable table(buckets);
    EXPECT_GE(table.bucketCount(), 1);
    unsigned char d[16] = {};
    for (int i = 0; i < 5000; ++i) {
      // The first bytes of the digest hold i, so each block's digest is distinct.
      memcpy(d, &i, sizeof i);
      table.add(i, static_cast<uint32_t>(i) * 2654435761u, d);
    }
    for (int i = 0; i < 5000; i += 37) {
      memcpy(d, &i, sizeof i);
      HashBlock* b = table.find(static_cast<uint32_t>(i) * 2654435761u, d);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->block, i);
    }
    EXPECT_EQ(table.find(0xFFFFFFFFu, d), nullptr);
  }
}

}  // namespace
}  // namespace tessary
