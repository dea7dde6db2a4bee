/*
 * Tests a Logger that stamps each entry with the time from a LogClock and writes it to a named
 * file, to a dated file in a directory, or to standard output, optionally also copying it to a
 * separate descriptor. Every fixture builds the Logger over a FakeClock, whose fixed time makes
 * the expected text exact, and over a descriptor opened on a scratch file that capturedStdout
 * reads back. The tests cover entry layout, hourly and daily file names, when the stream is held
 * or closed, the umask, length limits, whole entries under threads and forked processes, entry
 * ids, and the thresholds of the process-wide log().
 */
#include "core/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "support/scratch_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// now() returns the public field, so a test moves time by assigning its parts between entries. The
// file names and stamps show the year, month, day, hour, minute, second and millisecond.
class FakeClock : public LogClock {
 public:
  LogTime now() override { return time; }
  LogTime time{2026, 12, 13, 10, 59, 7, 42};
};

// The format attribute makes the compiler check entry's arguments against fmt. Counting logger as
// 1, fmt is parameter 4 and the variadic arguments start at 5.
void entry(Logger& logger, long long id, int err, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void entry(Logger& logger, long long id, int err, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  logger.write(id, err, fmt, args);
  va_end(args);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

class LoggerTest : public testing::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    stdoutPath = dir / "stdout.txt";
    // Entries from the Logger and from any earlier write both land at the end of the file, which
    // capturedStdout then reads whole.
    stdoutFd = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(stdoutFd, 0);
    // The Logger gets the clock by pointer. clock is declared before logger, and logger is reset
    // in TearDown, so the clock always outlives it.
    logger = std::make_unique<Logger>(&clock, stdoutFd);
  }
  void TearDown() override {
    // The Logger is destroyed before the descriptor is closed, so it never writes to a closed or
    // reused descriptor.
    logger.reset();
    close(stdoutFd);
  }
  std::string capturedStdout() { return readFile(stdoutPath); }

  FakeClock clock;
  fs::path stdoutPath;
  int stdoutFd = -1;
  std::unique_ptr<Logger> logger;
};

TEST_F(LoggerTest, EntryFormat) {
  fs::path file = dir / "a.log";
  ASSERT_EQ(logger->setFile(file.c_str()), 0);
  entry(*logger, 0, 0, "plain %d", 1);
  entry(*logger, 0x00000c8000000001LL, 0, "with id");
  entry(*logger, 0, ENOENT, "failed");
  entry(*logger, 0, 0, "ends in newline\n");
  // An id prints as 16 hex digits followed by ": ". A nonzero err adds a second line holding "
  // 2 " and the strerror text. A message that already ends in a newline still gets one more, which
  // leaves an empty line.
  std::string expected = std::string("10:59:07.042: plain 1\n") +
                         "10:59:07.042: 00000c8000000001: with id\n" +
                         "10:59:07.042: failed\n" + "    2 " + strerror(ENOENT) + "\n" +
                         "10:59:07.042: ends in newline\n\n";
  EXPECT_EQ(readFile(file), expected);
}

TEST_F(LoggerTest, WithoutTargetEntriesVanish) {
  entry(*logger, 0, 0, "nowhere");
  EXPECT_FALSE(logger->holdsStream());
  EXPECT_EQ(capturedStdout(), "");
  // The only entry the directory may hold is the captured stdout file, so the entry created no log
  // file.
  EXPECT_TRUE(fs::is_empty(dir / ".") || fs::directory_iterator(dir)->path() == stdoutPath);
}

TEST_F(LoggerTest, StdoutCopyGetsEveryEntryWithOrWithoutAFile) {
  logger->copyToStdout();
  entry(*logger, 0, 0, "first");
  fs::path file = dir / "b.log";
  logger->setFile(file.c_str());
  entry(*logger, 0, 0, "second");
  EXPECT_EQ(capturedStdout(), "10:59:07.042: first\n10:59:07.042: second\n");
  EXPECT_EQ(readFile(file), "10:59:07.042: second\n");
}

// setFile(nullptr) makes standard output the stream itself, so the copy is not written twice.
// Switching to a file and then back with setDir(nullptr) must leave the descriptor open, which
// F_GETFD checks.
TEST_F(LoggerTest, NullFileSendsEntriesToStdoutAndNeverClosesIt) {
  logger->copyToStdout();  // the stream itself is stdout: no second copy
  logger->setFile(nullptr);
  entry(*logger, 0, 0, "to stdout");
  fs::path file = dir / "c.log";
  logger->setFile(file.c_str());
  entry(*logger, 0, 0, "to file");
  logger->setDir(nullptr);
  entry(*logger, 0, 0, "again stdout");
  EXPECT_NE(fcntl(stdoutFd, F_GETFD), -1) << "standard output was closed";
  EXPECT_EQ(capturedStdout(),
            "10:59:07.042: to stdout\n10:59:07.042: to file\n10:59:07.042: again stdout\n");
}

TEST_F(LoggerTest, HourlyLogsSplitAtTheHour) {
  logger->setDir(dir.c_str());
  logger->setName("svc");
  logger->setHourly(true);
  entry(*logger, 0, 0, "before");
  clock.time.hour = 11;
  clock.time.minute = 0;
  entry(*logger, 0, 0, "after");
  // Hourly names take the form name_YYYYMMDD_HH.log, so 10:59 and 11:00 land in two files.
  EXPECT_EQ(readFile(dir / "svc_20261213_10.log"), "10:59:07.042: before\n");
  EXPECT_EQ(readFile(dir / "svc_20261213_11.log"), "11:00:07.042: after\n");
}

TEST_F(LoggerTest, DailyLogsKeepTheDayAcrossHoursAndSplitAtMidnight) {
  logger->setDir(dir.c_str());
  entry(*logger, 0, 0, "ten");
  clock.time.hour = 11;
  entry(*logger, 0, 0, "eleven");
  clock.time.day = 14;
  clock.time.hour = 0;
  entry(*logger, 0, 0, "midnight");
  // Without setName or setHourly, a file is named tessary_YYYYMMDD.log. Hour 11 stays in the day's
  // file, and day 14 opens a new one.
  EXPECT_EQ(readFile(dir / "tessary_20261213.log"), "10:59:07.042: ten\n11:59:07.042: eleven\n");
  EXPECT_EQ(readFile(dir / "tessary_20261214.log"), "00:59:07.042: midnight\n");
}

TEST_F(LoggerTest, StreamIsClosedWhenTheLogFallsIdle) {
  logger->setFile((dir / "d.log").c_str());
  entry(*logger, 0, 0, "one");
  // The stream is expected to be closed again right after a single entry.
  EXPECT_FALSE(logger->holdsStream());
}

TEST_F(LoggerTest, LeavesTheUmaskAloneAndHonoursIt) {
  mode_t old = umask(027);
  logger->setFile((dir / "e.log").c_str());
  entry(*logger, 0, 0, "x");
  mode_t now = umask(old);
  // umask returns the mask it replaces. Getting 027 back shows the Logger left the mask unchanged,
  // and the file's mode is 0666 with 027 cleared, which is 0640.
  EXPECT_EQ(now, 027u);
  struct stat st;
  ASSERT_EQ(stat((dir / "e.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A path of 80 characters and a name of 132 are refused with ENAMETOOLONG. A directory and a name
// that are each accepted can still add up to a file name that is too long; the entry then opens no
// file, but the stdout copy still receives it.
TEST_F(LoggerTest, OverlongSettingsAreRefusedAndOverlongNamesOpenNothing) {
  std::string longPath(80, 'p');
  EXPECT_EQ(logger->setFile(longPath.c_str()), ENAMETOOLONG);
  EXPECT_EQ(logger->setDir(longPath.c_str()), ENAMETOOLONG);
  EXPECT_EQ(logger->setName(std::string(132, 'n').c_str()), ENAMETOOLONG);
  // Accepted pieces whose composition is too long for a file name.
  logger->setDir(dir.c_str());
  ASSERT_EQ(logger->setName(std::string(131 - dir.string().size(), 'n').c_str()), 0);
  logger->copyToStdout();
  entry(*logger, 0, 0, "still copied");
  EXPECT_EQ(capturedStdout(), "10:59:07.042: still copied\n");
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);  // only the captured stdout
}

TEST_F(LoggerTest, LongMessagesAreCutToTheBuffer) {
  logger->setFile((dir / "f.log").c_str());
  std::string huge(20000, 'x');
  entry(*logger, 0, 0, "%s", huge.c_str());
  std::string text = readFile(dir / "f.log");
  // The message is cut to 16382 characters, so the file holds the 14-character time prefix, those
  // 16382 characters and one newline.
  EXPECT_EQ(text.size(), strlen("10:59:07.042: ") + 16382 + 1);
}

TEST_F(LoggerTest, ConcurrentWritersNeverInterleave) {
  fs::path file = dir / "g.log";
  logger->setFile(file.c_str());
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) entry(*logger, 0, 0, "writer %d entry %d %s", t, i, "payload");
    });
  for (auto& w : writers) w.join();
  auto all = lines(readFile(file));
  // 4 threads × 500 entries gives 2000 lines. Every one must match the full shape, which shows no
  // entry was split by another.
  ASSERT_EQ(all.size(), 2000u);
  std::regex shape(R"(10:59:07\.042: writer [0-3] entry \d+ payload)");
  for (const auto& line : all) ASSERT_TRUE(std::regex_match(line, shape)) << line;
}

TEST_F(LoggerTest, ProcessesSharingAFileNeverSplitEntries) {
  fs::path file = dir / "h.log";
  logger->setFile(file.c_str());
  std::string body(3000, 'b');
  // The fork happens after setFile, so parent and child write 300 entries each, of over 3000
  // bytes, to the same file. The child leaves with _exit so that it skips gtest's teardown and
  // exit handlers.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  for (int i = 0; i < 300; ++i) entry(*logger, 0, 0, "%s %s", child == 0 ? "child" : "parent", body.c_str());
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  auto all = lines(readFile(file));
  ASSERT_EQ(all.size(), 600u);
  for (const auto& line : all)
    ASSERT_TRUE(line == "10:59:07.042: child " + body || line == "10:59:07.042: parent " + body);
}

TEST_F(LoggerTest, IdsCarryTheProcessIdAndCount) {
  // nextId is expected to put the process id shifted left by 37 in the high bits and a counter,
  // starting at 1, in the low bits.
  unsigned long long pidPart = (static_cast<unsigned long long>(getpid()) << 5) << 32;
  EXPECT_EQ(static_cast<unsigned long long>(logger->nextId()), pidPart | 1);
  EXPECT_EQ(static_cast<unsigned long long>(logger->nextId()), pidPart | 2);
}

TEST(ProcessLogTest, ThresholdsFilterEntries) {
  testing::ScratchDir dir("tessary-plog");
  fs::path file = dir / "p.log";
  // The process-wide log goes to a file in the scratch directory. The threshold is saved
  // beforehand, and both the threshold and the target are restored afterward, so later tests start
  // from the defaults.
  ASSERT_EQ(setLog(file.c_str()), 0);
  int saved = _debug_coms;
  _debug_coms = kWarning;
  log(_debug_coms, kInfo, 0, 0, "hidden %d", 1);
  log(_debug_coms, kWarning, 0, 0, "shown %d", 2);
  log(kDebug, 0, 0LL, "below the level threshold");
  // Of the four calls, only the kWarning entry and the level-0 entry reach the file: the kInfo
  // entry falls below _debug_coms, and the kDebug entry is dropped as well.
  log(0, "always");
  _debug_coms = saved;
  setLog(nullptr);
  auto all = lines(readFile(file));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(all[0].find("shown 2"), std::string::npos);
  EXPECT_NE(all[1].find("always"), std::string::npos);
}

}  // namespace
}  // namespace tessary
