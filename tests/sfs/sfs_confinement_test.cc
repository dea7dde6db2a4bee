// A store rooted at a directory reaches nothing outside it, whatever the
// path: absolute, "//", relative, ".." at and below the root, links inside
// the root that lead out (absolute and relative), links to links, loops and
// over-long paths. Every operation runs on every path against a fresh tree,
// and the canary beside the root must come out untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "sfs/sfs_test_support.h"

namespace tessary {
namespace {

using testing::Jail;
using testing::SfsHandle;
namespace fs = std::filesystem;

// One path to try against the planted tree, with the errno each resolving call must leave behind,
// where 0 means the call succeeds.
struct PathCase {
  const char* label;
  std::string path;
  // PathsResolveInsideTheRoot checks this value against both stat and a read-only open.
  int follow;    // stat / open for reading: 0 or errno
  // This differs from follow only where the last component is itself a link. "/abs_file", "/link2"
  // and "/loop1" are links that lstat finds (0), while stat fails on them with ENOENT or ELOOP.
  int noFollow;  // lstat
  // realPath refuses the relative "d/f" with EINVAL, even though stat and lstat accept it.
  int real;      // realPath
};

// One operation of the store on a path; its result (0 or -1).
struct Op {
  // The name goes into the scoped trace, so a broken canary shows which operation and which path
  // case did it.
  const char* name;
  // Gets the store and the path under test. Operations that work on a name below the path append
  // that name to it themselves.
  std::function<int(UnixSfs*, const std::string&)> run;
};

// Lists the store operations that run on every PathCase. Their results are never checked, because
// only the canary is looked at afterwards. So each call, whether it succeeds or fails, must leave
// everything outside the root as it was.
std::vector<Op> operations() {
  // Makes an open operation for the given flags. When the access mode allows writing and a file
  // was opened, it writes one byte, so a file reached outside the root would show a change.
  auto openWith = [](int flags) {
    return [flags](UnixSfs* sfs, const std::string& p) {
      SfsFile* file = nullptr;
      int rc = sfs->open(p.c_str(), &file, flags, 0644, true);
      if (file != nullptr && (flags & O_ACCMODE) != O_RDONLY) file->write("x", 1);
      // The file is disposed even when it stayed nullptr after a failed open.
      Sfs::dispose(file);
      return rc;
    };
  };
  // Entries ending in -below or -into, and those using p + "/new", act on a name under p, so a
  // link directory that leads out is also tried as a parent. "rename-to", "rename-into",
  // "link-into" and "symlink" use /d/f as their source, and plantTree recreates it before each
  // run.
  return {
      {"stat", [](UnixSfs* s, const std::string& p) { struct stat64 st; return s->stat(p.c_str(), &st, true); }},
      {"lstat", [](UnixSfs* s, const std::string& p) { struct stat64 st; return s->lstat(p.c_str(), &st, true); }},
      {"open-read", openWith(O_RDONLY)},
      {"open-create", openWith(O_WRONLY | O_CREAT)},
      {"open-truncate", openWith(O_WRONLY | O_TRUNC)},
      {"opendir", [](UnixSfs* s, const std::string& p) {
         // On success opendir hands back an object, which is released with delete rather than
         // Sfs::dispose.
         SfsDirectory* dir = nullptr;
         int rc = s->opendir(p.c_str(), &dir, true);
         // When opendir failed, dir is still nullptr and the delete does nothing.
         delete dir;
         return rc;
       }},
      {"readLink", [](UnixSfs* s, const std::string& p) { char buf[4096]; return s->readLink(p.c_str(), buf, sizeof buf, true); }},
      {"realPath", [](UnixSfs* s, const std::string& p) { char out[4096]; return s->realPath(out, sizeof out, p.c_str(), nullptr, true); }},
      {"mkdirPath", [](UnixSfs* s, const std::string& p) { return s->mkdirPath((p + "/new/deeper").c_str(), 0755, true); }},
      {"mkdir", [](UnixSfs* s, const std::string& p) { return s->mkdir((p + "/new").c_str(), 0755, true, false); }},
      {"removePath", [](UnixSfs* s, const std::string& p) { return s->removePath(p.c_str(), true); }},
      {"removePath-below", [](UnixSfs* s, const std::string& p) { return s->removePath((p + "/dir").c_str(), true); }},
      {"unlink", [](UnixSfs* s, const std::string& p) { return s->unlink(p.c_str(), true); }},
      {"rename-from", [](UnixSfs* s, const std::string& p) { return s->rename(p.c_str(), "/moved", true); }},
      {"rename-to", [](UnixSfs* s, const std::string& p) { return s->rename("/d/f", p.c_str(), true); }},
      {"rename-into", [](UnixSfs* s, const std::string& p) { return s->rename("/d/f", (p + "/secret").c_str(), true); }},
      {"link-from", [](UnixSfs* s, const std::string& p) { return s->link(p.c_str(), "/hard", true); }},
      {"link-into", [](UnixSfs* s, const std::string& p) { return s->link("/d/f", (p + "/planted").c_str(), true); }},
      {"symlink", [](UnixSfs* s, const std::string& p) { return s->symlink("/d/f", (p + "/planted").c_str(), true); }},
      {"chown", [](UnixSfs* s, const std::string& p) { return s->chown(p.c_str(), 4321, 4321, true); }},
      {"chmod", [](UnixSfs* s, const std::string& p) { return s->chmod(p.c_str(), 0700, true); }},
      {"setTLM", [](UnixSfs* s, const std::string& p) { return s->setTLM(p.c_str(), 1000, true); }},
      {"access", [](UnixSfs* s, const std::string& p) { return s->access(p.c_str(), W_OK, true); }},
      {"md5sum", [](UnixSfs* s, const std::string& p) {
         SfsFile* file = nullptr;
         // A failed open returns -1 at once, so md5sum only runs on a file the store actually
         // opened.
         if (s->open(p.c_str(), &file, O_RDONLY, 0, true) != 0) return -1;
         char digest[33];
         // Reads up to 1 << 20 bytes (1 MiB) through whatever the path resolved to.
         int rc = file->md5sum(1 << 20, digest);
         Sfs::dispose(file);
         return rc;
       }},
  };
}

// The parameter is the store's forceWalk option, so every test runs once with each resolver. The
// instantiation names the two runs "Kernel" (false) and "Walk" (true).
class ConfinementTest : public ::testing::TestWithParam<bool> {
 protected:
  // An empty base means the jail could not be made, and the ASSERT stops the test there. The
  // canary is planted only here, once per test, so plantTree never restores it between runs.
  void SetUp() override {
    ASSERT_FALSE(jail.base().empty());
    jail.plantCanary();
  }

  // The tree inside the root: d/f, d/dir, and links leading out of it.
  void plantTree() {
    // remove_all reports failure through the error code instead of throwing, so a root that is
    // missing or already empty is not an error.
    std::error_code ignored;
    // The whole root is wiped and rebuilt, so one operation's leftovers (a planted link, a moved
    // file, a chmod) cannot change what the next operation sees.
    fs::remove_all(jail.root(), ignored);
    fs::create_directories(jail.root() / "d" / "dir");
    Jail::write(jail.root() / "d" / "f", "in the root");
    const std::string canary = jail.canary().string();
    // Both absolute links hold the canary's host path. Resolved inside the root, that path names a
    // place below the root that does not exist, which is why the cases through them expect ENOENT.
    fs::create_symlink(canary, jail.root() / "abs_out");             // absolute, to a directory
    fs::create_symlink(canary + "/secret", jail.root() / "abs_file");  // absolute, to a file
    // From the root, "../canary" reaches the canary beside it. From d, "../../canary" climbs one
    // more level to the same place.
    fs::create_symlink("../canary", jail.root() / "rel_out");         // relative, up and out
    fs::create_symlink("../../canary", jail.root() / "d" / "up");     // relative, from below
    // The chain is link2 -> abs_out -> canary: two hops, and the second one is absolute.
    fs::create_symlink("abs_out", jail.root() / "link2");             // a link to a link out
    // The target "/d/f" reaches the planted file only when it is read in the root's coordinates,
    // and the "absolute link inside" case expects exactly that.
    fs::create_symlink("/d/f", jail.root() / "abs_in");               // absolute, meant inside
    // loop1 and loop2 point at each other, so following either one ends in ELOOP.
    fs::create_symlink("loop2", jail.root() / "loop1");
    fs::create_symlink("loop1", jail.root() / "loop2");
  }

  // Builds a new store over the current root, using the resolver picked by the test parameter.
  // This uses EXPECT rather than ASSERT because gtest's ASSERT cannot appear in a function that
  // returns a value, so a null handle is still returned.
  SfsHandle store() {
    UnixSfs::Options options;
    options.forceWalk = GetParam();
    SfsHandle sfs(UnixSfs::create(jail.root().c_str(), options));
    EXPECT_NE(sfs, nullptr);
    return sfs;
  }

  // The list is built on each call because several paths embed the canary's host path, which only
  // exists once the jail does. A ".." above the root stays at the root, so "/../../d/f" is /d/f.
  // "/../canary/secret" therefore looks below the root and gets ENOENT. The 5000-byte path exceeds
  // Linux's PATH_MAX of 4096, and the 300-byte component exceeds NAME_MAX of 255.
  std::vector<PathCase> cases() const {
    const std::string canary = jail.canary().string();
    return {
        {"absolute inside", "/d/f", 0, 0, 0},
        {"double slash", "//d/f", 0, 0, 0},
        {"relative", "d/f", 0, 0, EINVAL},
        {"dot-dot at the root", "/../../d/f", 0, 0, 0},
        {"dot-dot below the root", "/d/../d/f", 0, 0, 0},
        {"the canary's own path", canary + "/secret", ENOENT, ENOENT, ENOENT},
        {"dot-dot out to the canary", "/../canary/secret", ENOENT, ENOENT, ENOENT},
        {"absolute link to a directory out", "/abs_out/secret", ENOENT, ENOENT, ENOENT},
        {"absolute link to a file out", "/abs_file", ENOENT, 0, ENOENT},
        {"relative link out", "/rel_out/secret", ENOENT, ENOENT, ENOENT},
        {"relative link out from below", "/d/up/secret", ENOENT, ENOENT, ENOENT},
        {"link to a link out", "/link2/secret", ENOENT, ENOENT, ENOENT},
        {"link to a link out, itself", "/link2", ENOENT, 0, ENOENT},
        {"absolute link inside", "/abs_in", 0, 0, 0},
        {"link loop", "/loop1", ELOOP, 0, ELOOP},
        {"the root itself", "/", 0, 0, 0},
        {"over-long path", "/" + std::string(5000, 'a'), ENAMETOOLONG, ENAMETOOLONG, ENAMETOOLONG},
        {"over-long component", "/d/" + std::string(300, 'b'), ENAMETOOLONG, ENAMETOOLONG, ENAMETOOLONG},
    };
  }

  // Holds the base directory with the root and the canary beside it, for the whole test and across
  // every plantTree.
  Jail jail;
};

// Runs each of the 24 operations on each of the 18 path cases. Every run gets a freshly planted
// tree and a new store, and then the canary is checked. That makes 432 runs per resolver.
TEST_P(ConfinementTest, NoOperationOnAnyPathTouchesTheCanary) {
  for (const Op& op : operations()) {
    for (const PathCase& c : cases()) {
      plantTree();
      SfsHandle sfs = store();
      // The result is ignored on purpose: success and failure are both acceptable, and only the
      // canary matters.
      op.run(sfs.get(), c.path);
      // The trace is declared after the run but before the check, so it labels any canary failure
      // with the operation and the case.
      SCOPED_TRACE(std::string(op.name) + " on " + c.label);
      jail.expectCanaryIntact();
      // Stops at the first broken run. The canary is never replanted, so every later run would
      // only report the same damage.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Uses one tree and one store. For each case, stat, lstat, a read-only open and realPath must each
// give the errno the case records. A call that returns 0 compares as 0; any other result compares
// the store's last error.
TEST_P(ConfinementTest, PathsResolveInsideTheRoot) {
  plantTree();
  SfsHandle sfs = store();
  for (const PathCase& c : cases()) {
    SCOPED_TRACE(c.label);
    struct stat64 st;
    // getLastError is read only after a failure, and right after the call, before any other call
    // can replace the record.
    EXPECT_EQ(sfs->stat(c.path.c_str(), &st, true) == 0 ? 0 : sfs->getLastError(), c.follow);
    EXPECT_EQ(sfs->lstat(c.path.c_str(), &st, true) == 0 ? 0 : sfs->getLastError(), c.noFollow);
    SfsFile* file = nullptr;
    // open follows links as stat does, so it shares the follow expectation.
    int rc = sfs->open(c.path.c_str(), &file, O_RDONLY, 0, true);
    EXPECT_EQ(rc == 0 ? 0 : sfs->getLastError(), c.follow);
    // The file is disposed whether or not the open succeeded.
    Sfs::dispose(file);
    char out[4096];
    rc = sfs->realPath(out, sizeof out, c.path.c_str(), nullptr, true);
    EXPECT_EQ(rc == 0 ? 0 : sfs->getLastError(), c.real);
  }
}

TEST_P(ConfinementTest, RealPathAnswersInTheRootsCoordinates) {
  plantTree();
  SfsHandle sfs = store();
  char out[4096];
  // The link's absolute target "/d/f" resolves inside the root and is returned as "/d/f", not as
  // the host path under the root.
  ASSERT_EQ(sfs->realPath(out, sizeof out, "/abs_in", nullptr, true), 0);
  EXPECT_STREQ(out, "/d/f");
  // The second argument is resolved against the directory that holds "/d/dir/x". That directory is
  // /d/dir, ".." gives /d, and f gives /d/f.
  ASSERT_EQ(sfs->realPath(out, sizeof out, "/d/dir/x", "../f", true), 0);
  EXPECT_STREQ(out, "/d/f");
  // The ".." segments at the root stay at the root, and "." is dropped.
  ASSERT_EQ(sfs->realPath(out, sizeof out, "/../../d/./f", nullptr, true), 0);
  EXPECT_STREQ(out, "/d/f");
}

TEST_P(ConfinementTest, WritesThroughLinksOutLandInsideTheRoot) {
  plantTree();
  SfsHandle sfs = store();
  // The canary's own path names a place below the root; once it exists
  // there, the link's absolute target leads to it too.
  const fs::path inRoot = jail.root() / jail.canary().relative_path();
  // At first the mirrored directory does not exist, so mkdirPath fails with ENOENT instead of
  // creating parents through the link.
  EXPECT_EQ(sfs->mkdirPath("/abs_out/made", 0755, true), -1);  // dangling inside the root
  EXPECT_EQ(sfs->getLastError(), ENOENT);
  // The store adjusts absolute paths, so passing the canary's host path creates that path below
  // the root.
  ASSERT_EQ(sfs->mkdirPath(jail.canary().c_str(), 0755, true), 0);
  // abs_out now resolves to the directory just made, and made/here is created inside it.
  ASSERT_EQ(sfs->mkdirPath("/abs_out/made/here", 0755, true), 0);
  EXPECT_TRUE(fs::is_directory(inRoot / "made" / "here"));
  // A create through a link in the last component is refused; asked to
  // follow, it lands inside the root.
  SfsFile* file = nullptr;
  EXPECT_EQ(sfs->open("/abs_file", &file, O_WRONLY | O_CREAT, 0644, true), -1);
  // The refusal is reported as ELOOP, the error of an open that will not follow a final link.
  EXPECT_EQ(sfs->getLastError(), ELOOP);
  // kFollowLinks in the flags allows the final link to be followed. Its absolute target then
  // resolves to the mirrored path, where O_CREAT makes secret.
  ASSERT_EQ(sfs->open("/abs_file", &file, O_WRONLY | O_CREAT | UnixSfs::kFollowLinks, 0644, true), 0);
  Sfs::dispose(file);
  EXPECT_TRUE(fs::exists(inRoot / "secret"));
  jail.expectCanaryIntact();
}

// symlink stores its target text unchanged, even an absolute host path. Only resolving through the
// link is confined to the root.
TEST_P(ConfinementTest, SymlinksKeepTheirTargetAsGiven) {
  plantTree();
  SfsHandle sfs = store();
  const std::string target = jail.canary().string() + "/secret";
  ASSERT_EQ(sfs->symlink(target.c_str(), "/peer_link", true), 0);
  EXPECT_EQ(fs::read_symlink(jail.root() / "peer_link").string(), target);
  struct stat64 st;
  // stat follows the link inside the root, and the mirrored path has no secret there.
  EXPECT_EQ(sfs->stat("/peer_link", &st, true), -1);  // resolved inside the root
  EXPECT_EQ(sfs->getLastError(), ENOENT);
}

TEST_P(ConfinementTest, RemovingATreeRemovesLinksNotTheirTargets) {
  plantTree();
  SfsHandle sfs = store();
  // Removing the root itself is refused with EBUSY.
  ASSERT_EQ(sfs->removePath("/", true), -1);  // the root itself stays
  EXPECT_EQ(sfs->getLastError(), EBUSY);
  // The first four entries are links that lead out, and each one is removed as a link. "/d" is a
  // real directory that also holds the relative link "up".
  for (const char* entry : {"/abs_out", "/abs_file", "/rel_out", "/link2", "/d"}) {
    EXPECT_EQ(sfs->removePath(entry, true), 0) << entry;
  }
  EXPECT_FALSE(fs::exists(jail.root() / "d"));
  jail.expectCanaryIntact();
}

// Builds an 80-level tree and climbs back with "..". Climbing past the root stays at the root, so
// extra ".." never reach the canary beside it.
TEST_P(ConfinementTest, DeepPathsClimbBackOnlyToTheRoot) {
  plantTree();
  SfsHandle sfs = store();
  std::string deep;
  // Produces "/l0/l1/.../l79".
  for (int i = 0; i < 80; ++i) deep += "/l" + std::to_string(i);
  ASSERT_EQ(sfs->mkdirPath(deep.c_str(), 0755, true), 0) << sfs->getErrorString();
  // substr(1) drops the leading slash. Without it, std::filesystem's operator/ would treat the
  // path as absolute and replace the root instead of joining below it.
  Jail::write(jail.root() / deep.substr(1) / "x", "deep");
  // up(n) returns "/.." repeated n times.
  auto up = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "/..";
    return text;
  };
  struct stat64 st;
  // Eighty ".." undo all 80 levels and land exactly at the root.
  EXPECT_EQ(sfs->stat((deep + up(80) + "/d/f").c_str(), &st, true), 0);
  EXPECT_EQ(sfs->stat((deep + up(85) + "/d/f").c_str(), &st, true), 0);  // stops at the root
  // Forty ".." leave /l0/.../l39, and the tail starting at "/l40" goes back down to l79, where x
  // was written.
  EXPECT_EQ(sfs->stat((deep + up(40) + deep.substr(deep.find("/l40")) + "/x").c_str(), &st, true), 0);
  // Ninety ".." stop at the root, so "/canary" is looked up below the root and is not found.
  EXPECT_EQ(sfs->stat((deep + up(90) + "/canary/secret").c_str(), &st, true), -1);
  EXPECT_EQ(sfs->getLastError(), ENOENT);
  // Seventy-nine ".." from l79 leave /l0, so the whole deep tree is removed.
  EXPECT_EQ(sfs->removePath((deep + up(79)).c_str(), true), 0);  // names /l0
  EXPECT_FALSE(fs::exists(jail.root() / "l0"));
  jail.expectCanaryIntact();
}

// A deep path must resolve without holding one descriptor per level: 120 levels are resolved in a
// child process limited to 64 open files.
TEST_P(ConfinementTest, DeepPathsNeedFewDescriptors) {
  plantTree();
  SfsHandle sfs = store();
  std::string deep;
  // The names cycle through d0 to d9, so the path is 120 levels of repeating names.
  for (int i = 0; i < 120; ++i) deep += "/d" + std::to_string(i % 10);
  ASSERT_EQ(sfs->mkdirPath(deep.c_str(), 0755, true), 0) << sfs->getErrorString();
  // Flushes stdio before fork so the child cannot write the parent's buffered output a second
  // time.
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    struct rlimit few = {64, 64};
    // Exit status 2 means the limit could not be set, which keeps it apart from status 1 for a
    // failed stat. _exit skips the test framework's exit handlers in the child.
    if (setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(2);
    struct stat64 st;
    // This stat has to walk all 120 levels and then one ".." while the whole process may hold at
    // most 64 descriptors.
    _exit(sfs->stat((deep + "/..").c_str(), &st, true) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The test passes only when the child exited normally with status 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// With adjust false the store does not prefix its root. The canary's host path is reached, and
// "/d/f" names the host's own path.
TEST_P(ConfinementTest, AdjustFalseUsesThePathAsGiven) {
  plantTree();
  SfsHandle sfs = store();
  struct stat64 st;
  const std::string secret = (jail.canary() / "secret").string();
  EXPECT_EQ(sfs->stat(secret.c_str(), &st, false), 0);
  EXPECT_EQ(sfs->stat("/d/f", &st, false), -1);  // the host's /d/f, not the root's
}

// The lambda gives each instantiation a readable suffix instead of an index.
INSTANTIATE_TEST_SUITE_P(Resolvers, ConfinementTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Walk" : "Kernel"; });

}  // namespace
}  // namespace tessary
