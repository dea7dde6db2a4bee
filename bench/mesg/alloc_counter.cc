#include "alloc_counter.h"

#include <atomic>
#include <cstddef>

namespace tessary::bench {
namespace {
// Benchmarks run on one thread: a plain increment, no locked instruction
// that would weigh on the codecs that allocate most.
std::atomic<uint64_t> g_count{0};
void count() { g_count.store(g_count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
}  // namespace

uint64_t allocationCount() { return g_count.load(std::memory_order_relaxed); }

}  // namespace tessary::bench

// The program's own allocator entry points forward to the C library's.
extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* p, size_t size) noexcept;

void* malloc(size_t size) noexcept {
  tessary::bench::count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  tessary::bench::count();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) noexcept {
  tessary::bench::count();
  return __libc_realloc(p, size);
}
}
