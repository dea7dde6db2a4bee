#include "core/rolling_checksum.h"

#include <atomic>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TESSARY_ADLER_SSE2 1
#endif

namespace tessary {

namespace {

constexpr uint32_t kMod = kAdlerModulus;
// The most bytes that can be summed before a and b must be reduced, with both
// below the modulus at the start: 255·n(n+1)/2 + (n+1)(65521−1) < 2^32 (the
// bound zlib uses).
constexpr unsigned kNmax = 5552;

// The checksum state. `seed` is read by every Init and roll;
// reseeding changes the three together under the lock.
std::atomic<int32_t> seed{0};
int32_t seed_x = 0;
int32_t seed_t = 1;
std::mutex& seedMutex() {
  static std::mutex m;
  return m;
}
constexpr int32_t kSeeds[16] = {35573, 35591, 35593, 35597, 35603, 35617, 35671, 35677,
                                35729, 35731, 35747, 35753, 35759, 35771, 35797, 35801};

uint32_t seedLow16() {
  return static_cast<uint32_t>(seed.load(std::memory_order_relaxed)) & 0xFFFFu;
}

// Sums `len` bytes into a and b, which are below the modulus; leaves them
// reduced. The zlib loop: sixteen bytes at a time, reduced every kNmax bytes.
void scalarLoop(uint32_t& aRef, uint32_t& bRef, const unsigned char* p, size_t len) {
  // Local copies: the bytes may alias anything, so sums kept behind the
  // references would be stored after every byte.
  uint32_t a = aRef;
  uint32_t b = bRef;
  while (len > 0) {
    size_t chunk = len < kNmax ? len : kNmax;
    len -= chunk;
    while (chunk >= 16) {
#pragma GCC unroll 16
      for (int k = 0; k < 16; ++k) {
        a += p[k];
        b += a;
      }
      p += 16;
      chunk -= 16;
    }
    while (chunk-- > 0) {
      a += *p++;
      b += a;
    }
    a %= kMod;
    b %= kMod;
  }
  aRef = a;
  bRef = b;
}

#if TESSARY_ADLER_SSE2
uint32_t horizontalSum(__m128i v) {
  __m128i high = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
  v = _mm_add_epi32(v, high);
  high = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1));
  v = _mm_add_epi32(v, high);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// Thirty-two bytes a step. Per step, with S the byte sum of the steps before
// in this chunk: b gains 32·S plus the bytes weighted 32 down to 1, a gains
// the byte sum. Chunks are the largest multiple of 32 within kNmax.
void vectorLoop(uint32_t& a, uint32_t& b, const unsigned char* p, size_t len) {
  constexpr size_t kBlock = 32;
  constexpr size_t kChunkBlocks = kNmax / kBlock;
  const __m128i zero = _mm_setzero_si128();
  const __m128i w0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
  const __m128i w1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i w2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i w3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  size_t blocks = len / kBlock;
  while (blocks > 0) {
    size_t n = blocks < kChunkBlocks ? blocks : kChunkBlocks;
    blocks -= n;
    __m128i sums = zero;    // byte sums
    __m128i prefix = zero;  // byte sums of the steps before, added up
    __m128i weighted = zero;
    // b's share of the a at the chunk's start.
    uint64_t bNext = b + static_cast<uint64_t>(n) * kBlock * a;
    for (size_t k = 0; k < n; ++k) {
      __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      p += kBlock;
      prefix = _mm_add_epi32(prefix, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(d0, zero));
      sums = _mm_add_epi32(sums, _mm_sad_epu8(d1, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(d0, zero), w0));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(d0, zero), w1));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(d1, zero), w2));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(d1, zero), w3));
    }
    bNext += static_cast<uint64_t>(horizontalSum(prefix)) * kBlock + horizontalSum(weighted);
    a = static_cast<uint32_t>((a + static_cast<uint64_t>(horizontalSum(sums))) % kMod);
    b = static_cast<uint32_t>(bNext % kMod);
  }
  scalarLoop(a, b, p, len % kBlock);
}
#endif

}  // namespace

void adler_setSeed(int value) {
  std::lock_guard<std::mutex> hold(seedMutex());
  seed.store(value, std::memory_order_relaxed);
}

int adler_getSeed() { return seed.load(std::memory_order_relaxed); }

void adler_reseed() {
  std::lock_guard<std::mutex> hold(seedMutex());
  seed_x += 1;
  if (seed_x > 15) seed_x = 0;
  // Wrapping arithmetic: the seed and the step count may run past int32.
  uint32_t next = static_cast<uint32_t>(seed.load(std::memory_order_relaxed)) +
                  static_cast<uint32_t>(kSeeds[seed_x]) - static_cast<uint32_t>(seed_t);
  seed.store(static_cast<int32_t>(next), std::memory_order_relaxed);
  seed_t = static_cast<int32_t>(static_cast<uint32_t>(seed_t) + 1u);
}

void adler_Init(ADLER* sum) {
  sum->a = seedLow16();
  sum->b = 0;
}

namespace adler_detail {

void updateScalar(ADLER* sum, const unsigned char* data, unsigned len) {
  if (len == 0) return;
  uint32_t a = sum->a % kMod;
  uint32_t b = sum->b % kMod;
  scalarLoop(a, b, data, len);
  sum->a = a;
  sum->b = b;
}

bool hasVectorUpdate() {
#if TESSARY_ADLER_SSE2
  return true;
#else
  return false;
#endif
}

}  // namespace adler_detail

void adler_Update(ADLER* sum, const unsigned char* data, unsigned len) {
  if (len == 0) return;
  // The sums start reduced (a may start at a seed of up to 65535); the
  // results are the same mod 65521.
  uint32_t a = sum->a % kMod;
  uint32_t b = sum->b % kMod;
#if TESSARY_ADLER_SSE2
  if (len >= 64) {
    vectorLoop(a, b, data, len);
  } else {
    scalarLoop(a, b, data, len);
  }
#else
  scalarLoop(a, b, data, len);
#endif
  sum->a = a;
  sum->b = b;
}

// Reduces x < 4 · 65521 without a division.
inline uint32_t reduceSmall(uint32_t x) {
  if (x >= 2 * kMod) x -= 2 * kMod;
  if (x >= kMod) x -= kMod;
  return x;
}

void adler_Update(ADLER* sum, unsigned char out, unsigned char in, int n) {
  // a' = a − out + in;  b' = b − n·out − s + a'  (all mod 65521, in 0..65520).
  uint32_t s = reduceSmall(seedLow16());
  uint32_t a0 = sum->a < kMod ? sum->a : sum->a % kMod;
  uint32_t b0 = sum->b < kMod ? sum->b : sum->b % kMod;
  uint32_t a = reduceSmall(a0 + in + kMod - out);
  uint32_t nMod;
  if (n >= 0) {
    nMod = static_cast<uint32_t>(n) < kMod ? static_cast<uint32_t>(n)
                                           : static_cast<uint32_t>(n) % kMod;
  } else {
    // The mathematical remainder of a negative window length.
    nMod = (kMod - (0u - static_cast<uint32_t>(n)) % kMod) % kMod;
  }
  uint32_t nOut = (nMod * out) % kMod;
  // b0 + a' < 2·65521 and the terms subtracted are below 2·65521 together.
  uint32_t b = reduceSmall(b0 + a + (2 * kMod - s - nOut));
  sum->a = a;
  sum->b = b;
}

uint32_t adler_Final(const ADLER* sum) { return (sum->b << 16) | (sum->a & 0xFFFFu); }

int adler_sum(SfsReadable* file, unsigned len, unsigned* out) {
  ADLER sum;
  adler_Init(&sum);
  unsigned char buf[1024];
  unsigned left = len;
  while (left > 0) {
    int want = left < sizeof buf ? static_cast<int>(left) : static_cast<int>(sizeof buf);
    int got = file->read(reinterpret_cast<char*>(buf), want);
    if (got < 0) return got;
    if (got == 0) break;
    if (got > want) got = want;
    adler_Update(&sum, buf, static_cast<unsigned>(got));
    left -= static_cast<unsigned>(got);
  }
  *out = adler_Final(&sum);
  return 0;
}

HashTable::HashTable(int buckets)
    : _count(buckets < 1 ? 1 : buckets), _buckets(new HashBlock*[static_cast<size_t>(_count)]()) {}

HashTable::~HashTable() {
  for (int i = 0; i < _count; ++i) {
    HashBlock* block = _buckets[i];
    while (block != nullptr) {
      HashBlock* next = block->next;
      delete block;
      block = next;
    }
  }
  delete[] _buckets;
}

void HashTable::add(int block, uint32_t checksum, const unsigned char* digest) {
  auto* entry = new HashBlock;
  entry->block = block;
  entry->checksum = checksum;
  memcpy(entry->digest, digest, sizeof entry->digest);
  HashBlock*& head = _buckets[checksum % static_cast<uint32_t>(_count)];
  entry->next = head;
  head = entry;
}

HashBlock* HashTable::find(uint32_t checksum, const unsigned char* digest) const {
  for (HashBlock* block = _buckets[checksum % static_cast<uint32_t>(_count)]; block != nullptr;
       block = block->next) {
    if (block->checksum == checksum && memcmp(block->digest, digest, sizeof block->digest) == 0)
      return block;
  }
  return nullptr;
}

}  // namespace tessary
