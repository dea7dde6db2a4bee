#include "dir/dir_clock.h"

#include <atomic>

#include "core/monotonic_clock.h"

namespace tessary {

namespace {

int64_t realNowMs() { return monotonicNowNs() / 1000000; }

std::atomic<int64_t (*)()> g_now{&realNowMs};

}  // namespace

int64_t DirClock::nowMs() { return g_now.load(std::memory_order_acquire)(); }

void DirClock::setForTest(int64_t (*nowMs)()) {
  g_now.store(nowMs != nullptr ? nowMs : &realNowMs, std::memory_order_release);
}

}  // namespace tessary
