#include "core/hash.h"

#include <cmath>

namespace tessary {

int64_t makeHash(const char* text) {
  uint64_t h = 1125899906842597ull;
  if (text != nullptr) {
    for (const char* p = text; *p != '\0'; ++p) {
      // (c − 48) as a signed value, added in wrapping unsigned arithmetic.
      int64_t term = static_cast<int64_t>(static_cast<signed char>(*p)) - 48;
      h = h * 31u + static_cast<uint64_t>(term);
    }
  }
  return static_cast<int64_t>(h);
}

int32_t getHashValue(const char* text) {
  uint32_t h = 5381u;
  if (text != nullptr) {
    for (const char* p = text; *p != '\0'; ++p)
      h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  }
  return static_cast<int32_t>(h);
}

uint64_t truncateToUint64Bits(double value) {
  if (!std::isfinite(value)) return 0;
  double t = std::trunc(value);
  constexpr double kTwo63 = 9223372036854775808.0;  // 2^63
  if (t >= -kTwo63 && t < kTwo63) return static_cast<uint64_t>(static_cast<int64_t>(t));
  // |t| >= 2^63: t is an integer multiple of a power of two; reduce it modulo
  // 2^64 exactly (fmod is exact) and negate in wrapping arithmetic.
  constexpr double kTwo64 = 18446744073709551616.0;  // 2^64
  double m = std::fmod(std::fabs(t), kTwo64);
  uint64_t bits = static_cast<uint64_t>(m);
  return t < 0 ? 0ull - bits : bits;
}

int32_t hashDouble(double value) {
  return static_cast<int32_t>(static_cast<uint32_t>(truncateToUint64Bits(value)));
}

}  // namespace tessary
