// The two string hashes, and the defined conversion of a floating
// value for value hashing.
//
// All arithmetic is done on unsigned types and wraps; the results are those
// defined for every input.
#ifndef TESSARY_CORE_HASH_H_
#define TESSARY_CORE_HASH_H_

#include <cstdint>

namespace tessary {

// h = 1125899906842597; h = h × 31 + (c − 48) for each byte c taken as a
// signed char, wrapping in 64 bits. The hash of rules and file-transfer index
// entries. "abc" gives 0xD17BFFFFFFF4782D.
int64_t makeHash(const char* text);

// h = 5381; h = h × 33 + c for each byte c taken as a signed char, wrapping in
// 32 bits. The hash of values, name entries and directory objects.
// "abc" gives 193485963; "" gives 5381.
int32_t getHashValue(const char* text);

// The value truncated toward zero to an integer, taken modulo 2^64: equal to
// the int64 conversion for every value in the int64 range, and defined for
// the rest — NaN and the infinities give 0, larger values their low 64 bits.
uint64_t truncateToUint64Bits(double value);

// The hash of a float or double value: the low 32 bits of the
// value truncated to a 64-bit integer, as truncateToUint64Bits makes it.
int32_t hashDouble(double value);

}  // namespace tessary

#endif  // TESSARY_CORE_HASH_H_
