// The byte format shared by writers, readers and skipping: one tag byte per
// item, then big-endian numbers and lengths.
#ifndef TESSARY_MESG_WIRE_H_
#define TESSARY_MESG_WIRE_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace tessary::wire {

enum Tag : uint8_t {
  kBool = 1,
  kInt32 = 2,
  kInt64 = 3,
  kFloat = 4,
  kDouble = 5,
  kString = 6,
  kNull = 7,        // null string or null string array
  kNullObject = 8,
  kObject = 9,      // type code, fields, kEndObject
  kEndObject = 10,
  kField = 11,      // code byte, one item
  kContainer = 12,  // type code, items, kEndContainer
  kEndContainer = 13,
  kBytes = 14,
  kStringArray = 15,
  kCmd = 16,
};

// The frame header of an outgoing message: control byte 3, payload length,
// message type.
inline constexpr uint8_t kFrameControl = 3;
inline constexpr unsigned kFrameHeaderSize = 9;

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

inline uint32_t toBig32(uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(v);
  return v;
}
inline uint64_t toBig64(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
  return v;
}

inline void put32(uint8_t* p, uint32_t v) {
  v = toBig32(v);
  std::memcpy(p, &v, 4);
}
inline void put64(uint8_t* p, uint64_t v) {
  v = toBig64(v);
  std::memcpy(p, &v, 8);
}
inline uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return toBig32(v);
}
inline uint64_t get64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return toBig64(v);
}

}  // namespace tessary::wire

#endif  // TESSARY_MESG_WIRE_H_
