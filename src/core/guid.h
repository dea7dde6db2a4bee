// GUIDs: version-1 UUID texts from the OSSP uuid library, each made
// distinct from the ones before it by a per-process counter, and the hardware
// address of the first network interface.
#ifndef TESSARY_CORE_GUID_H_
#define TESSARY_CORE_GUID_H_

#include <cstdint>

namespace tessary {

inline constexpr int kGuidLength = 36;

// A new 36-character GUID text (heap memory of the caller's, released with
// freeGuid): a version-1 UUID in lower-case hexadecimal, groups of 8, 4, 4, 4
// and 12 joined by '-', in which digit i (0-31 from the left, hyphens not
// counted) of value v is replaced by the letter 'g' + v when bit i of the
// process's GUID counter is set; the counter then advances. Thread-safe
// (serialised by one lock); never fails.
char* makeGuid();
void freeGuid(char* guid);

// 0 with the hardware address of the first interface that has an IPv4
// address other than 0.0.0.0, 255.255.255.255, 127.0.0.1 or a multicast one,
// written to `out` (18 bytes) as "%.2x:%.2x:%.2x:%.2x:%.2x:%.2x"; or -1.
int getFirstMac(char* out);

namespace guid_detail {
// Applies the counter marking of makeGuid to a 36-character UUID text.
void markWithCounter(char* text, uint32_t counter);
}  // namespace guid_detail

}  // namespace tessary

#endif  // TESSARY_CORE_GUID_H_
