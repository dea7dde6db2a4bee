// Runs the library's credential look-ups against account, group and password
// files of the test's own: the real helper under the NSS and PAM wrappers,
// whose variables reach the helper through its environment allow-list.
#ifndef TESSARY_TESTS_SECURITY_CREDS_FIXTURE_H_
#define TESSARY_TESTS_SECURITY_CREDS_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/properties.h"
#include "security/creds.h"
#include "security/creds_testing.h"
#include "support/scratch_dir.h"

namespace tessary::testing {

// The cache's clock, moved by tests.
inline std::atomic<int64_t> g_credsNow{1000};
inline int64_t credsTestClock() { return g_credsNow.load(); }

class CredsTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(_dir.path().empty());
    g_credsNow = 1000;
    creds_testing::setClock(&credsTestClock);
    creds_testing::setTimings({});
    resetTessaryPropertiesForTest();
    _savedLevel = _debug_creds;
    flushCredsCache();
  }
  void TearDown() override {
    credCleanup();
    creds_testing::setClock(nullptr);
    creds_testing::setExtraEnvironment({});
    creds_testing::setEffectiveUid(-1);
    creds_testing::setTimings({});
    s_setCredCommandPath(nullptr);
    resetTessaryPropertiesForTest();
    _debug_creds = _savedLevel;
    setLogDir(nullptr);
    // Every helper was reaped by the look-up that ran it.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a helper was left unreaped";
  }

  // Loads a properties file with `text`.
  void useProperties(const std::string& text) {
    resetTessaryPropertiesForTest();
    std::filesystem::path p = _dir.write("tessary.properties", text);
    s_setTessaryPropertiesPath(p.c_str());
    ASSERT_TRUE(s_testTessaryProperties(false, nullptr));
  }

  // Every file of the log directory, concatenated.
  std::string logText() const {
    std::string all;
    for (auto& f : std::filesystem::directory_iterator(_logDir)) all += ScratchDir::read(f.path());
    return all;
  }
  void logToScratch() {
    std::filesystem::create_directories(_logDir);
    ASSERT_EQ(setLogDir(_logDir.c_str()), 0);
  }

  ScratchDir _dir{"creds"};
  std::filesystem::path _logDir = _dir / "log";
  int _savedLevel = kInfo;
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SECURITY_CREDS_FIXTURE_H_
