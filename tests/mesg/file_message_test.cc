// FileMessage over real files and over files that fail.
#include "mesg/file_message.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/error_codes.h"
#include "core/posix_file_io.h"
#include "support/scratch_dir.h"

namespace tessary {
namespace {

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + 5) & 0xFF);
  return s;
}

class FileMessageTest : public testing::ScratchDirTest {
 protected:
  std::filesystem::path file() const { return dir / "items"; }

  // Writes the items every test reads back: one past a read buffer's size.
  void writeItems() {
    PosixFileIo out(::open(file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_GE(out.fd(), 0);
    FileMessage m(&out, MessageBase::kModeWrite);
    m.writeInt32(42);
    m.writeString("first");
    m.writeBytes(100000, pattern(100000).data());
    m.writeInt64(-5);
    ASSERT_EQ(m.getError(), 0);
  }

  PosixFileIo openForReading() const {
    return PosixFileIo(::open(file().c_str(), O_RDONLY | O_CLOEXEC));
  }
};

TEST_F(FileMessageTest, ItemsRoundTripThroughAFile) {
  writeItems();
  PosixFileIo in = openForReading();
  FileMessage m(&in, MessageBase::kModeRead);
  int i = 0;
  char* s = nullptr;
  unsigned len = 0;
  char* data = nullptr;
  long long l = 0;
  ASSERT_EQ(m.readInt32(i), 0);
  EXPECT_EQ(i, 42);
  ASSERT_EQ(m.readString(s), 0);
  EXPECT_STREQ(s, "first");
  MessageBase::freeString(s);
  ASSERT_EQ(m.readBytes(len, data), 0);
  EXPECT_EQ(std::string(data, len), pattern(100000));
  MessageBase::freeBytes(data);
  ASSERT_EQ(m.readInt64(l), 0);
  EXPECT_EQ(l, -5);
  // The end of the file is the end of the items, not an error.
  EXPECT_FALSE(m.hasNext());
  EXPECT_EQ(m.getError(), 0);
}

// Cuts the file inside the large item or inside the last one: the items
// before the cut read, the cut one fails.
TEST_F(FileMessageTest, ATruncatedFileFailsTheCutItem) {
  struct Case {
    const char* name;
    off_t keep;          // bytes kept; negative: counted from the end
    bool largeItemWhole;
  };
  const Case cases[] = {
      {"inside the large item", 5000, false},
      {"inside the last item", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeItems();
    off_t size = static_cast<off_t>(std::filesystem::file_size(file()));
    ASSERT_EQ(::truncate(file().c_str(), c.keep >= 0 ? c.keep : size + c.keep), 0);
    PosixFileIo in = openForReading();
    FileMessage m(&in, MessageBase::kModeRead);
    int i = 0;
    char* s = nullptr;
    unsigned len = 0;
    char* data = nullptr;
    long long l = 0;
    ASSERT_EQ(m.readInt32(i), 0);
    ASSERT_EQ(m.readString(s), 0);
    MessageBase::freeString(s);
    int bytesRead = m.readBytes(len, data);
    if (c.largeItemWhole) {
      ASSERT_EQ(bytesRead, 0);
      MessageBase::freeBytes(data);
      EXPECT_EQ(m.readInt64(l), -1);
    } else {
      EXPECT_EQ(bytesRead, -1);
    }
    EXPECT_NE(m.getError(), 0);
  }
}

// A file that takes only part of what it is given, or nothing.
class FailingFile : public SfsFileIo {
 public:
  explicit FailingFile(int result) : _result(result) {}
  int read(char*, int) override { return -1; }
  int write(const char*, int size) override {
    ++calls;
    return _result < 0 ? _result : std::min(size - 1, _result);
  }
  int calls = 0;

 private:
  int _result;
};

TEST(FileMessageFailureTest, AFailedOrShortWriteStopsTheMessage) {
  struct Case {
    const char* name;
    int result;
  };
  for (const Case& c : {Case{"failed", -1}, Case{"short", 1 << 20}, Case{"nothing", 0}}) {
    SCOPED_TRACE(c.name);
    FailingFile out(c.result);
    FileMessage m(&out, MessageBase::kModeWrite);
    m.writeString("some text");
    EXPECT_EQ(m.getError(), kComsNotConnected);
    // Nothing may follow a gap in the file.
    m.writeInt32(1);
    EXPECT_EQ(out.calls, 1);
  }
}

TEST(FileMessageFailureTest, AFailedReadFailsTheItem) {
  FailingFile in(0);
  FileMessage m(&in, MessageBase::kModeRead);
  int i = 0;
  EXPECT_EQ(m.readInt32(i), -1);
  EXPECT_EQ(m.getError(), kComsNotConnected);
}

}  // namespace
}  // namespace tessary
