// The library's side of the helper exchange, against a fake helper that
// hangs, exits early or sends crafted answers.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "security/creds_fixture.h"

namespace tessary::testing {
namespace {

class FakeHelperTest : public CredsTestBase {
 protected:
  void SetUp() override {
    CredsTestBase::SetUp();
    ASSERT_EQ(s_setCredCommandPath(TESSARY_FAKE_CREDHELPER), 0);
  }
  // The fake helper's behaviour is chosen through FAKE_* variables, passed by way of the extra
  // environment.
  void mode(const std::string& m, int sleepMs = 0) {
    creds_testing::setExtraEnvironment({"FAKE_MODE=" + m, "FAKE_DIR=" + _dir.path().string(),
                                        "FAKE_SLEEP_MS=" + std::to_string(sleepMs)});
  }
  // Counts the lines of the "runs" file in the scratch directory; these tests read each line as
  // one run of the helper.
  int runs() const {
    std::ifstream in(_dir / "runs");
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  // A look-up counts as found only when it returns 0 and sets `out` to the caller's record.
  static bool lookUp(const char* name) {
    struct passwd pw, *out;
    char buf[1024];
    return s_getpwnam_r(name, &pw, buf, sizeof buf, &out) == 0 && out == &pw;
  }
};

TEST_F(FakeHelperTest, ConcurrentLookupsOfOneKeyRunTheHelperOnce) {
  // The 300 ms delay keeps the first look-up holding the key's lock while the second arrives. The
  // second then takes the cached answer, giving one run and one cache hit.
  mode("user", 300);
  bool a = false, b = false;
  std::thread t1([&] { a = lookUp("alice"); });
  std::thread t2([&] { b = lookUp("alice"); });
  t1.join();
  t2.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(creds_testing::counters().cacheHits, 1);
}

TEST_F(FakeHelperTest, AnswersAreUsedFor300SecondsByTheCacheClock) {
  mode("user");
  ASSERT_TRUE(lookUp("alice"));
  // At exactly 300 seconds the answer is still used; one second later the helper runs again.
  g_credsNow += 300;
  ASSERT_TRUE(lookUp("alice"));
  EXPECT_EQ(runs(), 1);
  g_credsNow += 1;
  ASSERT_TRUE(lookUp("alice"));
  EXPECT_EQ(runs(), 2);
  // timeoutCredsCache forces a fresh run. entriesInUse of zero shows that every look-up released
  // its entry.
  timeoutCredsCache();
  ASSERT_TRUE(lookUp("alice"));
  EXPECT_EQ(runs(), 3);
  EXPECT_EQ(creds_testing::entriesInUse(), 0);
}

// An answer that is missing, malformed or followed by a failure status is no
// answer: the look-up fails after three runs and nothing is cached.
TEST_F(FakeHelperTest, HelpersThatGiveNoUsableAnswerAreTriedThreeTimes) {
  for (const char* m : {"exit", "negative", "groups", "status3"}) {
    SCOPED_TRACE(m);
    // The runs file and the cache are cleared for each mode, so each count starts from zero.
    std::filesystem::remove(_dir / "runs");
    flushCredsCache();
    mode(m);
    EXPECT_FALSE(lookUp("alice"));
    EXPECT_EQ(runs(), 3);
    EXPECT_EQ(creds_testing::cacheSize(), 0u);
  }
}

TEST_F(FakeHelperTest, WatchdogKillsAHungHelper) {
  logToScratch();
  _debug_creds = kTrace;
  // The reply deadline is set far away, so only the watchdog can end each of the three hung runs.
  // Trace level makes it log the kill.
  creds_testing::setTimings({.watchdogPeriodMs = 50, .hungAfterMs = 200, .replyDeadlineMs = 120000});
  mode("hang");
  EXPECT_FALSE(lookUp("alice"));
  EXPECT_EQ(runs(), 3);
  EXPECT_NE(logText().find("credSafetyTimer will kill sub-process"), std::string::npos);
}

// More look-ups than lock slots, one of them hung: the ones without a slot
// are not blocked, and the hung one ends at its own deadline.
TEST_F(FakeHelperTest, MoreLookupsThanSlotsWithOneHungHelper) {
  // The watchdog is set to 600 s, so the hung look-up can end only at its 1-second reply deadline.
  creds_testing::setTimings({.watchdogPeriodMs = 600000, .hungAfterMs = 600000, .replyDeadlineMs = 1000});
  mode("user", 200);
  // Five more look-ups than slots: the extra ones run without a slot, and each still finds its
  // user.
  constexpr int kThreads = CredLockTable::kSlots + 5;
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  bool hungFound = true;
  threads.emplace_back([&] { hungFound = lookUp("hang"); });
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      std::string name = "user" + std::to_string(i);
      if (lookUp(name.c_str())) ++found;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(found.load(), kThreads);
  EXPECT_FALSE(hungFound);
}

TEST_F(FakeHelperTest, HelperInheritsOnlyStandardDescriptorsAndTheAllowedEnvironment) {
  // The parent leaks a descriptor, sets two variables, blocks SIGUSR1 and ignores SIGUSR2. The
  // helper must see none of these.
  int leaked = open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(leaked, 3);
  setenv("LD_LIBRARY_PATH", "/nowhere", 1);
  setenv("NSS_WRAPPER_PASSWD", "/nowhere", 1);
  sigset_t usr1, old;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &old);
  struct sigaction ignore{}, oldAction{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ignore, &oldAction);

  mode("inspect");
  bool ok = lookUp("alice");

  // State is restored before any assertion, so a failure leaves the test process as it was.
  sigaction(SIGUSR2, &oldAction, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  unsetenv("LD_LIBRARY_PATH");
  unsetenv("NSS_WRAPPER_PASSWD");
  close(leaked);
  ASSERT_TRUE(ok);

  std::string seen = ScratchDir::read(_dir / "inspect");
  // Only descriptors 0 to 2 and the allowed variables must appear, and the blocked mask must be
  // empty. The parent's NSS_WRAPPER_PASSWD is not among them.
  std::string expected = "fd 0\nfd 1\nfd 2\nenv PATH=/usr/sbin:/usr/bin:/sbin:/bin\nenv LANG=C\n"
                         "env FAKE_MODE=inspect\nenv FAKE_DIR=" + _dir.path().string() +
                         "\nenv FAKE_SLEEP_MS=0\nSigBlk:\t0000000000000000\n";
  ASSERT_EQ(seen.substr(0, expected.size()), expected);
  // No standard signal stays ignored (the C library keeps its own
  // real-time signals, 32 and up, to itself).
  std::string ignored = seen.substr(seen.find("SigIgn:") + 7);
  // Bits 0 to 30 of the mask stand for signals 1 to 31; none of them may be ignored.
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & 0x7fffffffull, 0u);
}

// The settings reach the helper as its arguments; the trace goes to the log
// directory.
TEST_F(FakeHelperTest, SettingsBecomeTheHelpersArguments) {
  logToScratch();
  // At INFO level only the base arguments appear. TRACE adds -debug_creds and -trace_dir with the
  // log directory, the workaround setting adds -nss_workaround, and the buffer size is passed
  // after -bufsize.
  struct Case {
    std::string properties;
    std::string args;
  } cases[] = {
      {"log_creds: INFO\n", "arg tessary\narg -bufsize\narg 0\narg -testcred\n"},
      {"log_creds: TRACE\ncreds_buffer_size: 64\nlibnss-sss_creds_workaround: yes\n",
       "arg tessary\narg -nss_workaround\narg -debug_creds\narg -trace_dir\narg " +
           _logDir.string() + "\narg -bufsize\narg 64\narg -testcred\n"},
  };
  mode("inspect");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    // Without the flush, a cached answer would skip the helper and leave the previous inspect
    // output in place.
    flushCredsCache();
    useProperties(c.properties);
    ASSERT_TRUE(lookUp("alice"));
    std::string seen = ScratchDir::read(_dir / "inspect");
    EXPECT_EQ(seen.substr(seen.find("arg ")), c.args);
  }
}

TEST_F(FakeHelperTest, TheHelperPathMustBeAbsoluteAndAMissingHelperFails) {
  // A relative path is refused with -1.
  EXPECT_EQ(s_setCredCommandPath("tessary-credhelper"), -1);
  // An absolute path is accepted even when no file is there; the look-up is what then fails.
  ASSERT_EQ(s_setCredCommandPath((_dir / "no-such-helper").c_str()), 0);
  EXPECT_FALSE(lookUp("alice"));
  std::string def = creds_testing::defaultCommandPath();
  ASSERT_FALSE(def.empty());
  EXPECT_EQ(def.front(), '/');
  EXPECT_TRUE(def.ends_with("/tessary-credhelper"));
}

}  // namespace
}  // namespace tessary::testing
