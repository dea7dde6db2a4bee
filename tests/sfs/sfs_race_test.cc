// A directory inside the root is swapped for a link to the canary, over and
// over, while another thread removes, creates and changes files through it.
// Whatever the interleaving, nothing outside the root changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>

#include "core/monotonic_clock.h"
#include "sfs/sfs_test_support.h"

namespace tessary {
namespace {

using testing::Jail;
using testing::SfsHandle;
namespace fs = std::filesystem;

// Each of the four parameter combinations loops for this long, 500 ms.
constexpr int64_t kRunNs = 500'000'000;  // per case; four cases

// (walk resolver, relative link)
class SwapRaceTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

// One thread keeps exchanging work/x with the link work/evil, so /work/x is sometimes the real
// directory and sometimes a link to the canary. Meanwhile the main thread runs store operations
// through /work/x.
TEST_P(SwapRaceTest, TheCanarySurvives) {
  const auto [walk, relative] = GetParam();
  Jail jail;
  ASSERT_FALSE(jail.base().empty());
  jail.plantCanary();
  const fs::path work = jail.root() / "work";
  fs::create_directories(work / "x" / "dir");
  // From root/work, the relative target "../../canary" climbs to the canary beside the root. The
  // absolute form uses the canary's host path.
  fs::create_symlink(relative ? fs::path("../../canary") : jail.canary(), work / "evil");

  UnixSfs::Options options;
  options.forceWalk = walk;
  SfsHandle sfs(UnixSfs::create(jail.root().c_str(), options));
  ASSERT_NE(sfs, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop.load()) {
      // RENAME_EXCHANGE swaps the two names atomically, and only swaps that succeed are counted.
      if (renameat2(AT_FDCWD, (work / "x").c_str(), AT_FDCWD, (work / "evil").c_str(),
                    RENAME_EXCHANGE) == 0) {
        swaps.fetch_add(1);
      }
    }
  });

  long operations = 0;
  const int64_t end = monotonicNowNs() + kRunNs;
  while (monotonicNowNs() < end) {
    // All results in the loop are ignored, since any of these calls may fail depending on which
    // way x pointed at that moment.
    sfs->removePath("/work/x/secret", true);
    sfs->removePath("/work/x/dir", true);
    sfs->mkdirPath("/work/x/dir/inner/new", 0755, true);
    SfsFile* file = nullptr;
    if (sfs->open("/work/x/secret", &file, O_WRONLY | O_CREAT | O_TRUNC, 0644, true) == 0) {
      file->write("overwritten", 11);
      Sfs::dispose(file);
    }
    sfs->chmod("/work/x/dir/inner", 0777, true);
    sfs->chown("/work/x/secret", 4321, 4321, true);
    sfs->setTLM("/work/x/dir", 1000, true);
    sfs->rename("/work/x/dir/inner", "/stolen", true);
    sfs->removePath("/stolen", true);
    ++operations;
  }
  stop.store(true);
  swapper.join();

  // Makes sure the swapper really ran many times, so a pass cannot come from a race that hardly
  // happened.
  EXPECT_GT(swaps.load(), 100) << "the directory was hardly swapped";
  EXPECT_GT(operations, 10);
  jail.expectCanaryIntact();
}

INSTANTIATE_TEST_SUITE_P(
    Resolvers, SwapRaceTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
    [](const auto& param) {
      // Names each case after its resolver and link kind, for example "WalkRelativeLink".
      return std::string(std::get<0>(param.param) ? "Walk" : "Kernel") +
             (std::get<1>(param.param) ? "RelativeLink" : "AbsoluteLink");
    });

}  // namespace
}  // namespace tessary
