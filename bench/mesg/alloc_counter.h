// Counts the allocations of the benchmark program, to report allocations
// per item next to the speed.
#ifndef TESSARY_BENCH_MESG_ALLOC_COUNTER_H_
#define TESSARY_BENCH_MESG_ALLOC_COUNTER_H_

#include <cstdint>

namespace tessary::bench {

uint64_t allocationCount();

}  // namespace tessary::bench

#endif  // TESSARY_BENCH_MESG_ALLOC_COUNTER_H_
