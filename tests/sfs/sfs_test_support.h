// What the file store's tests share: a jail with a canary directory beside
// it, a snapshot of a tree to show it untouched, and a store handle.
#ifndef TESSARY_TESTS_SFS_SFS_TEST_SUPPORT_H_
#define TESSARY_TESTS_SFS_SFS_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "sfs/unix_sfs.h"
#include "support/as_nobody.h"

namespace tessary::testing {

namespace fs = std::filesystem;

// Releases a store's lock at the end of a scope.
struct SfsRelease {
  void operator()(Sfs* sfs) const { Sfs::dispose(sfs); }
};
using SfsHandle = std::unique_ptr<UnixSfs, SfsRelease>;

// Every entry below a directory: type, mode, owner, size, times, content or
// link target. Equal snapshots mean nothing was changed, added or removed.
std::map<std::string, std::string> snapshot(const fs::path& dir);

// A temporary base holding "root" (the store's root) and "canary" (outside
// it, must stay untouched), removed at the end. Paths are short: the log
// file lives here too.
class Jail {
 public:
  Jail();
  ~Jail();
  Jail(const Jail&) = delete;
  Jail& operator=(const Jail&) = delete;

  const fs::path& base() const { return _base; }
  fs::path root() const { return _base / "root"; }
  fs::path canary() const { return _base / "canary"; }
  // Fills the canary: a file "secret", a directory "dir" with "inner".
  void plantCanary() const;
  void expectCanaryIntact() const;

  static void write(const fs::path& p, const std::string& text);
  static std::string read(const fs::path& p);

 private:
  fs::path _base;
  std::map<std::string, std::string> _canary;
  mutable bool _planted = false;
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SFS_SFS_TEST_SUPPORT_H_
