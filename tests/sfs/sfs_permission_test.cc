// What the store does for a privileged process and what it refuses an
// unprivileged one: the tests run as root and switch to the user nobody in
// a child process for the permission cases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "core/error_codes.h"
#include "sfs/sfs_test_support.h"

namespace tessary {
namespace {

using testing::asNobody;
using testing::Jail;
using testing::SfsHandle;
namespace fs = std::filesystem;

class PermissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    ASSERT_FALSE(jail.base().empty());
    jail.plantCanary();
    fs::create_directories(jail.root() / "locked" / "tree");
    Jail::write(jail.root() / "locked" / "tree" / "f", "x");
    Jail::write(jail.root() / "private", "root's");
    ASSERT_EQ(chmod((jail.root() / "private").c_str(), 0600), 0);
    ASSERT_EQ(chmod(jail.root().c_str(), 0755), 0);
  }

  static uid_t ownerOf(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_uid;
  }

  Jail jail;
};

TEST_F(PermissionTest, ChownGivesAwayTheLinkNotItsTarget) {
  fs::create_symlink(jail.canary() / "secret", jail.root() / "out");
  fs::create_symlink("private", jail.root() / "in");
  SfsHandle sfs(UnixSfs::create(jail.root().c_str()));
  ASSERT_EQ(sfs->chown("/out", 4321, 4321, true), 0);
  ASSERT_EQ(sfs->chown("/in", 4321, 4321, true), 0);
  EXPECT_EQ(ownerOf(jail.root() / "out"), 4321u);
  EXPECT_EQ(ownerOf(jail.root() / "in"), 4321u);
  EXPECT_EQ(ownerOf(jail.root() / "private"), 0u);
  ASSERT_EQ(sfs->chown("/private", 4321, 4321, true), 0);
  EXPECT_EQ(ownerOf(jail.root() / "private"), 4321u);
  jail.expectCanaryIntact();
}

TEST_F(PermissionTest, AnUnprivilegedUserIsRefused) {
  const std::string root = jail.root().string();
  // Each step exits with a distinct status when the store lets it through
  // or records the wrong error.
  int status = asNobody([&]() -> int {
    SfsHandle sfs(UnixSfs::create(root.c_str()));
    if (!sfs) return 1;
    SfsFile* file = nullptr;
    if (sfs->open("/private", &file, O_RDONLY, 0, true) != -1) return 2;
    if (sfs->getLastError() != EACCES || sfs->getTessaryError() != kErrPermissionDenied) return 3;
    if (sfs->mkdir("/new", 0755, true, false) != -1 || sfs->getLastError() != EACCES) return 4;
    if (sfs->removePath("/locked", true) != -1 || sfs->getLastError() != EACCES) return 5;
    if (sfs->access("/private", R_OK, true) != -1) return 6;
    if (sfs->chown("/private", 65534, 65534, true) != -1 || sfs->getLastError() != EPERM) return 7;
    if (sfs->chmod("/private", 0777, true) != -1 || sfs->getLastError() != EPERM) return 8;
    if (sfs->setTLM("/private", 1000, true) != -1 || sfs->getLastError() != EPERM) return 9;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(jail.root() / "locked" / "tree" / "f"));
  EXPECT_EQ(Jail::read(jail.root() / "private"), "root's");
}

}  // namespace
}  // namespace tessary
