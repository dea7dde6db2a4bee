// Errors are read right after the failing call, by the thread that made it:
// another thread failing in the same store meanwhile must not change what
// it reads, nor free the text it holds.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/error_codes.h"
#include "sfs/sfs_errors.h"
#include "sfs/sfs_test_support.h"

namespace tessary {
namespace {

using testing::Jail;
using testing::SfsHandle;
namespace fs = std::filesystem;

TEST(SfsErrorsTest, EachThreadReadsItsOwnLastFailure) {
  Jail jail;
  ASSERT_FALSE(jail.base().empty());
  Jail::write(jail.root() / "file", "");
  SfsHandle sfs(UnixSfs::create(jail.root().c_str()));
  ASSERT_NE(sfs, nullptr);

  // Each thread fails in its own way, again and again.
  struct Failure {
    std::function<int(UnixSfs*)> call;
    int posix;
    const char* text;
  };
  const std::vector<Failure> failures = {
      {[](UnixSfs* s) { struct stat64 st; return s->stat("/missing", &st, true); }, ENOENT, strerror(ENOENT)},
      {[](UnixSfs* s) { return s->mkdir("/file", 0755, true, false); }, EEXIST, strerror(EEXIST)},
      {[](UnixSfs* s) { struct stat64 st; return s->stat("/file/below", &st, true); }, ENOTDIR, strerror(ENOTDIR)},
      {[](UnixSfs* s) { return s->getAcl("/file", nullptr, true) == nullptr ? -1 : 0; }, 0, "Not Implemented"},
  };
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (const Failure& f : failures) {
    threads.emplace_back([&, f] {
      for (int i = 0; i < 2000; ++i) {
        if (f.call(sfs.get()) != -1) ++mismatches;
        const char* text = sfs->getErrorString();
        if (sfs->getLastError() != f.posix || text == nullptr || strcmp(text, f.text) != 0) {
          ++mismatches;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(SfsErrorsTest, StoresKeepTheirOwnRecords) {
  const uint64_t a = SfsErrors::newStoreId();
  const uint64_t b = SfsErrors::newStoreId();
  EXPECT_EQ(SfsErrors::lastText(a), nullptr);  // nothing failed yet
  SfsErrors::record(a, ENOENT, -1);
  SfsErrors::record(b, 0, kErrAlreadyExists);
  EXPECT_EQ(SfsErrors::lastPosix(a), ENOENT);
  EXPECT_EQ(SfsErrors::lastCode(a), kErrObjectNotFound);
  EXPECT_EQ(SfsErrors::lastPosix(b), 0);
  EXPECT_EQ(SfsErrors::lastCode(b), kErrAlreadyExists);
  EXPECT_STREQ(SfsErrors::lastText(b), "Already exists");
  // Failures in many other stores push the oldest records out: the
  // records a thread keeps are bounded.
  for (int i = 0; i < 100; ++i) SfsErrors::record(SfsErrors::newStoreId(), EIO, -1);
  EXPECT_EQ(SfsErrors::lastText(a), nullptr);
  // A success does not clear a record.
  SfsErrors::record(a, EACCES, -1);
  EXPECT_EQ(SfsErrors::lastCode(a), kErrPermissionDenied);
}

// The lock counts are changed by many threads; the shared store is created
// and deleted as they come and go, and a held store is never deleted.
TEST(SfsLockCountTest, SharedStoreAcrossThreads) {
  Sfs* held = getNativeFileSystem();
  std::vector<std::thread> threads;
  std::atomic<int> others{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        Sfs* sfs = getNativeFileSystem();
        if (sfs != held) ++others;
        struct stat64 st;
        sfs->stat("/", &st, true);
        Sfs::dispose(sfs);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(others.load(), 0);
  Sfs::dispose(held);
}

}  // namespace
}  // namespace tessary
