// System information: s_get_os_info, mounted file systems, chroot.conf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/os.h"
#include "support/scratch_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

class OsInfoTest : public testing::ScratchDirTest {
 protected:
  void write(const fs::path& p, const std::string& text) {
    // Parent directories are created first because chroot.conf lives under security/.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string distro(const std::string& redhat, const std::string& lsb) {
    char out[kOsDistroSize];
    // The buffer is prefilled with 'z', so any byte that readDistro fails to write or terminate
    // shows up in the result.
    memset(out, 'z', sizeof out);
    os_detail::readDistro(redhat.c_str(), lsb.c_str(), out, sizeof out);
    return out;
  }
};

// With neither file present, the result is empty. The lsb file yields its DISTRIB_DESCRIPTION
// value with any quotes removed. Once the redhat file exists, its first line wins, and a
// 100-character line comes back cut to 79 characters.
TEST_F(OsInfoTest, DistributionTextFromTheReleaseFiles) {
  std::string redhat = (dir / "redhat-release").string();
  std::string lsb = (dir / "lsb-release").string();
  EXPECT_EQ(distro(redhat, lsb), "");  // neither file
  write(lsb, "DISTRIB_ID=Ubuntu\nDISTRIB_DESCRIPTION=\"Ubuntu 22.04.3 LTS\"\nOTHER=1\n");
  EXPECT_EQ(distro(redhat, lsb), "Ubuntu 22.04.3 LTS");
  write(lsb, "DISTRIB_DESCRIPTION=Plain text\n");
  EXPECT_EQ(distro(redhat, lsb), "Plain text");
  write(redhat, "Red Hat Enterprise Linux release 8.9 (Ootpa)\nsecond line\n");
  EXPECT_EQ(distro(redhat, lsb), "Red Hat Enterprise Linux release 8.9 (Ootpa)");
  write(redhat, std::string(100, 'r') + "\n");
  EXPECT_EQ(distro(redhat, lsb), std::string(79, 'r'));
}

TEST_F(OsInfoTest, BootTimeFromProcStat) {
  std::string stat = (dir / "stat").string();
  write(stat, "cpu  1 2 3\nintr 5\nbtime 1700000123\nprocesses 9\n");
  // The result is the number after "btime". A missing file gives 0.
  EXPECT_EQ(os_detail::readBootTime(stat.c_str()), 1700000123);
  EXPECT_EQ(os_detail::readBootTime((dir / "none").c_str()), 0);
  EXPECT_GT(os_detail::readBootTime("/proc/stat"), 0);
}

TEST_F(OsInfoTest, OsInfoFillsEveryField) {
  char sysname[kOsInfoFieldSize], release[kOsInfoFieldSize], version[kOsInfoFieldSize],
      machine[kOsInfoFieldSize], distroText[kOsDistroSize], extra[8] = "x";
  long long memory = 0;
  int boot = 0;
  int cpus = 0;
  int rc =
      s_get_os_info(sysname, release, version, machine, distroText, &memory, &boot, extra, &cpus);
  EXPECT_STREQ(sysname, "Linux");
  EXPECT_GT(strlen(release), 0u);
  EXPECT_GT(strlen(machine), 0u);
  EXPECT_GT(memory, 0);
  EXPECT_GT(boot, 0);
  EXPECT_STREQ(extra, "");
  EXPECT_EQ(cpus, static_cast<int>(sysconf(_SC_NPROCESSORS_CONF)));
  // The return value equals the CPU count, and the extra field is cleared to an empty string.
  EXPECT_EQ(rc, cpus);
}

TEST_F(OsInfoTest, MountTableEntries) {
  std::string mtab = (dir / "mtab").string();
  std::string root = dir.string();
  // The first mount point is the scratch directory itself, so its size fields hold real values
  // that keep total ≥ free ≥ available.
  write(mtab, "/dev/sda1 " + root + " ext4 rw,relatime 0 0\nproc /proc proc rw 0 0\n");
  TesFsEntry* list = os_detail::readFsTable(mtab.c_str());
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->device, "/dev/sda1");
  EXPECT_STREQ(list->mountPoint, root.c_str());
  EXPECT_EQ(list->unused, nullptr);
  EXPECT_STREQ(list->type, "ext4");
  EXPECT_GT(list->totalKb, 0);
  EXPECT_GE(list->totalKb, list->freeKb);
  EXPECT_GE(list->freeKb, list->availKb);
  EXPECT_EQ(list->freeFiles, list->freeFiles2);
  ASSERT_NE(list->next, nullptr);
  EXPECT_STREQ(list->next->type, "proc");
  // Entries follow the order of the file, are linked through next and end in null. A missing table
  // gives a null list.
  EXPECT_EQ(list->next->next, nullptr);
  s_free_fsstat(list);
  EXPECT_EQ(os_detail::readFsTable((dir / "none").c_str()), nullptr);

  TesFsEntry* real = s_getfsstat();
  EXPECT_NE(real, nullptr);
  s_free_fsstat(real);
}

TEST_F(OsInfoTest, AcceptedFileSystemTypes) {
  EXPECT_TRUE(s_fsOk("ext4"));
  EXPECT_TRUE(s_fsOk("ext2"));
  EXPECT_TRUE(s_fsOk("hfsplus"));
  EXPECT_TRUE(s_fsOk("nfs"));
  // Matching is exact: "nfs" is accepted but "nfs4" is not. Empty and null names are rejected.
  EXPECT_FALSE(s_fsOk("nfs4"));
  EXPECT_FALSE(s_fsOk("xfs"));
  EXPECT_FALSE(s_fsOk("tmpfs"));
  EXPECT_FALSE(s_fsOk(""));
  EXPECT_FALSE(s_fsOk(nullptr));
}

TEST_F(OsInfoTest, ChrootConfiguration) {
  char buf[64];
  // The file is read from security/chroot.conf under the given root; with no file, every lookup
  // returns -1.
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "web"), -1);  // no file
  write(dir / "security" / "chroot.conf",
        "# comment: x\n"
        "/abs:/no\n"
        "\n"
        "   \n"
        "noColonHere\n"
        "  web: /srv/web\n"
        "mail:\t/srv/mail  \n"
        "web:/second\n"
        "empty:\n" +
            std::string(2000, 'x') +
            "\n"
            "long:" +
            std::string(100, 'v') +
            "\n"
            "last:/srv/last");
  // Leading spaces before the name and before the value are skipped, but trailing spaces are kept,
  // as "/srv/mail  " shows. The first "web" line wins over the later one. The 2000-character line
  // is skipped without disturbing the lines after it.
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "web"), 0);
  EXPECT_STREQ(buf, "/srv/web");
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "mail"), 0);
  EXPECT_STREQ(buf, "/srv/mail  ");
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "empty"), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "last"), 0);
  EXPECT_STREQ(buf, "/srv/last");
  // A value longer than the buffer is cut to size-1 characters: 8 leaves seven 'v's.
  EXPECT_EQ(s_getchroot(buf, 8, dir.c_str(), "long"), 0);
  EXPECT_STREQ(buf, "vvvvvvv");
  // "/abs", the comment line and the prefix "we" do not match "abs", "# comment" or "web", since a
  // name must equal the whole text before the colon.
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "abs"), -1);
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "# comment"), -1);
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "we"), -1);
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "nobody"), -1);
}

TEST_F(OsInfoTest, OverLongChrootLinesAreDroppedWhole) {
  char buf[64];
  // The tail of a long line must not be read as a line of its own.
  write(dir / "security" / "chroot.conf", std::string(1100, 'x') + "evil:/tail\n");
  // The 1100 'x's and "evil:/tail" share one line, so that line must be dropped whole and its end
  // never parsed as an entry.
  EXPECT_EQ(s_getchroot(buf, sizeof buf, dir.c_str(), "evil"), -1);
}

}  // namespace
}  // namespace tessary
