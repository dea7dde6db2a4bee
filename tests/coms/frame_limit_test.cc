/*
 * Checks that maxFrameLengthFromProperties follows the max_message_size key of a properties file,
 * which is rewritten and reloaded once per case. Missing, zero or non-numeric values give the
 * message default, very large values are cut down to kMaxFrameLength, and small positive values
 * such as 1 are used as written.
 */
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "coms/frame_reader.h"
#include "core/properties.h"
#include "mesg/message_base.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

TEST(FrameLimitTest, PropertiesFileSetsTheFrameLimit) {
  // The process id in the name keeps concurrent test processes from sharing one file.
  fs::path file = fs::temp_directory_path() / ("tes-coms-props-" + std::to_string(getpid()));
  // Reset before and after, so that no other test sees this file's settings.
  resetTessaryPropertiesForTest();
  constexpr uint32_t kDefault = MessageBase::kDefaultMaxMessageSize;
  EXPECT_EQ(kDefault, maxFrameLengthFromProperties());  // no file loaded
  s_setTessaryPropertiesPath(file.c_str());

  struct Case {
    const char* text;
    uint32_t expected;
  };
  const Case cases[] = {
      {"max_message_size: 65536\n", 65536},
      {"other: 1\n", kDefault},
      {"max_message_size: 0\n", kDefault},
      {"max_message_size: 2000000000\n", kMaxFrameLength},  // above what a frame may carry
      {"max_message_size: 1342177279\n", kMaxFrameLength},
      {"max_message_size: 1\n", 1},
      {"max_message_size: many\n", kDefault},
  };
  time_t sec = 1000;
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.text;
    // Distinct time stamps make every write a change the reload notices.
    timespec times[2] = {{sec, 0}, {sec, 0}};
    ++sec;
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // Forces a reload from the path set above; it has to succeed in every case, including those
    // whose value is ignored.
    ASSERT_TRUE(s_testTessaryProperties(false, nullptr)) << c.text;
    EXPECT_EQ(c.expected, maxFrameLengthFromProperties()) << c.text;
  }
  resetTessaryPropertiesForTest();
  fs::remove(file);
}

}  // namespace
}  // namespace tessary
