// The clock every timeout and timer of the threads subsystem runs on: steps
// of the wall clock neither fire nor stretch them.
#ifndef TESSARY_CORE_MONOTONIC_CLOCK_H_
#define TESSARY_CORE_MONOTONIC_CLOCK_H_

#include <cstdint>
#include <ctime>

namespace tessary {

inline int64_t monotonicNowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace tessary

#endif  // TESSARY_CORE_MONOTONIC_CLOCK_H_
