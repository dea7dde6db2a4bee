/*
 * Checks that the properties file sets the largest message size a message may have. The test
 * points the properties machinery at a per-process temporary file and registers
 * applyMessageSettings as an applier. Each case rewrites the file, forces a reload and reads
 * MessageBase::maxMessageSize(). A missing, zero, non-numeric or out-of-range value gives the
 * default. Both settings are process-wide, so they are reset at the end.
 */
#include "mesg/message_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/properties.h"
#include "mesg/message_base.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

TEST(MessageSettingsTest, PropertiesFileSetsTheLargestMessage) {
  fs::path file = fs::temp_directory_path() / ("tes-mesg-props-" + std::to_string(getpid()));
  resetTessaryPropertiesForTest();
  s_setTessaryPropertiesPath(file.c_str());
  s_addPropertiesApplier(&applyMessageSettings);

  struct Case {
    const char* text;
    uint32_t expected;
  };
  const uint32_t kDefault = MessageBase::kDefaultMaxMessageSize;
  const Case cases[] = {
      {"max_message_size: 65536\n", 65536},
      {"other: 1\n", kDefault},  // a removed key puts the default back
      {"max_message_size: 1000\n", 1000},
      {"max_message_size: 0\n", kDefault},
      {"max_message_size: 1000\n", 1000},
      {"max_message_size: many\n", kDefault},
      {"max_message_size: 99999999999\n", kDefault},  // beyond int: not a number
  };
  time_t sec = 1000;
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.text;
    // Each version gets a fixed modification time one second after the last, so versions written
    // within the same second still differ in time.
    timespec times[2] = {{sec, 0}, {sec, 0}};
    ++sec;
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    ASSERT_TRUE(s_testTessaryProperties(false, nullptr)) << c.text;
    EXPECT_EQ(MessageBase::maxMessageSize(), c.expected) << c.text;
  }
  resetTessaryPropertiesForTest();
  MessageBase::setMaxMessageSize(kDefault);
  fs::remove(file);
}

}  // namespace
}  // namespace tessary
