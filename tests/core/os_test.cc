// The OS layer's path rewriting, file wrappers and small helpers.
#include "core/os.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/log.h"
#include "support/scratch_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Restores the process-wide prefix after each test.
class PrefixTest : public testing::ScratchDirTest {
 protected:
  void TearDown() override {
    s_set_chroot_path(nullptr);
    setLog(nullptr);
  }
  // errno is cleared first, so any refusal code shown comes from this call. A null result is
  // rendered as "<refused:errno>".
  std::string adjust(const char* path, unsigned size = kMaxPath) {
    char buf[kMaxPath];
    errno = 0;
    const char* out = s_adjust_path(buf, size, path);
    return out == nullptr ? "<refused:" + std::to_string(errno) + ">" : std::string(out);
  }
  static void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(PrefixTest, RewritesAbsolutePathsUnderThePrefix) {
  struct Case {
    const char* prefix;
    const char* path;
    std::string expected;
  };
  const std::string refused = "<refused:" + std::to_string(ENAMETOOLONG) + ">";
  // An empty prefix leaves every path as given. Otherwise only absolute paths are rewritten, and a
  // leading "//" loses just one '/'. A prefix's trailing '/' is kept, which gives "//". Relative
  // and empty paths pass through untouched.
  const Case cases[] = {
      {"", "/etc/x", "/etc/x"},
      {"", "//etc/x", "//etc/x"},
      {"", "etc/x", "etc/x"},
      {"/jail", "/etc/x", "/jail/etc/x"},
      {"/jail", "//etc/x", "/jail/etc/x"},
      {"/jail", "///etc/x", "/jail//etc/x"},  // only one '/' is dropped
      {"/jail", "//x", "/jail/x"},
      {"/jail", "/", "/jail/"},
      {"/jail", "etc/x", "etc/x"},
      {"/jail", "./etc/x", "./etc/x"},
      {"/jail", "", ""},
      {"/jail/", "/etc/x", "/jail//etc/x"},
      {"/srv/root with space", "/a b", "/srv/root with space/a b"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(s_set_chroot_path(c.prefix), 0);
    EXPECT_EQ(adjust(c.path), c.expected) << "prefix '" << c.prefix << "' path '" << c.path << "'";
  }
  s_set_chroot_path(nullptr);
  EXPECT_EQ(s_get_chroot_path(), nullptr);
  // Once the prefix is cleared, the getter returns null, and a null path yields null.
  EXPECT_EQ(s_adjust_path(nullptr, 0, nullptr), nullptr);
}

TEST_F(PrefixTest, OverLongPathsAreRefusedNotCut) {
  const std::string refused = "<refused:" + std::to_string(ENAMETOOLONG) + ">";
  ASSERT_EQ(s_set_chroot_path("/jail"), 0);             // 5 characters
  // The rewritten path may hold at most 4095 characters. 5 + 4090 = 4095 fits, while 5 + 4091 =
  // 4096 is refused.
  std::string fits = "/" + std::string(4090 - 1, 'a');  // 4090: with the prefix 4095
  std::string over = "/" + std::string(4091 - 1, 'a');  // 4091: with the prefix 4096
  EXPECT_EQ(adjust(fits.c_str()), "/jail" + fits);
  EXPECT_EQ(adjust(over.c_str()), refused);
  // "//" loses one character before the check.
  std::string doubled = "/" + over;
  // After its leading "//" loses one '/', doubled has 4091 characters, which with the prefix makes
  // 4096 and is refused. doubledFits comes to 4090, which fits.
  EXPECT_EQ(adjust(doubled.c_str()), refused);
  std::string doubledFits = "/" + fits;
  EXPECT_EQ(adjust(doubledFits.c_str()), "/jail" + fits);
  // A smaller buffer: at most size - 1 characters.
  EXPECT_EQ(adjust("/abc", 10), "/jail/abc");  // 9 characters
  EXPECT_EQ(adjust("/abcd", 10), refused);     // 10 characters
  // A size of 10 allows 9 characters, so "/jail/abc" fits and "/jail/abcd" does not. A size of 0
  // refuses everything.
  EXPECT_EQ(adjust("/abcd", 0), refused);
  // Every wrapper refuses with ENAMETOOLONG, touching nothing.
  struct stat64 st;
  errno = 0;
  EXPECT_EQ(s_stat(over.c_str(), &st, true), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  errno = 0;
  EXPECT_EQ(s_open(over.c_str(), O_RDONLY, 0, true), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  errno = 0;
  EXPECT_EQ(s_fopen(over.c_str(), "r"), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
  errno = 0;
  EXPECT_EQ(s_opendir(over.c_str(), true), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
  errno = 0;
  EXPECT_EQ(s_mkdir(over.c_str(), 0700), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  // Unlike the other wrappers, s_remove_path reports the refusal through its return value.
  EXPECT_EQ(s_remove_path(over.c_str()), 34);
}

TEST_F(PrefixTest, PrefixesOf4096CharactersAreRefused) {
  ASSERT_EQ(s_set_chroot_path("/jail"), 0);
  std::string longest(4095, 'p');
  std::string tooLong(4096, 'p');
  EXPECT_EQ(s_set_chroot_path(longest.c_str()), 0);
  EXPECT_EQ(s_get_chroot_path(), longest);
  errno = 0;
  EXPECT_EQ(s_set_chroot_path(tooLong.c_str()), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  // The 4096-character prefix fails with ENAMETOOLONG and leaves the stored 4095-character prefix
  // in place.
  EXPECT_EQ(s_get_chroot_path(), longest);  // unchanged
  // With the longest prefix, even "/" no longer fits.
  EXPECT_EQ(adjust("/"), "<refused:" + std::to_string(ENAMETOOLONG) + ">");
}

TEST_F(PrefixTest, FileOperationsGoUnderThePrefix) {
  // With the rewrite flag true, each wrapper works under the prefix. s_stat with false uses the
  // host path as given.
  ASSERT_EQ(s_set_chroot_path(dir.c_str()), 0);
  ASSERT_EQ(s_mkdir("/etc", 0755), 0);
  EXPECT_TRUE(fs::is_directory(dir / "etc"));

  FILE* f = s_fopen("/etc/x", "w");
  ASSERT_NE(f, nullptr);
  fputs("hello", f);
  fclose(f);
  EXPECT_EQ(read(dir / "etc/x"), "hello");

  struct stat64 st;
  EXPECT_EQ(s_stat("/etc/x", &st, true), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(s_lstat("//etc/x", &st, true), 0);
  // Without rewriting, the host path itself.
  std::string host = (dir / "etc/x").string();
  EXPECT_EQ(s_stat(host.c_str(), &st, false), 0);
  EXPECT_EQ(s_stat("/etc/x-missing", &st, true), -1);

  int fd = s_open("/etc/y", O_WRONLY | O_CREAT | O_TRUNC, 0600, true);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(fs::exists(dir / "etc/y"));

  EXPECT_EQ(s_rename("/etc/y", "/etc/z"), 0);
  EXPECT_TRUE(fs::exists(dir / "etc/z"));
  EXPECT_FALSE(fs::exists(dir / "etc/y"));

  EXPECT_EQ(s_chmod("/etc/z", 0640), 0);
  EXPECT_EQ(fs::status(dir / "etc/z").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(s_chown("/etc/z", getuid(), getgid()), 0);
  EXPECT_EQ(s_access("/etc/z", R_OK), 0);
  EXPECT_EQ(s_access("/etc/none", F_OK), -1);

  DIR* d = s_opendir("/etc", true);
  ASSERT_NE(d, nullptr);
  std::set<std::string> names;
  struct dirent entry;
  // result starts as a non-null value, so the final check proves that s_readdir_r set it to null
  // at the end of the directory.
  struct dirent* result = reinterpret_cast<struct dirent*>(1);
  while (s_readdir_r(d, &entry, &result) == 0 && result != nullptr) {
    EXPECT_EQ(result, &entry);
    names.insert(entry.d_name);
  }
  EXPECT_EQ(result, nullptr);
  closedir(d);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "x", "z"}));
}

TEST_F(PrefixTest, HardLinksRewriteBothPaths) {
  ASSERT_EQ(s_set_chroot_path(dir.c_str()), 0);
  write(dir / "target", "data");
  // Both the target and the link name go through the prefix, so the two names are one file with a
  // link count of 2.
  ASSERT_EQ(s_link("/target", "/hard"), 0);
  // The link is made between the two rewritten paths.
  EXPECT_TRUE(fs::equivalent(dir / "target", dir / "hard"));
  EXPECT_EQ(fs::hard_link_count(dir / "target"), 2u);
}

TEST_F(PrefixTest, SymbolicLinksKeepTheirTextAndRewriteTheLink) {
  ASSERT_EQ(s_set_chroot_path(dir.c_str()), 0);
  write(dir / "target", "data");
  // Only the link's own path is rewritten. The stored target text stays "/target".
  ASSERT_EQ(s_symlink("/target", "/soft"), 0);
  EXPECT_TRUE(fs::is_symlink(dir / "soft"));
  EXPECT_EQ(fs::read_symlink(dir / "soft"), "/target");  // the text as given
}

TEST_F(PrefixTest, LinksToMissingTargetsFailAndLog) {
  fs::path logFile = dir / "t.log";
  ASSERT_EQ(setLog(logFile.c_str()), 0);
  ASSERT_EQ(s_set_chroot_path(dir.c_str()), 0);
  EXPECT_EQ(s_link("/missing", "/l1"), -1);
  EXPECT_EQ(s_symlink("/missing", "/l2"), -1);
  write(dir / "target", "data");
  write(dir / "exists", "");
  // A link onto an existing path fails, and the log names both paths as they were given.
  EXPECT_EQ(s_link("/target", "/exists"), -1);  // the link path is taken
  setLog(nullptr);
  std::string log = read(logFile);
  EXPECT_NE(log.find("Unable to stat(/missing) target for link"), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to create link target: /target link: /exists"), std::string::npos)
      << log;
  EXPECT_FALSE(fs::exists(dir / "l1"));
  EXPECT_FALSE(fs::is_symlink(dir / "l2"));
}

TEST_F(PrefixTest, SetTlmSetsTheModificationTimeAndKeepsTheAccessTime) {
  fs::path file = dir / "f";
  write(file, "x");
  // The access time gets 1000.25 s so the test can check that s_setTLM leaves it, nanoseconds
  // included, unchanged.
  struct timespec times[2] = {{1000, 250000000}, {2000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // The time is in milliseconds: 1500 becomes 1 s and 500000000 ns.
  EXPECT_EQ(s_setTLM(file.c_str(), 1500), 0);
  struct stat64 st;
  ASSERT_EQ(stat64(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(st.st_atim.tv_sec, 1000);
  EXPECT_EQ(st.st_atim.tv_nsec, 250000000);
  // Before the epoch: floor division keeps a valid time.
  EXPECT_EQ(s_setTLM(file.c_str(), -1500), 0);
  ASSERT_EQ(stat64(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, -2);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(s_setTLM((dir / "missing").c_str(), 1500), -1);
}

TEST_F(PrefixTest, SetTlmGoesThroughThePrefix) {
  write(dir / "f", "x");
  ASSERT_EQ(s_set_chroot_path(dir.c_str()), 0);
  EXPECT_EQ(s_setTLM("/f", 4000), 0);
  struct stat64 st;
  ASSERT_EQ(stat64((dir / "f").c_str(), &st), 0);
  // "/f" resolves under the prefix, and 4000 ms becomes 4 s.
  EXPECT_EQ(st.st_mtim.tv_sec, 4);
}

TEST_F(PrefixTest, AccessBitsFollowOwnerGroupAndOther) {
  fs::path file = dir / "f";
  write(file, "x");
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another owner";
  ASSERT_EQ(chown(file.c_str(), 1000, 2000), 0);
  // Both group lists end in 0, and noGroups holds only that 0. The arguments after the path are
  // the mode bits (4 read, 2 write, 1 execute), the uid, the gid and the group list.
  const gid_t noGroups[] = {0};
  const gid_t groups[] = {7, 2000, 0};
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  EXPECT_TRUE(s_access(file.c_str(), 4, 1000, 9, noGroups));   // owner read
  EXPECT_TRUE(s_access(file.c_str(), 6, 1000, 9, noGroups));   // owner read-write
  EXPECT_FALSE(s_access(file.c_str(), 1, 1000, 9, noGroups));  // no execute bit
  EXPECT_TRUE(s_access(file.c_str(), 4, 5, 2000, noGroups));   // group by gid
  EXPECT_TRUE(s_access(file.c_str(), 4, 5, 9, groups));        // group by the list
  EXPECT_FALSE(s_access(file.c_str(), 2, 5, 2000, noGroups));  // group has no write
  EXPECT_FALSE(s_access(file.c_str(), 4, 5, 9, noGroups));     // other has nothing
  EXPECT_FALSE(s_access(file.c_str(), 4, 5, 9, nullptr));
  // Mode 0640 gives no execute bits, yet uid 0 is granted execute.
  EXPECT_TRUE(s_access(file.c_str(), 1, 0, 0, noGroups));  // root may execute
  ASSERT_EQ(chmod(file.c_str(), 0604), 0);
  EXPECT_TRUE(s_access(file.c_str(), 4, 5, 9, noGroups));  // other read
  EXPECT_FALSE(s_access((dir / "missing").c_str(), 4, 0, 0, noGroups));
}

TEST(OsTest, MkstempMakesAFileFromTheTemplate) {
  char buf[22];
  // The template is "/tmp/tessary." followed by 8 generated characters, 21 in all, so buf must
  // hold 22 with the terminator.
  int fd = s_mkstemp(buf);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(strlen(buf), 21u);
  EXPECT_EQ(std::string(buf).substr(0, 13), "/tmp/tessary.");
  EXPECT_TRUE(fs::exists(buf));
  unlink(buf);
}

TEST(OsTest, FormatNumberGroupsThreeDigits) {
  struct Case {
    long long n;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1001, "1,001"},
      {1234567, "1,234,567"},
      {1000000, "1,000,000"},
      {100000, "100,000"},
      {-1, "-1"},
      {-999, "-999"},
      {-1000, "-1,000"},
      {-1234567, "-1,234,567"},
      {LLONG_MAX, "9,223,372,036,854,775,807"},
      {LLONG_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    char buf[kFormatNumberSize];
    // buf is prefilled with 'z', so a missing terminator shows up in the compared text.
    memset(buf, 'z', sizeof buf);
    EXPECT_STREQ(s_format_number(buf, c.n), c.text) << c.n;
  }
}

TEST(OsTest, SmallHelpers) {
  void* p = &p;
  s_zeroPointer(&p);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p), kZeroPointerMarker);

  char buf[32];
  struct in_addr addr;
  ASSERT_EQ(inet_pton(AF_INET, "10.1.200.255", &addr), 1);
  EXPECT_EQ(s_inet_ntoa(buf, addr), 0);
  EXPECT_STREQ(buf, "10.1.200.255");

  EXPECT_EQ(s_getFileKind(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "text/text");
  // A size of 5 leaves room for 4 characters, so "text/text" comes back as "text". s_strerror cuts
  // the same way: a size of 6 gives "No su".
  EXPECT_EQ(s_getFileKind(buf, 5), 0);
  EXPECT_STREQ(buf, "text");

  EXPECT_STREQ(s_strerror(ENOENT, buf, sizeof buf), "No such file or directory");
  EXPECT_STREQ(s_strerror(ENOENT, buf, 6), "No su");

  time_t t = 1700000000;
  // Seconds become milliseconds: 1700000000 × 1000.
  EXPECT_EQ(s_fixFileTime(&t), 1700000000000LL);

  errno = EAGAIN;
  EXPECT_EQ(s_getSocketErrno(), EAGAIN);

  EXPECT_TRUE(pthread_equal(_tessary_thread_id(), pthread_self()));

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The call must not return -1, and O_NONBLOCK must then be set on the descriptor.
  EXPECT_EQ(s_setnonblocking(fds[0]) == -1, false);
  EXPECT_NE(fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
  close(fds[0]);
  close(fds[1]);
}

TEST(OsTest, HostNameIsLowerCase) {
  char buf[256];
  EXPECT_EQ(s_gethostname(buf, sizeof buf), 0);
  char raw[256];
  ASSERT_EQ(gethostname(raw, sizeof raw), 0);
  // The name must keep its length, contain no upper case and equal the raw name when case is
  // ignored.
  EXPECT_EQ(strlen(buf), strlen(raw));
  for (const char* c = buf; *c; ++c) EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << buf;
  EXPECT_EQ(strcasecmp(buf, raw), 0);
}

TEST(OsTest, HostAndServiceLookupsPassThrough) {
  struct hostent he;
  struct hostent* result = nullptr;
  char buf[2048];
  int herr = 0;
  EXPECT_EQ(s_gethostbyname("localhost", &he, buf, sizeof buf, &result, &herr), 0);
  // The lookup may find nothing in this environment, so the address type is checked only when
  // there is a result.
  if (result != nullptr) {
    EXPECT_EQ(result->h_addrtype, AF_INET);
  }
  struct servent se;
  struct servent* sresult = nullptr;
  // An unknown service must leave the result null. The return code is not checked.
  int rc = s_getservbyname("no-such-service-xyz", "tcp", &se, buf, sizeof buf, &sresult);
  EXPECT_EQ(sresult, nullptr);
  (void)rc;
}

}  // namespace
}  // namespace tessary
