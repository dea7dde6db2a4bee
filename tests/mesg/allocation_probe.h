// The largest single allocation the process asked for, so that tests can
// show that lengths and counts from the wire never drive allocations.
//
// Without a sanitizer the test program's own malloc, calloc and realloc
// forward to the C library and record the largest request. Under
// AddressSanitizer the allocator itself refuses any allocation above
// kLargeAllocation and the test fails there.
#ifndef TESSARY_TESTS_MESG_ALLOCATION_PROBE_H_
#define TESSARY_TESTS_MESG_ALLOCATION_PROBE_H_

#include <cstddef>

namespace tessary::testing {

inline constexpr size_t kLargeAllocation = 64u << 20;

// Whether largestAllocation() measures anything in this build.
bool allocationProbeActive();
void resetLargestAllocation();
size_t largestAllocation();

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_MESG_ALLOCATION_PROBE_H_
