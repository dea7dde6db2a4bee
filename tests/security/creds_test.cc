// The account functions through the project's helper, on the test's own
// account, group and password files.
#include <arpa/inet.h>
#include <sys/stat.h>

#include <sstream>

#include "security/creds_fixture.h"

namespace tessary::testing {
namespace {

// The one password the passdb file gives alice, carol and root, and the one the two-prompt module
// expects; the last test searches the trace and the log for it.
constexpr const char* kSecret = "Corr3ct-Horse!Battery";

// SetUp writes fresh account, group, password and PAM service files into the fixture's scratch
// directory and points the helper's environment at them, so every lookup and login in these tests
// sees only these entries.
class CredsTest : public CredsTestBase {
 protected:
  void SetUp() override {
    CredsTestBase::SetUp();
    // Every call below goes through the test build of the helper; setup stops here if the library
    // refuses that path.
    ASSERT_EQ(s_setCredCommandPath(TESSARY_CREDHELPER), 0);
    std::ostringstream passwd, group, big;
    // Dave's primary group 1500 has no group line, bob is listed in 101 groups, and the user names
    // with a backquote and "localhost" feed the ACL-name and host tests.
    passwd << "root:x:0:0:root:/root:/bin/sh\n"
           << "alice:x:1001:1001:Alice:/home/alice:/bin/sh\n"
           << "carol:x:1002:1002:Carol:/home/carol:/bin/sh\n"
           << "dave:x:1003:1500:Dave:/home/dave:/bin/sh\n"   // primary group unknown
           << "bob:x:1004:1004:Bob:/home/bob:/bin/sh\n"      // in 101 groups
           << "bad`name:x:1005:1005::/home/x:/bin/sh\n"
           << "localhost:x:1006:1006::/home/l:/bin/sh\n";
    // The group "we,ird" (2002) contains a comma and holds alice, so name lookups for it answer
    // the number instead; admins (2001) has no members.
    group << "root:x:0:\nalice:x:1001:\ncarol:x:1002:\nbob:x:1004:\n"
          << "ops:x:2000:alice,dave\nadmins:x:2001:\nwe,ird:x:2002:alice\n";
    // Groups g0 to g100 take gids 3000 to 3100 and each lists bob, one more than the 100 that
    // s_getgroups keeps.
    for (int i = 0; i < 101; ++i) group << "g" << i << ":x:" << 3000 + i << ":bob\n";
    // One line with 5000 members, far longer than the 256-byte buffers the big-group test passes.
    group << "big:x:5000:";
    for (int i = 0; i < 5000; ++i) group << (i ? "," : "") << "member" << i;
    group << "\n";
    std::string dir = _dir.path().string();
    _dir.write("passwd", passwd.str());
    _dir.write("group", group.str());
    // The matrix module named in the service file reads this file through its passdb= argument;
    // each line pairs a user with kSecret and the service name tessary-test.
    _dir.write("passdb", std::string("alice:") + kSecret + ":tessary-test\ncarol:" + kSecret +
                             ":tessary-test\nroot:" + kSecret + ":tessary-test\n");
    // The same module line serves both the auth and the account stacks of service tessary-test.
    std::string matrix = std::string(TESSARY_PAM_MATRIX) + " passdb=" + dir + "/passdb\n";
    _dir.write("pam/tessary-test", "auth required " + matrix + "account required " + matrix);
    // The two-prompt module accepts kSecret at its password prompt and reports carol's account as
    // expired.
    std::string twoPrompt = std::string(TESSARY_TWO_PROMPT_MODULE) + " password=" + kSecret +
                            " expired=carol\n";
    _dir.write("pam/twoprompt", "auth required " + twoPrompt + "account required " + twoPrompt);
    // Preloads the NSS and PAM wrappers into the helper so its user, group and PAM calls read the
    // files written above instead of the system's.
    creds_testing::setExtraEnvironment({
        "LD_PRELOAD=libnss_wrapper.so:libpam_wrapper.so",
        "NSS_WRAPPER_PASSWD=" + dir + "/passwd",
        "NSS_WRAPPER_GROUP=" + dir + "/group",
        "PAM_WRAPPER=1",
        "PAM_WRAPPER_SERVICE_DIR=" + dir + "/pam",
        // The sanitizer builds' helper runs with non-instrumented wrappers
        // preloaded ahead of its runtime, which refuses deep binding (this
        // version of the PAM wrapper reads the UID wrapper's variable).
        "NSS_WRAPPER_DISABLE_DEEPBIND=1",
        "PAM_WRAPPER_DISABLE_DEEPBIND=1",
        "UID_WRAPPER_DISABLE_DEEPBIND=1",
        "ASAN_OPTIONS=verify_asan_link_order=0",
        // The helper has one thread; the race detector's reports there are
        // about the NSS wrapper's own locking, which it cannot see set up.
        "TSAN_OPTIONS=report_bugs=0",
    });
  }

  // Copies a null-terminated name list into a vector and frees the list; a null list gives an
  // empty vector.
  static std::vector<std::string> names(char** list) {
    std::vector<std::string> out;
    for (char** n = list; n != nullptr && *n != nullptr; ++n) out.push_back(*n);
    s_free_grouplist(list);
    return out;
  }
  // True when s_verify_login answers with a group list; the list is freed before the null test.
  static bool login(const char* user, const char* password, const char* service = "tessary-test") {
    char** groups = s_verify_login(service, user, "LOCAL", password);
    s_free_grouplist(groups);
    return groups != nullptr;
  }
};

TEST_F(CredsTest, UsersAndGroupsByNameAndById) {
  struct passwd pw, *out = nullptr;
  char buf[512];
  ASSERT_EQ(s_getpwnam_r("alice", &pw, buf, sizeof buf, &out), 0);
  EXPECT_EQ(out, &pw);
  EXPECT_EQ(pw.pw_uid, 1001u);
  EXPECT_EQ(pw.pw_gid, 1001u);
  EXPECT_STREQ(pw.pw_dir, "/home/alice");
  // pw_passwd and pw_shell come back empty although the passwd line holds "x" and "/bin/sh".
  EXPECT_STREQ(pw.pw_passwd, "");
  EXPECT_STREQ(pw.pw_shell, "");
  ASSERT_EQ(s_getpwuid_r(1002, &pw, buf, sizeof buf, &out), 0);
  EXPECT_STREQ(pw.pw_name, "carol");
  // Ten bytes cannot hold alice's strings, so the call fails and sets out to null.
  EXPECT_EQ(s_getpwnam_r("alice", &pw, buf, 10, &out), -1) << "strings that do not fit";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(s_getpwnam_r("nobody-here", &pw, buf, sizeof buf, &out), -1);

  struct group gr, *gout = nullptr;
  ASSERT_EQ(s_getgrnam_r("ops", &gr, buf, sizeof buf, &gout), 0);
  EXPECT_EQ(gr.gr_gid, 2000u);
  // The member list of ops is present but empty although the group file names alice and dave.
  ASSERT_NE(gr.gr_mem, nullptr);
  EXPECT_EQ(gr.gr_mem[0], nullptr);
  ASSERT_EQ(s_getgrgid_r(2001, &gr, buf, sizeof buf, &gout), 0);
  EXPECT_STREQ(gr.gr_name, "admins");

  EXPECT_EQ(s_get_uid("carol"), 1002);
  EXPECT_EQ(s_get_uid("nobody-here"), -1);
  EXPECT_EQ(s_get_gid("admins"), 2001);
}

// The earlier failed lookup must not stop uid 0 from resolving to root, while the unknown uid 4242
// still fails.
TEST_F(CredsTest, AFailedLookupByNameDoesNotHideAnyId) {
  struct passwd pw, *out;
  char buf[512];
  EXPECT_EQ(s_getpwnam_r("nobody-here", &pw, buf, sizeof buf, &out), -1);
  ASSERT_EQ(s_getpwuid_r(0, &pw, buf, sizeof buf, &out), 0);
  EXPECT_STREQ(pw.pw_name, "root");
  EXPECT_EQ(s_getpwuid_r(4242, &pw, buf, sizeof buf, &out), -1);
  ASSERT_EQ(s_getpwnam_r("root", &pw, buf, sizeof buf, &out), 0);
}

TEST_F(CredsTest, GroupNamesForAclsNeverCarryBackquotesOrCommas) {
  char name[64];
  // The comma in "we,ird" makes the answer its gid as text.
  ASSERT_EQ(s_getgroupname(2002, name, sizeof name), 0);
  EXPECT_STREQ(name, "2002");
  // The backquote in "bad`name" makes the answer its uid as text.
  ASSERT_EQ(s_getusername(1005, name, sizeof name), 0);
  EXPECT_STREQ(name, "1005");
  ASSERT_EQ(s_getusername(1001, name, sizeof name), 0);
  EXPECT_STREQ(name, "alice");
  // Three bytes cannot hold "alice" and its terminator.
  EXPECT_EQ(s_getusername(1001, name, 3), -1);

  char** list = nullptr;
  ASSERT_EQ(s_getgrouplist("alice", &list), 0);
  // Primary group first, then supplementary groups in file order, with "we,ird" given as 2002.
  EXPECT_EQ(names(list), (std::vector<std::string>{"alice", "ops", "2002"}));
  // A group that cannot be found is listed by number.
  ASSERT_EQ(s_getgrouplist("dave", &list), 0);
  // Dave's primary gid 1500 has no group entry, so it is listed by number.
  EXPECT_EQ(names(list), (std::vector<std::string>{"1500", "ops"}));
}

TEST_F(CredsTest, AUserInMoreThan100GroupsGetsTheFirst100) {
  int gids[200];
  int count = 200;
  // With room for 200, count comes back 100, the primary group first.
  ASSERT_EQ(s_getgroups(1004, gids, &count), 0);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(gids[0], 1004);
  count = 10;
  // A capacity of 10 fails, yet count still reports the 100 entries needed.
  EXPECT_EQ(s_getgroups(1004, gids, &count), -1) << "capacity too small";
  EXPECT_EQ(count, 100);
  EXPECT_EQ(s_getgroups(1004, nullptr, &count), -1);
}

TEST_F(CredsTest, AGroupWithThousandsOfMembers) {
  struct group gr, *out;
  char buf[256];
  // A 256-byte buffer is enough here because the member list comes back empty, as in the first
  // test.
  ASSERT_EQ(s_getgrnam_r("big", &gr, buf, sizeof buf, &out), 0);
  EXPECT_EQ(gr.gr_gid, 5000u);
  CredGroupEnum* h = nullptr;
  // The handle from s_setgrent drives s_getgrent_r until it stops returning 1; s_endgrent releases
  // it.
  ASSERT_EQ(s_setgrent(&h), 0);
  std::vector<std::string> seen;
  while (s_getgrent_r(h, &gr, buf, sizeof buf) == 1) seen.push_back(gr.gr_name);
  s_endgrent(h);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "big"), seen.end());
  // g100 is still enumerated even though s_getgroups stops at 100 groups.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "g100"), seen.end());
  // Closing the enumeration must leave no entry in use.
  EXPECT_EQ(creds_testing::entriesInUse(), 0);
}

TEST_F(CredsTest, EnumeratesUsers) {
  CredUserEnum* h = nullptr;
  ASSERT_EQ(s_setpwent(&h), 0);
  struct passwd pw;
  char buf[256];
  std::vector<std::string> seen;
  while (s_getpwent_r(h, &pw, buf, sizeof buf) == 1) seen.push_back(pw.pw_name);
  s_endpwent(h);
  // Enumeration follows the order of the passwd file.
  EXPECT_EQ(seen, (std::vector<std::string>{"root", "alice", "carol", "dave", "bob", "bad`name",
                                            "localhost"}));
}

TEST_F(CredsTest, AHostNamedLikeACachedUserStillResolvesAsAHost) {
  // The uid lookup puts "localhost" among the known users first, then the host lookup must still
  // find the loopback address, written in network byte order as inet_ntop expects.
  EXPECT_EQ(s_get_uid("localhost"), 1006);
  int addr = 0;
  ASSERT_EQ(s_gethostbyname("localhost", &addr), 0);
  char text[INET_ADDRSTRLEN];
  EXPECT_STREQ(inet_ntop(AF_INET, &addr, text, sizeof text), "127.0.0.1");
}

TEST_F(CredsTest, LoginChecksThePasswordAndGivesTheGroups) {
  char** groups = s_verify_login("tessary-test", "alice", "LOCAL", kSecret);
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(names(groups), (std::vector<std::string>{"alice", "ops", "2002"}));
  // The answer is cached as the user's entry.
  int lookups = creds_testing::counters().lookups;
  EXPECT_EQ(s_get_uid("alice"), 1001);
  EXPECT_EQ(creds_testing::counters().lookups, lookups);

  // A wrong password, an empty one, an unknown user and an unknown service each fail.
  EXPECT_FALSE(login("alice", "wrong"));
  EXPECT_FALSE(login("alice", ""));
  EXPECT_FALSE(login("nobody-here", kSecret));
  EXPECT_FALSE(login("alice", kSecret, "no-such-service"));
}

TEST_F(CredsTest, AFailedLoginDoesNotPoisonTheUser) {
  EXPECT_FALSE(login("alice", "wrong"));
  // Each failed login leaves alice's entry resolvable, and the right password still works
  // afterwards.
  EXPECT_EQ(s_get_uid("alice"), 1001);
  EXPECT_FALSE(login("alice", "wrong"));
  EXPECT_EQ(s_get_uid("alice"), 1001);
  EXPECT_TRUE(login("alice", kSecret));
}

// The password goes to the password prompt only; a refused account
// (expired) does not log in with the right password.
TEST_F(CredsTest, TwoPromptConversationAndAccountCheck) {
  // Alice passes with the right password; a wrong one fails, and carol fails even with the right
  // one because her account is expired.
  EXPECT_TRUE(login("alice", kSecret, "twoprompt"));
  EXPECT_FALSE(login("alice", "wrong", "twoprompt"));
  EXPECT_FALSE(login("carol", kSecret, "twoprompt"));
}

TEST_F(CredsTest, AuthGroupLockRequiresOneOfTheListedGroups) {
  // 2100 spaces between the two names make a line that fails even for alice, who is in ops.
  std::string tooLong = "auth_group_lock: ops" + std::string(2100, ' ') + "admins\n";
  struct Case {
    std::string properties;
    const char* user;
    const char* password;
    bool passes;
  } cases[] = {
      {"", "alice", kSecret, true},
      {"auth_group_lock: admins, ops\n", "alice", kSecret, true},
      {"auth_group_lock: admins,ops\n", "carol", kSecret, false},
      {"auth_group_lock: admins ops\n", "alice", "wrong", false},
      {"auth_group_lock: op\n", "alice", kSecret, false},
      {tooLong, "alice", kSecret, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties + " " + c.user);
    // An empty case still sets a properties text, one without a group lock.
    useProperties(c.properties.empty() ? "log_creds: INFO\n" : c.properties);
    EXPECT_EQ(login(c.user, c.password), c.passes);
  }
}

TEST_F(CredsTest, AdministratorCheck) {
  struct Case {
    int euid;
    const char* user;
    const char* password;
    int admin;
  } cases[] = {
      {0, "root", kSecret, 1},     {0, "alice", kSecret, 0},    {0, "root", "wrong", 0},
      {1001, "alice", kSecret, 1}, {1001, "carol", kSecret, 0}, {1001, "root", kSecret, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.euid) + " " + c.user);
    creds_testing::setEffectiveUid(c.euid);
    EXPECT_EQ(s_verify_admin_user("tessary-test", c.user, c.password), c.admin);
  }
}

TEST_F(CredsTest, ThePasswordNeverReachesTheTraceOrTheLog) {
  logToScratch();
  // Tracing at kTrace level writes the helper's conversation to tessary-testcred.out in the log
  // directory.
  _debug_creds = kTrace;
  // A link planted where the trace goes is not followed.
  std::filesystem::path victim = _dir / "victim";
  _dir.write("victim", "");
  // A symlink at the trace path must not be followed, so the victim file stays empty after a
  // login.
  std::filesystem::create_symlink(victim, _logDir / "tessary-testcred.out");
  EXPECT_TRUE(login("alice", kSecret));
  EXPECT_EQ(ScratchDir::read(victim), "");
  // With the link gone, the trace file itself is created for the logins below.
  std::filesystem::remove(_logDir / "tessary-testcred.out");

  EXPECT_TRUE(login("alice", kSecret, "twoprompt"));
  EXPECT_FALSE(login("alice", "Wrong-But-Secret-Too"));
  std::string trace = ScratchDir::read(_logDir / "tessary-testcred.out");
  // The trace keeps PAM's prompt texts, but the checks below show neither password reaches it or
  // the log.
  EXPECT_NE(trace.find("PAM asks, 'Password: '"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((_logDir / "tessary-testcred.out").c_str(), &st), 0);
  // The trace file is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string all = logText();
  EXPECT_NE(all.find("s_verify_login"), std::string::npos);
  EXPECT_EQ(all.find(kSecret), std::string::npos);
  EXPECT_EQ(all.find("Wrong-But-Secret-Too"), std::string::npos);
}

}  // namespace
}  // namespace tessary::testing
