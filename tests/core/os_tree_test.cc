// Recursive removal and change of owner: trees with symbolic
// links, error codes, and the permission-denied paths run as an unprivileged
// child process (the tests themselves run as root in CI).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/log.h"
#include "core/os.h"
#include "support/as_nobody.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using testing::asNobody;
using testing::kNobody;


// Fixture giving each test a fresh temporary directory that holds a small tree, a sibling
// directory the tree code must never touch, and a log file that the library writes to.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessary-tree-XXXXXX";
    // mkdtemp replaces the XXXXXX suffix in place, so pattern then holds the name of the directory
    // it created, which base copies.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base = pattern;
    // mkdtemp creates the directory with mode 0700; widening it to 0755 lets the unprivileged
    // children reach the tree and the log beneath it.
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    tree = base / "tree";
    outside = base / "outside";
    fs::create_directories(tree / "a" / "b");
    fs::create_directories(outside / "keep");
    write(tree / "f1", "1");
    write(tree / "a" / "f2", "2");
    write(tree / "a" / "b" / "f3", "3");
    write(outside / "secret", "s");
    write(outside / "keep" / "inner", "i");
    logFile = base / "t.log";
    write(logFile, "");
    ASSERT_EQ(chmod(logFile.c_str(), 0666), 0);  // the unprivileged children log too
    // From here on, library messages go to logFile, which logText reads back for the assertions.
    ASSERT_EQ(setLog(logFile.c_str()), 0);
  }
  void TearDown() override {
    // Undoing the log and the path prefix here keeps one test's settings out of the next, even
    // after a failed assertion, since TearDown still runs.
    setLog(nullptr);
    s_set_chroot_path(nullptr);
    // Cleanup uses the shell rather than the functions under test, so it does not depend on them
    // working.
    std::string cmd = "rm -rf '" + base.string() + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  static void write(const fs::path& p, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, before any test
    // reads the file.
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string logText() {
    std::ifstream in(logFile);
    // Reads the whole log, so each search covers every message written so far in the test.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void expectOutsideIntact() {
    EXPECT_TRUE(fs::exists(outside / "secret"));
    EXPECT_TRUE(fs::exists(outside / "keep" / "inner"));
  }
  // Plants links that lead out of the tree: to a directory, to a file, to
  // the tree's parent, and a dangling one.
  void plantLinks() {
    fs::create_directory_symlink(outside, tree / "to-dir");
    fs::create_symlink(outside / "secret", tree / "a" / "to-file");
    // Resolved from tree/a/b, "../../.." is base, the directory holding both tree and outside.
    fs::create_directory_symlink("../../..", tree / "a" / "b" / "to-parent");
    // The target is never created, so this link dangles.
    fs::create_symlink(base / "nowhere", tree / "dangling");
  }
  static uid_t ownerOf(const fs::path& p) {
    struct stat st;
    // lstat reports the owner of a link itself, not of its target, which is what the chown tests
    // compare.
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_uid;
  }

  fs::path base, tree, outside, logFile;
};

TEST_F(TreeTest, RemovesATree) {
  EXPECT_EQ(s_remove_path(tree.c_str()), 0);
  EXPECT_FALSE(fs::exists(tree));
  expectOutsideIntact();
}

TEST_F(TreeTest, RemovesASingleFile) {
  EXPECT_EQ(s_remove_path((tree / "f1").c_str()), 0);
  EXPECT_FALSE(fs::exists(tree / "f1"));
  EXPECT_TRUE(fs::exists(tree / "a"));
}

TEST_F(TreeTest, MissingPathGivesObjectNotFound) {
  // A missing path gives 15, and the message names the directory that could not be opened.
  EXPECT_EQ(s_remove_path((base / "missing").c_str()), 15);
  EXPECT_NE(logText().find("Unable to open directory " + (base / "missing").string()),
            std::string::npos)
      << logText();
}

TEST_F(TreeTest, LinksInsideTheTreeAreRemovedNeverFollowed) {
  plantLinks();
  EXPECT_EQ(s_remove_path(tree.c_str()), 0);
  // symlink_status does not follow links, so this also proves no link was left at tree's place.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  expectOutsideIntact();
  // Following to-dir would have emptied or removed outside; its contents and the directory itself
  // remain.
  EXPECT_TRUE(fs::exists(outside));
}

TEST_F(TreeTest, ALinkGivenAsThePathIsRemovedItself) {
  fs::create_directory_symlink(outside, base / "link");
  // Only the link goes; the directory it points to keeps its entries.
  EXPECT_EQ(s_remove_path((base / "link").c_str()), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(base / "link")));
  expectOutsideIntact();
}

TEST_F(TreeTest, RemovalGoesThroughThePrefix) {
  // With the prefix set to base, "/tree" names base/tree.
  ASSERT_EQ(s_set_chroot_path(base.c_str()), 0);
  EXPECT_EQ(s_remove_path("/tree"), 0);
  EXPECT_FALSE(fs::exists(tree));
  // "//tree" finds nothing under the prefix and gives 15.
  EXPECT_EQ(s_remove_path("//tree"), 15);
  expectOutsideIntact();
}

TEST_F(TreeTest, TreesDeeperThanThePathLimitAreRefused) {
  // 21 levels of 200-character names: the paths below level 20 pass 4095.
  std::string name(200, 'd');
  // Levels are made through directory descriptors, one at a time, because a full path to the
  // deeper levels would itself pass the path limit.
  int fd = open(tree.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < 21; ++level) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
  }
  int file = openat(fd, "deepest", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  close(file);
  close(fd);
  // The refusal gives 34, and the log carries the text of the too-long-name error.
  EXPECT_EQ(s_remove_path(tree.c_str()), 34);
  EXPECT_NE(logText().find("File name too long"), std::string::npos) << logText();
  // The first level still exists after the refusal.
  EXPECT_TRUE(fs::exists(tree / name));
}

TEST_F(TreeTest, ChownChangesEveryOwnerWithoutFollowingLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  plantLinks();
  // Only root may hand files to the ids 4242 and 4343, which need not exist.
  EXPECT_EQ(s_chown_recursively(tree.c_str(), 4242, 4343), 0);
  // recursive_directory_iterator does not follow directory links by default, so this visits the
  // tree's own entries, the links included.
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    EXPECT_EQ(ownerOf(entry.path()), 4242u) << entry.path();
  }
  EXPECT_EQ(ownerOf(tree), 4242u);
  EXPECT_EQ(ownerOf(tree / "to-dir"), 4242u);  // the link itself
  // Owners outside stay root's, so neither to-dir, to-file nor to-parent was followed.
  EXPECT_EQ(ownerOf(outside), 0u);
  EXPECT_EQ(ownerOf(outside / "secret"), 0u);
  EXPECT_EQ(ownerOf(outside / "keep" / "inner"), 0u);
  EXPECT_EQ(ownerOf(base), 0u);
}

TEST_F(TreeTest, ChownOfALinkChangesTheLinkOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  fs::create_symlink(outside / "secret", base / "link");
  EXPECT_EQ(s_chown_recursively((base / "link").c_str(), 4242, 4343), 0);
  EXPECT_EQ(ownerOf(base / "link"), 4242u);
  EXPECT_EQ(ownerOf(outside / "secret"), 0u);
}

TEST_F(TreeTest, ChownOfAMissingPathIsNotFoundAndNotLogged) {
  EXPECT_EQ(s_chown_recursively((base / "missing").c_str(), 1, 1), 15);
  // A missing path gives 15 here too, but unlike s_remove_path nothing naming it reaches the log.
  EXPECT_EQ(logText().find("missing"), std::string::npos) << logText();
}

TEST_F(TreeTest, UnprivilegedRemovalInAReadOnlyDirectoryIsSystemFailed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  // tree/ is root's and 0755: nobody may read but not unlink (EACCES).
  std::string path = tree.string();
  EXPECT_EQ(asNobody([&] { return s_remove_path(path.c_str()); }), 34);
  // Nothing was removed, neither at the top of the tree nor at depth.
  EXPECT_TRUE(fs::exists(tree / "f1"));
  EXPECT_TRUE(fs::exists(tree / "a" / "b" / "f3"));
}

TEST_F(TreeTest, UnprivilegedRemovalInAStickyDirectoryIsPermissionDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  fs::path sticky = base / "sticky";
  fs::create_directory(sticky);
  // The sticky bit lets anyone create entries, but only an entry's owner or the directory's owner
  // may unlink it, so nobody's unlink of root's file fails.
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  write(sticky / "roots", "r");
  std::string path = (sticky / "roots").string();
  EXPECT_EQ(asNobody([&] { return s_remove_path(path.c_str()); }), 23);  // EPERM
  EXPECT_TRUE(fs::exists(sticky / "roots"));
}

TEST_F(TreeTest, UnprivilegedRemovalOfAnUnreadableDirectoryFails) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  fs::path locked = base / "locked";
  fs::create_directories(locked / "inner");
  // locked belongs to nobody, so only the inner directory refuses access.
  ASSERT_EQ(chown(locked.c_str(), kNobody, kNobody), 0);
  // 0300 gives the owner write and search but no read.
  ASSERT_EQ(chmod((locked / "inner").c_str(), 0300), 0);  // root's, not readable by nobody
  std::string path = locked.string();
  EXPECT_EQ(asNobody([&] { return s_remove_path(path.c_str()); }), 34);  // EACCES on open
  EXPECT_TRUE(fs::exists(locked / "inner"));
}

TEST_F(TreeTest, UnprivilegedChownIsPermissionDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  fs::path own = base / "own";
  fs::create_directories(own / "sub");
  write(own / "sub" / "file", "x");
  // Everything under own belongs to nobody, so the failures below come from handing ownership to
  // root, not from lacking access.
  for (const fs::path& p : {own, own / "sub", own / "sub" / "file"})
    ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
  std::string dirPath = own.string();
  std::string filePath = (own / "sub" / "file").string();
  // Giving a file to root is not allowed: EPERM on the first file met.
  EXPECT_EQ(asNobody([&] { return s_chown_recursively(filePath.c_str(), 0, 0); }), 23);
  EXPECT_EQ(asNobody([&] { return s_chown_recursively(dirPath.c_str(), 0, 0); }), 23);
  // Neither call changed an owner, on the file or on the directory.
  EXPECT_EQ(ownerOf(own / "sub" / "file"), kNobody);
  EXPECT_EQ(ownerOf(own), kNobody);
  // An empty directory: the failure is the directory's own.
  fs::path empty = base / "empty";
  fs::create_directory(empty);
  ASSERT_EQ(chown(empty.c_str(), kNobody, kNobody), 0);
  std::string emptyPath = empty.string();
  EXPECT_EQ(asNobody([&] { return s_chown_recursively(emptyPath.c_str(), 0, 0); }), 23);
  // Each log message names the kind of entry that failed and its full path.
  EXPECT_NE(logText().find("Unable to chown directory: " + emptyPath), std::string::npos)
      << logText();
  EXPECT_NE(logText().find("Unable to chown file: " + filePath), std::string::npos) << logText();
}

}  // namespace
}  // namespace tessary
