// The seeded rolling checksum and the block hash table, used by
// the block matching of file transfers, which sends
// adler_getSeed() to its peer.
//
// The checksum is Adler-32 with modulus 65521 whose first sum starts at the
// low 16 bits s of the process-wide seed: over bytes x1..xn,
//   a = s + Σ xi  mod 65521,   b = n·s + Σ (n − i + 1)·xi  mod 65521,
//   final = (b << 16) | (a & 0xFFFF).
// With seed 0 it equals zlib's adler32 started from 0 instead of 1.
#ifndef TESSARY_CORE_ROLLING_CHECKSUM_H_
#define TESSARY_CORE_ROLLING_CHECKSUM_H_

#include <cstdint>

#include "core/sfs_readable.h"

namespace tessary {

struct ADLER {
  uint32_t a;
  uint32_t b;
};

inline constexpr uint32_t kAdlerModulus = 65521;

// The seed (process-wide; only its low 16 bits are used). Reseeding steps
// through a fixed table of sixteen primes. Thread-safe.
void adler_setSeed(int seed);
int adler_getSeed();
void adler_reseed();

// a = s, b = 0.
void adler_Init(ADLER* sum);
// Adds `len` bytes.
void adler_Update(ADLER* sum, const unsigned char* data, unsigned len);
// Rolls a window of `n` bytes on by one: `out` leaves, `in` enters. The
// result equals the sum of the new window computed afresh.
void adler_Update(ADLER* sum, unsigned char out, unsigned char in, int n);
uint32_t adler_Final(const ADLER* sum);

// Sums the first `len` bytes of `file`, read in pieces of at most 1024 bytes
// (a read of 0 ends early): 0 and the final sum in *out, or the negative
// result of a failed read (*out untouched).
int adler_sum(SfsReadable* file, unsigned len, unsigned* out);

namespace adler_detail {
// The portable byte loop behind adler_Update, for tests and benchmarks.
void updateScalar(ADLER* sum, const unsigned char* data, unsigned len);
// Whether adler_Update uses the vector loop on this build.
bool hasVectorUpdate();
}  // namespace adler_detail

// One block of a file: its number, checksum and MD5 digest.
struct HashBlock {
  int32_t block;
  uint32_t checksum;
  unsigned char digest[16];
  HashBlock* next;
};

// Blocks by checksum, in `buckets` lists (checksum mod count).
class HashTable {
 public:
  // A count below 1 is taken as 1.
  explicit HashTable(int buckets);
  ~HashTable();
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  // Puts a new block at the head of its bucket.
  void add(int block, uint32_t checksum, const unsigned char* digest);
  // The most recently added block with this checksum and these 16 digest
  // bytes, or null.
  HashBlock* find(uint32_t checksum, const unsigned char* digest) const;

  int bucketCount() const { return _count; }

 private:
  int _count;
  HashBlock** _buckets;
};

}  // namespace tessary

#endif  // TESSARY_CORE_ROLLING_CHECKSUM_H_
