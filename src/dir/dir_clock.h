// One clock for every time-to-live and deadline of the directory: monotonic,
// replaceable in tests.
#ifndef TESSARY_DIR_DIR_CLOCK_H_
#define TESSARY_DIR_DIR_CLOCK_H_

#include <cstdint>

namespace tessary {

class DirClock {
 public:
  static int64_t nowMs();  // monotonic milliseconds
  static int64_t nowSeconds() { return nowMs() / 1000; }
  // Tests: a clock of their own (null restores the real one).
  static void setForTest(int64_t (*nowMs)());
};

}  // namespace tessary

#endif  // TESSARY_DIR_DIR_CLOCK_H_
