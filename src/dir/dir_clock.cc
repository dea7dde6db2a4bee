#include "dir/dir_clock.h"

#include <atomic>

#include "core/monotonic_clock.h"

namespace tessary {

namespace {

int64_t monotonicNowMs() { return monotonicNowNs() / 1000000; }

// Read by every thread that checks a time-to-live; swapped only by tests.
std::atomic<int64_t (*)()> gNow{&monotonicNowMs};

}  // namespace

int64_t DirClock::nowMs() { return gNow.load(std::memory_order_acquire)(); }

void DirClock::setForTest(int64_t (*nowMs)()) {
  gNow.store(nowMs != nullptr ? nowMs : &monotonicNowMs, std::memory_order_release);
}

}  // namespace tessary
