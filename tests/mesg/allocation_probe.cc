/*
 * Records the largest single heap request, for tests about sizes that come off the wire. Plain
 * builds replace malloc, calloc and realloc with wrappers that fold each requested size into one
 * atomic maximum and then forward to the C library. Sanitized builds leave those functions to the
 * sanitizer, set its allocation limit instead, and report the probe as inactive.
 */
#include "mesg/allocation_probe.h"

#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSARY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESSARY_SANITIZED 1
#endif
#endif

namespace tessary::testing {
namespace {
std::atomic<size_t> g_largest{0};

// Keeps a running maximum without a lock: a failed exchange reloads seen, so the loop ends once
// the stored value is at least n.
[[maybe_unused]] void record(size_t n) {
  size_t seen = g_largest.load(std::memory_order_relaxed);
  while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
  }
}
}  // namespace

void resetLargestAllocation() { g_largest.store(0); }
size_t largestAllocation() { return g_largest.load(); }

#ifdef TESSARY_SANITIZED
bool allocationProbeActive() { return false; }
#else
bool allocationProbeActive() { return true; }
#endif

}  // namespace tessary::testing

#ifdef TESSARY_SANITIZED
// Allocations above the limit end the test with a report.
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=64:allocator_may_return_null=0";
}
#else
extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* p, size_t size) noexcept;

void* malloc(size_t size) noexcept {
  tessary::testing::record(size);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  size_t total;
  // A count times size that overflows is recorded as SIZE_MAX, so it still counts as huge; calloc
  // itself gets the original arguments.
  tessary::testing::record(__builtin_mul_overflow(count, size, &total) ? SIZE_MAX : total);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) noexcept {
  tessary::testing::record(size);
  return __libc_realloc(p, size);
}
}
#endif
