// The store as its callers use it: files, listings, directories, links,
// times, digests, the shared store and its lock count, the text form of a
// rooted path, the OS layer's root, and the in-memory file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

#include "core/error_codes.h"
#include "core/log.h"
#include "core/os.h"
#include "core/posix_file_io.h"
#include "core/rolling_checksum.h"
#include "mesg/file_message.h"
#include "security/creds.h"
#include "sfs/memory_file.h"
#include "sfs/script_source.h"
#include "sfs/sfs_test_support.h"

namespace tessary {
namespace {

using testing::Jail;
using testing::SfsHandle;
namespace fs = std::filesystem;

// Each test gets a fresh jail, a store rooted in it and a log file under the base, so lines the
// store logs can be searched with logText.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(jail.base().empty());
    sfs.reset(UnixSfs::create(jail.root().c_str()));
    ASSERT_NE(sfs, nullptr);
    logFile = jail.base() / "t.log";
    // Sends the log to the jail's file. TearDown passes nullptr to stop logging there before the
    // jail is removed.
    ASSERT_EQ(setLog(logFile.c_str()), 0);
  }
  void TearDown() override { setLog(nullptr); }

  // Maps a store name to its host path under the root, so results can be checked with
  // std::filesystem.
  fs::path in(const std::string& name) const { return jail.root() / name; }
  std::string logText() const { return Jail::read(logFile); }

  // Expects the open to succeed and adds the store's error text to the failure message. The
  // returned file is still nullptr when it fails.
  SfsFile* open(const char* path, int flags, int mode = 0644) {
    SfsFile* file = nullptr;
    EXPECT_EQ(sfs->open(path, &file, flags, mode, true), 0) << path << ": " << sfs->getErrorString();
    return file;
  }
  // Returns "" when the open fails. Otherwise returns the hex digest of at most n bytes, which
  // fills digest[33] with 32 characters and a terminator.
  std::string md5Of(const char* path, int n) {
    SfsFile* file = open(path, O_RDONLY);
    if (file == nullptr) return "";
    char digest[33];
    EXPECT_EQ(file->md5sum(n, digest), 0);
    Sfs::dispose(file);
    return digest;
  }

  Jail jail;
  SfsHandle sfs;
  fs::path logFile;
};

TEST_F(StoreTest, FilesWriteReadSeekAndClose) {
  // Seeking to 6 and then reading a 16-byte buffer returns only the 5 bytes left, "world".
  SfsFile* file = open("/f", O_RDWR | O_CREAT);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->write("hello world", 11), 11);
  EXPECT_EQ(file->seek(6), 0);
  // Zero-filled so the 5 bytes read form a terminated string.
  char buf[16] = {};
  EXPECT_EQ(file->read(buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_GE(file->getFd(), 0);
  EXPECT_EQ(file->close(), 0);
  // A second close also returns 0, and afterwards getFd reports -1.
  EXPECT_EQ(file->close(), 0);  // once only
  EXPECT_EQ(file->getFd(), -1);
  Sfs::dispose(file);
  EXPECT_EQ(Jail::read(in("f")), "hello world");
  // Ordinary use must log no "Logic error" line.
  EXPECT_EQ(logText().find("Logic error"), std::string::npos) << logText();
}

// Misuse is caught by the store itself and logged as a logic error, while failures from the system
// are recorded with their errno.
TEST_F(StoreTest, MisusedFilesAreLoggedAndFailuresRecorded) {
  // Create without permissions: refused before the system is asked.
  SfsFile* file = nullptr;
  EXPECT_EQ(sfs->open("/nope", &file, O_WRONLY | O_CREAT, 0, true), -1);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(fs::exists(in("nope")));
  EXPECT_NE(logText().find("Logic error: cannot open file with O_CREAT and no perms"), std::string::npos);

  Jail::write(in("f"), "abc");
  file = open("/f", O_WRONLY);
  char buf[4];
  // Reading a write-only file fails and records EBADF.
  EXPECT_EQ(file->read(buf, sizeof buf), -1);
  EXPECT_EQ(sfs->getLastError(), EBADF);
  EXPECT_NE(logText().find("Logic error: reading from file not open for read"), std::string::npos);
  // The negative offset reaches lseek, which fails with EINVAL.
  EXPECT_EQ(file->seek(-1), -1);  // a failing lseek is reported
  EXPECT_EQ(sfs->getLastError(), EINVAL);
  Sfs::dispose(file);

  file = open("/f", O_RDONLY);
  EXPECT_EQ(file->write("x", 1), -1);
  EXPECT_NE(logText().find("Logic error: writing to a file not open for write"), std::string::npos);
  Sfs::dispose(file);
}

// /dev/full fails every write with ENOSPC, and the store maps that to kErrOutOfSpace.
TEST_F(StoreTest, AFullDiskIsRecorded) {
  SfsHandle host(UnixSfs::create("/"));
  SfsFile* file = nullptr;
  ASSERT_EQ(host->open("/dev/full", &file, O_WRONLY, 0, true), 0);
  EXPECT_EQ(file->write("x", 1), -1);
  EXPECT_EQ(host->getLastError(), ENOSPC);
  EXPECT_EQ(host->getTessaryError(), kErrOutOfSpace);
  Sfs::dispose(file);
}

// md5sum digests at most n bytes. An n larger than the file digests the whole file, and a smaller
// one stops early.
TEST_F(StoreTest, Md5Digests) {
  Jail::write(in("empty"), "");
  Jail::write(in("abc"), "abc");
  EXPECT_EQ(md5Of("/empty", 100), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5Of("/abc", 100), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5Of("/abc", 2), "187ef4436122d1cc2f40dc2b92f0eba0");  // "ab"
  // md5Of opens read-only, so no "not open for read" line may appear in the log.
  EXPECT_EQ(logText().find("not open for read"), std::string::npos);  // opened read-only

  // Larger than one read piece, against a one-shot digest.
  std::string big(3 * 1024 * 1024 + 7, '\0');
  // Fills the buffer with the low byte of i * 31 + 7, so the content differs across read pieces.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  Jail::write(in("big"), big);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  // OpenSSL's one-shot MD5 over the whole buffer is the reference digest.
  EVP_Digest(big.data(), big.size(), digest, &size, EVP_md5(), nullptr);
  char expected[33];
  // Writes each digest byte as two lowercase hex digits. The size 3 leaves room for the
  // terminator, which the next byte overwrites.
  for (unsigned i = 0; i < size; ++i) snprintf(expected + 2 * i, 3, "%02x", digest[i]);
  // n is above the file size, so the whole file is digested.
  EXPECT_EQ(md5Of("/big", static_cast<int>(big.size()) + 100), expected);
}

// When a read fails, md5sum returns -1, records the read's errno and empties the digest.
TEST_F(StoreTest, Md5AfterAReadErrorIsNoDigest) {
  fs::create_directory(in("dir"));
  // Opening a directory read-only succeeds, but every read from it fails with EISDIR.
  SfsFile* file = open("/dir", O_RDONLY);  // reads fail: EISDIR
  // Starts with text so the test can see that md5sum cleared it.
  char digest[33] = "unchanged";
  EXPECT_EQ(file->md5sum(10, digest), -1);
  EXPECT_EQ(sfs->getLastError(), EISDIR);
  EXPECT_STREQ(digest, "");
  Sfs::dispose(file);
}

// readNext returns names until it returns null, including "." and "..". A set is used so the order
// does not matter.
TEST_F(StoreTest, ListsADirectory) {
  fs::create_directory(in("d"));
  Jail::write(in("d/a"), "");
  Jail::write(in("d/b"), "");
  SfsDirectory* dir = nullptr;
  ASSERT_EQ(sfs->opendir("/d", &dir, true), 0);
  std::set<std::string> names;
  while (const char* name = dir->readNext()) names.insert(name);
  delete dir;
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "a", "b"}));
  // Opening a file as a directory fails with ENOTDIR.
  EXPECT_EQ(sfs->opendir("/d/a", &dir, true), -1);
  EXPECT_EQ(sfs->getLastError(), ENOTDIR);
}

TEST_F(StoreTest, MkdirOfAnExistingDirectory) {
  // The fourth argument turns EEXIST into success only when the existing entry is a directory.
  ASSERT_EQ(sfs->mkdir("/d", 0755, true, false), 0);
  EXPECT_EQ(sfs->mkdir("/d", 0755, true, true), 0);
  EXPECT_EQ(sfs->mkdir("/d", 0755, true, false), -1);
  EXPECT_EQ(sfs->getLastError(), EEXIST);
  EXPECT_EQ(sfs->getTessaryError(), 33);
  // The error string is strerror of the recorded errno.
  EXPECT_STREQ(sfs->getErrorString(), strerror(EEXIST));
  // A file in the way is not a directory, okIfExists or not.
  Jail::write(in("file"), "");
  EXPECT_EQ(sfs->mkdir("/file", 0755, true, true), -1);
  EXPECT_EQ(sfs->getLastError(), EEXIST);
}

TEST_F(StoreTest, MkdirPathMakesEveryMissingDirectory) {
  // Doubled and trailing slashes are accepted.
  ASSERT_EQ(sfs->mkdirPath("/a//b/c/", 0750, true), 0);
  EXPECT_TRUE(fs::is_directory(in("a/b/c")));
  // Levels that already exist are skipped, and only d is created.
  EXPECT_EQ(sfs->mkdirPath("/a/b/c/d", 0750, true), 0);
  Jail::write(in("a/file"), "");
  // A file in the way of the path fails with EEXIST rather than ENOTDIR.
  EXPECT_EQ(sfs->mkdirPath("/a/file/x", 0750, true), -1);
  EXPECT_EQ(sfs->getLastError(), EEXIST);
}

// removePath deletes files, subdirectories and the link t/link itself. Removing the now-missing
// path fails with ENOENT, which maps to kErrObjectNotFound.
TEST_F(StoreTest, RemovePathRemovesTreesAndReportsTheFirstFailure) {
  ASSERT_EQ(sfs->mkdirPath("/t/a/b", 0755, true), 0);
  Jail::write(in("t/a/b/f"), "x");
  Jail::write(in("t/g"), "y");
  fs::create_symlink("a", in("t/link"));
  EXPECT_EQ(sfs->removePath("/t", true), 0);
  EXPECT_FALSE(fs::exists(in("t")));
  EXPECT_EQ(sfs->removePath("/t", true), -1);
  EXPECT_EQ(sfs->getLastError(), ENOENT);
  EXPECT_EQ(sfs->getTessaryError(), kErrObjectNotFound);
}

// A chain of 29 links resolves, while a chain of 30 fails with ELOOP.
TEST_F(StoreTest, RealPathFollowsLinksUpToThirty) {
  fs::create_directory(in("d"));
  Jail::write(in("d/target"), "");
  // l1 -> l2 -> ... -> lN -> d/target
  auto chain = [&](int n) {
    // Clears the previous chain so the longer one starts clean.
    fs::remove_all(in("c"));
    fs::create_directory(in("c"));
    for (int i = 1; i <= n; ++i) {
      // The last link leaves c for d/target; every other link names the next one.
      std::string next = i == n ? "../d/target" : "l" + std::to_string(i + 1);
      fs::create_symlink(next, in("c/l" + std::to_string(i)));
    }
  };
  char out[4096];
  chain(29);
  ASSERT_EQ(sfs->realPath(out, sizeof out, "/c/l1", nullptr, true), 0) << sfs->getErrorString();
  EXPECT_STREQ(out, "/d/target");
  chain(30);
  EXPECT_EQ(sfs->realPath(out, sizeof out, "/c/l1", nullptr, true), -1);
  EXPECT_EQ(sfs->getLastError(), ELOOP);
  EXPECT_STREQ(sfs->getErrorString(), strerror(ELOOP));
}

// A result that does not fit its buffer fails with ENAMETOOLONG instead of being truncated.
// realPath and expandSpecialDirectory also leave an empty string.
TEST_F(StoreTest, ResultsThatDoNotFitFailInsteadOfBeingCut) {
  fs::create_directory(in("directory"));
  char out[8];
  // "/directory" plus its terminator needs 11 bytes, more than the 8 available.
  EXPECT_EQ(sfs->realPath(out, sizeof out, "/directory", nullptr, true), -1);
  EXPECT_EQ(sfs->getLastError(), ENAMETOOLONG);
  EXPECT_STREQ(out, "");
  fs::create_symlink("a-long-target", in("link"));
  // The 13-byte target cannot fit in 8 bytes. With 64 bytes it reads back whole.
  EXPECT_EQ(sfs->readLink("/link", out, sizeof out, true), -1);
  EXPECT_EQ(sfs->getLastError(), ENAMETOOLONG);
  char buf[64];
  ASSERT_EQ(sfs->readLink("/link", buf, sizeof buf, true), 0);
  EXPECT_STREQ(buf, "a-long-target");
  // This text holds no ${HOME}, but its 11 bytes plus a terminator still do not fit in 8.
  EXPECT_EQ(sfs->expandSpecialDirectory("a-long-text", out, sizeof out), -1);
  EXPECT_EQ(sfs->getLastError(), ENAMETOOLONG);
  EXPECT_STREQ(out, "");
}

TEST_F(StoreTest, ExpandsTheHomeDirectory) {
  char out[4096];
  // No answer about the user: no expansion.
  ASSERT_EQ(s_setCredCommandPath("/bin/false"), 0);
  // Flushing the cache makes the next lookup ask the configured command instead of reusing a
  // cached answer.
  flushCredsCache();
  EXPECT_EQ(sfs->expandSpecialDirectory("${HOME}/x", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  flushCredsCache();
  ASSERT_EQ(s_setCredCommandPath(TESSARY_CREDHELPER), 0);
  // The expected home is the passwd entry of the effective user.
  struct passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  ASSERT_EQ(sfs->expandSpecialDirectory("${HOME}/x/y", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), std::string(me->pw_dir) + "/x/y");
  // "${HOME}" followed directly by text rather than a slash is left as it is.
  ASSERT_EQ(sfs->expandSpecialDirectory("${HOME}x", out, sizeof out), 0);
  EXPECT_STREQ(out, "${HOME}x");
}

// setTLM takes milliseconds, so 1500 becomes 1 s and 500000000 ns, and the access time set before
// is kept.
TEST_F(StoreTest, SetTlmSetsTheModificationTimeOnly) {
  Jail::write(in("f"), "");
  // Sets the access time to 1234 s and the modification time to 0, so a change to either one
  // shows.
  struct timespec times[2] = {{1234, 0}, {0, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, in("f").c_str(), times, 0), 0);
  ASSERT_EQ(sfs->setTLM("/f", 1500, true), 0);
  struct stat64 st;
  ASSERT_EQ(sfs->stat("/f", &st, true), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(st.st_atim.tv_sec, 1234);
  // Before 1970 the milliseconds still count forward from the second.
  ASSERT_EQ(sfs->setTLM("/f", -1500, true), 0);
  ASSERT_EQ(sfs->stat("/f", &st, true), 0);
  // -1500 ms is stored as -2 s plus 500 ms, which keeps tv_nsec non-negative.
  EXPECT_EQ(st.st_mtim.tv_sec, -2);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(sfs->setTLM("/missing", 1500, true), -1);
  EXPECT_EQ(sfs->getLastError(), ENOENT);
}

TEST_F(StoreTest, LinksRenamesAndAccess) {
  Jail::write(in("f"), "data");
  ASSERT_EQ(sfs->link("/f", "/hard", true), 0);
  ASSERT_EQ(sfs->symlink("f", "/soft", true), 0);
  ASSERT_EQ(sfs->rename("/hard", "/renamed", true), 0);
  EXPECT_EQ(Jail::read(in("renamed")), "data");
  struct stat64 a, b;
  ASSERT_EQ(sfs->stat("/soft", &a, true), 0);
  ASSERT_EQ(sfs->lstat("/soft", &b, true), 0);
  EXPECT_TRUE(S_ISREG(a.st_mode));
  EXPECT_TRUE(S_ISLNK(b.st_mode));
  EXPECT_EQ(sfs->access("/soft", R_OK, true), 0);
  // chmod follows the link, so it is f's mode that changes.
  ASSERT_EQ(sfs->chmod("/soft", 0600, true), 0);  // the file, through the link
  ASSERT_EQ(sfs->stat("/f", &a, true), 0);
  EXPECT_EQ(a.st_mode & 07777, 0600u);
  // unlink removes the link only, and its target stays.
  EXPECT_EQ(sfs->unlink("/soft", true), 0);
  EXPECT_TRUE(fs::exists(in("f")));
  // isSameFileSystem returns 1 for the same device and -1 when a path cannot be examined.
  EXPECT_EQ(sfs->isSameFileSystem("/f", "/renamed", true), 1);
  EXPECT_EQ(sfs->isSameFileSystem("/f", "/missing", true), -1);
}

TEST_F(StoreTest, IsSameFileSystemTellsDevicesApart) {
  SfsHandle host(UnixSfs::create("/"));
  // /proc sits on a device of its own, so comparing it with the jail gives 0.
  EXPECT_EQ(host->isSameFileSystem("/proc/self", "/proc", true), 1);
  EXPECT_EQ(host->isSameFileSystem("/proc", jail.root().c_str(), true), 0);
}

TEST_F(StoreTest, TheAclIsNotImplementedYet) {
  Jail::write(in("f"), "");
  // getAcl returns nullptr with errno 0, recording only the store's kErrNotImplemented code and
  // its text.
  EXPECT_EQ(sfs->getAcl("/f", nullptr, true), nullptr);
  EXPECT_EQ(sfs->getLastError(), 0);
  EXPECT_EQ(sfs->getTessaryError(), kErrNotImplemented);
  EXPECT_STREQ(sfs->getErrorString(), "Not Implemented");
}

// adjustForChroot puts the root in front of absolute paths, folds a leading "//" and leaves
// relative paths unchanged.
TEST_F(StoreTest, RootedPathsAsText) {
  const std::string root = jail.root().string();
  char buf[4096];
  EXPECT_EQ(std::string(sfs->adjustForChroot(buf, sizeof buf, "/etc/x")), root + "/etc/x");
  EXPECT_EQ(std::string(sfs->adjustForChroot(buf, sizeof buf, "//etc/x")), root + "/etc/x");
  EXPECT_STREQ(sfs->adjustForChroot(buf, sizeof buf, "etc/x"), "etc/x");
  char small[8];
  errno = 0;
  // The root plus "/etc/x" cannot fit in 8 bytes, so the call returns nullptr and sets errno to
  // ENAMETOOLONG.
  EXPECT_EQ(sfs->adjustForChroot(small, sizeof small, "/etc/x"), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(std::string(sfs->getChroot()), root);
}

// A relative path is taken from the root, just as its absolute form is.
TEST_F(StoreTest, RelativePathsResolveFromTheRoot) {
  Jail::write(in("rel"), "");
  struct stat64 st;
  EXPECT_EQ(sfs->stat("rel", &st, true), 0);
  EXPECT_EQ(sfs->stat("/rel", &st, true), 0);
}

// A link that leads out of the root resolves only in a store created with allowLinksOutOfRoot.
TEST_F(StoreTest, LinksOutOfTheRootOnlyWhenAllowed) {
  jail.plantCanary();
  fs::create_symlink(jail.canary(), in("out"));
  struct stat64 st;
  EXPECT_EQ(sfs->stat("/out/secret", &st, true), -1);
  UnixSfs::Options options;
  options.allowLinksOutOfRoot = true;
  SfsHandle open(UnixSfs::create(jail.root().c_str(), options));
  EXPECT_EQ(open->stat("/out/secret", &st, true), 0);
}

// The store's file serves as the byte stream for FileMessage and for adler_sum.
TEST_F(StoreTest, TheFileWorksAsAChecksumAndMessageFile) {
  SfsFile* file = open("/items", O_RDWR | O_CREAT);
  {
    // Keeping the writer in its own scope ends it before the file is seeked back to 0.
    FileMessage out(file, MessageBase::kModeWrite);
    out.writeInt32(42);
    out.writeString("through the store");
    ASSERT_EQ(out.getError(), 0);
  }
  ASSERT_EQ(file->seek(0), 0);
  {
    FileMessage back(file, MessageBase::kModeRead);
    int i = 0;
    char* s = nullptr;
    ASSERT_EQ(back.readInt32(i), 0);
    EXPECT_EQ(i, 42);
    ASSERT_EQ(back.readString(s), 0);
    EXPECT_STREQ(s, "through the store");
    MessageBase::freeString(s);
  }
  ASSERT_EQ(file->seek(0), 0);
  unsigned viaStore = 0, direct = 0;
  // The checksum of the first 1000 bytes read through the store must match one read from a plain
  // descriptor of the same file.
  ASSERT_EQ(adler_sum(file, 1000, &viaStore), 0);
  PosixFileIo plain(::open(in("items").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(adler_sum(&plain, 1000, &direct), 0);
  EXPECT_EQ(viaStore, direct);
  Sfs::dispose(file);
}

// getNativeFileSystem hands out one shared store and counts its locks. Disposing both a and b
// releases it, and the next call makes a new one.
TEST(SharedStoreTest, IsSharedUntilTheLastLockGoes) {
  Sfs* a = getNativeFileSystem();
  Sfs* b = getNativeFileSystem();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->getChroot(), nullptr);
  EXPECT_EQ(a->chroot("/tmp"), -1);  // it is every user's store
  EXPECT_EQ(a->getLastError(), EPERM);
  EXPECT_EQ(a->getChroot(), nullptr);
  EXPECT_TRUE(a->supportsLinks());
  Sfs::dispose(a);
  Sfs::dispose(b);
  Sfs* c = getNativeFileSystem();  // a new one
  // toString returns a malloc'd string, which is freed with free.
  char* text = c->toString(nullptr);
  EXPECT_STREQ(text, "[object Sfs]");
  free(text);
  Sfs::dispose(c);
}

// The shared store has no root, so host paths are used as given and realPath returns a canonical
// host path.
TEST(SharedStoreTest, PathsAreUsedAsGiven) {
  Jail jail;
  const std::string base = jail.base().string();
  Sfs* sfs = getNativeFileSystem();
  ASSERT_EQ(sfs->mkdirPath((base + "/a/b").c_str(), 0755, true), 0);
  SfsFile* file = nullptr;
  ASSERT_EQ(sfs->open((base + "/a/b/f").c_str(), &file, O_WRONLY | O_CREAT, 0644, true), 0);
  EXPECT_EQ(file->write("data", 4), 4);
  Sfs::dispose(file);
  ASSERT_EQ(sfs->symlink("b/f", (base + "/a/link").c_str(), true), 0);
  char out[4096];
  ASSERT_EQ(sfs->readLink((base + "/a/link").c_str(), out, sizeof out, true), 0);
  EXPECT_STREQ(out, "b/f");
  ASSERT_EQ(sfs->realPath(out, sizeof out, (base + "/a/link").c_str(), nullptr, true), 0);
  // fs::canonical resolves any links in the jail's base, as realPath does.
  EXPECT_EQ(std::string(out), fs::canonical(jail.base()).string() + "/a/b/f");
  // Without a root there is nothing above "/" to go back to.
  EXPECT_EQ(sfs->realPath(out, sizeof out, "/..", nullptr, true), -1);
  EXPECT_EQ(sfs->getLastError(), ENOENT);
  struct stat64 st;
  ASSERT_EQ(sfs->stat((base + "/a/link").c_str(), &st, true), 0);
  EXPECT_EQ(st.st_size, 4);
  ASSERT_EQ(sfs->removePath((base + "/a").c_str(), true), 0);
  EXPECT_FALSE(fs::exists(jail.base() / "a"));
  Sfs::dispose(sfs);
}

TEST(SharedStoreTest, OpenFilesKeepTheirStore) {
  Sfs* sfs = getNativeFileSystem();
  SfsFile* file = nullptr;
  ASSERT_EQ(sfs->open("/etc/passwd", &file, O_RDONLY, 0, true), 0);
  Sfs::dispose(sfs);  // the file still records its errors there
  EXPECT_EQ(file->seek(-5), -1);
  EXPECT_EQ(sfs->getLastError(), EINVAL);
  Sfs::dispose(file);
}

// The OS layer's root, set with s_set_chroot_path, applies to the shared store. A store with its
// own root uses only that root.
TEST(OsRootTest, TheOsLayersRootAndTheStoresDoNotStack) {
  Jail osRoot, storeRoot;
  Jail::write(osRoot.root() / "f", "os");
  Jail::write(storeRoot.root() / "f", "store");
  ASSERT_EQ(s_set_chroot_path(osRoot.root().c_str()), 0);
  // The guard clears the OS root on every exit from the test, including a failed ASSERT.
  struct ClearPrefix {
    ~ClearPrefix() { s_set_chroot_path(nullptr); }
  } clearPrefix;
  struct stat64 st;
  // The shared store has no root of its own: the OS layer's applies, once.
  Sfs* shared = getNativeFileSystem();
  SfsFile* file = nullptr;
  EXPECT_EQ(shared->open("/f", &file, O_RDONLY, 0, true), 0);
  char buf[8] = {};
  ASSERT_NE(file, nullptr);
  // Up to 7 bytes may be read, but the file holds only the 2 bytes "os".
  EXPECT_EQ(file->read(buf, sizeof buf - 1), 2);
  EXPECT_STREQ(buf, "os");
  Sfs::dispose(file);
  const std::string host = (storeRoot.root() / "f").string();
  // The OS root is put in front of the host path, and nothing exists there.
  EXPECT_EQ(shared->stat(host.c_str(), &st, true), -1);  // under the OS root, not the host's
  EXPECT_EQ(shared->stat(host.c_str(), &st, false), 0);  // as given
  Sfs::dispose(shared);
  // A store with its own root uses it alone.
  SfsHandle own(UnixSfs::create(storeRoot.root().c_str()));
  ASSERT_EQ(own->open("/f", &file, O_RDONLY, 0, true), 0);
  memset(buf, 0, sizeof buf);
  // The 5 bytes come from the store's own root, not from the OS root set earlier.
  EXPECT_EQ(file->read(buf, sizeof buf - 1), 5);
  EXPECT_STREQ(buf, "store");
  Sfs::dispose(file);
}

// Script lookups go through the shared store, so the OS root confines them, and the link out of
// scripts resolves to nothing.
TEST(ScriptSourceTest, ScriptsAreReadThroughTheSharedStore) {
  Jail jail;
  jail.plantCanary();
  fs::create_directories(jail.root() / "scripts");
  Jail::write(jail.root() / "scripts" / "a.js", "1;");
  Jail::write(jail.root() / "scripts" / "b.js", "2;");
  fs::create_symlink(jail.canary(), jail.root() / "scripts" / "out");
  // The OS layer's root is the shared store's: the scripts are read inside
  // it, and a link out of it leads nowhere.
  ASSERT_EQ(s_set_chroot_path(jail.root().c_str()), 0);
  setScriptFileSource(&sfsScriptFileSource());
  // On scope exit the script source is cleared first, then the OS root.
  struct Restore {
    ~Restore() {
      setScriptFileSource(nullptr);
      s_set_chroot_path(nullptr);
    }
  } restore;

  ScriptPathKind kind;
  ScriptFileId id{};
  ASSERT_EQ(examineScriptPath("/scripts", &kind, &id), 0);
  EXPECT_EQ(kind, ScriptPathKind::kDirectory);
  std::vector<std::string> names;
  ASSERT_EQ(listScriptDirectory("/scripts", &names), 0);
  // "." and ".." are left out of the listing. The link out is still listed by name even though it
  // leads nowhere.
  EXPECT_EQ(names, (std::vector<std::string>{"a.js", "b.js", "out"}));
  std::string text;
  ASSERT_EQ(readScriptFile("/scripts/a.js", &text), 0);
  EXPECT_EQ(text, "1;");
  // These calls return ENOENT itself rather than -1.
  EXPECT_EQ(examineScriptPath("/scripts/out/secret", &kind, &id), ENOENT);
  EXPECT_EQ(readScriptFile("/scripts/out/secret", &text), ENOENT);
  EXPECT_EQ(readScriptFile("/missing.js", &text), ENOENT);
}

// MemoryFile appends every write to its text. It cannot be read and has no descriptor, seek
// returns 0, and take hands the text over and leaves it empty.
TEST(MemoryFileTest, CollectsWrites) {
  MemoryFile file;
  EXPECT_EQ(file.write("ab", 2), 2);
  EXPECT_EQ(file.write("cd", 2), 2);
  EXPECT_EQ(file.text(), "abcd");
  char buf[4];
  EXPECT_EQ(file.read(buf, sizeof buf), -1);
  EXPECT_EQ(file.getFd(), -1);  // not standard input
  EXPECT_EQ(file.seek(10), 0);
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(file.take(), "abcd");
  EXPECT_EQ(file.text(), "");
}

}  // namespace
}  // namespace tessary
