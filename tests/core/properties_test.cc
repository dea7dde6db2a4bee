/*
 * Tests a properties parser and the process-wide set built from it. A Properties object is filled
 * either by load from a file or by setProperty with a line number. It answers through getProperty,
 * through typed parsers that fall back to a given default and log under a label, and through a
 * list of entries oldest first. For the process-wide set, s_setTessaryPropertiesPath names a file
 * and s_testTessaryProperties reads it again when its time or size changes. A good read is
 * published to the s_get accessors, the callback and the appliers; a failed one keeps the old set.
 * Each test starts from the reset state, with the log sent to a scratch file that logText reads
 * back.
 */
#include "core/properties.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/os.h"
#include "support/scratch_dir.h"
#include "support/comma_locale.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// A scratch directory with the log sent to a file in it.
class PropertiesTest : public testing::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    _log = dir / "t.log";
    ASSERT_EQ(setLog(_log.c_str()), 0);
    // Reset here and in TearDown, so no test sees a process-wide set left by another.
    resetTessaryPropertiesForTest();
  }
  void TearDown() override {
    resetTessaryPropertiesForTest();
    setLog(nullptr);
  }

  fs::path write(const std::string& name, const std::string& text) {
    fs::path path = dir / name;
    // Truncation makes a reused name start from an empty file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }
  std::string logText() const {
    std::ifstream in(_log, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path _log;
};

// One key to look up after a load, with the value expected for it.
struct Lookup {
  const char* key;
  const char* value;  // null: absent
};

struct ParseCase {
  const char* name;
  const char* text;
  bool ok;
  std::vector<Lookup> lookups;
  const char* logged;  // expected in the log, or null
};

TEST_F(PropertiesTest, ParsesFilesLineByLine) {
  // A 127-character key is kept, while a 128-character one is dropped with "Key too long" and the
  // load still succeeds.
  const std::string longKey(127, 'k');
  const std::string tooLongKey(128, 'k');
  const std::string longKeyFile = longKey + ": kept\n" + tooLongKey + ": dropped\n";
  // Taken together, the cases show these rules. The key is everything before the first colon,
  // blanks included. Blanks and tabs right after the colon are skipped, and the rest of the line
  // is the value, later colons and trailing blanks included. Lines that start with # after
  // optional blanks are skipped, and so are blank lines. A line with no colon fails the whole
  // load.
  const ParseCase cases[] = {
      {"blanks before the colon and after the value stay", "  name : value  \n", true,
       {{"  name ", "value  "}, {"name", nullptr}}, nullptr},
      {"tabs after the colon are skipped", "k:\t\tv\n", true, {{"k", "v"}}, nullptr},
      {"comments and blank lines", "# a: b\n   \n\t# c\n\nk: v\n", true,
       {{"k", "v"}, {"# a", nullptr}, {"\t# c", nullptr}}, nullptr},
      {"the last duplicate wins", "log_java: DEBUG\nlog_java: ERROR\n", true,
       {{"log_java", "ERROR"}}, nullptr},
      {"the value keeps later colons", "url: http://h:1/x\n", true, {{"url", "http://h:1/x"}},
       nullptr},
      {"an empty value", "k:\nj:   \n", true, {{"k", ""}, {"j", ""}}, nullptr},
      {"no final line break keeps every character", "a: 1\nb: xyz", true, {{"b", "xyz"}},
       nullptr},
      {"CRLF ends a line", "a: 1\r\nb: two \r\n", true, {{"a", "1"}, {"b", "two "}}, nullptr},
      {"a lone CR stays in the value", "a: 1\rb: 2\n", true, {{"a", "1\rb: 2"}}, nullptr},
      {"keys are case-sensitive", "Key: v\n", true, {{"Key", "v"}, {"key", nullptr}}, nullptr},
      {"a line without a colon fails with its number", "# c\nlog_java TRACE\nk: v\n", false, {},
       "Expected <key>: <value> in properties file: "},
      {"a key over the limit is skipped, one at it is kept", longKeyFile.c_str(), true,
       {{longKey.c_str(), "kept"}, {tooLongKey.c_str(), nullptr}}, "Key too long"},
  };
  int n = 0;
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path path = write("p" + std::to_string(n++), c.text);
    Properties p;
    // The result must match ok; a failed load is still checked for its lookups and its log text.
    EXPECT_EQ(p.load(path.c_str(), false), c.ok);
    for (const Lookup& l : c.lookups) {
      const char* got = p.getProperty(l.key);
      if (l.value == nullptr) {
        EXPECT_EQ(got, nullptr) << l.key;
      } else {
        ASSERT_NE(got, nullptr) << l.key;
        EXPECT_STREQ(got, l.value);
      }
    }
    if (c.logged != nullptr) {
      EXPECT_NE(logText().find(c.logged), std::string::npos) << logText();
    }
  }
  EXPECT_NE(logText().find("at line 2"), std::string::npos);
}

TEST_F(PropertiesTest, LoadOfAMissingFileIsEmptyAndSucceeds) {
  Properties p;
  // A file that does not exist loads as an empty set and counts as success.
  EXPECT_TRUE(p.load((dir / "absent").c_str(), false));
  EXPECT_TRUE(p.entriesOldestFirst().empty());
}

TEST_F(PropertiesTest, AnOverlongLineFailsTheLoad) {
  // The line after "b: " holds kMaxPropertyLine characters of value, so it is over the limit and
  // fails the load.
  fs::path path = write("long", "a: 1\nb: " + std::string(kMaxPropertyLine, 'x') + "\n");
  Properties p;
  EXPECT_FALSE(p.load(path.c_str(), false));
  EXPECT_NE(logText().find("Line too long in properties file: "), std::string::npos);
}

TEST_F(PropertiesTest, EntriesCarryTheirLineNumbers) {
  fs::path path = write("lines", "# c\n\na: 1\nb: 2\n");
  Properties p;
  ASSERT_TRUE(p.load(path.c_str(), false));
  const auto& e = p.entriesOldestFirst();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].line, 3);
  EXPECT_EQ(e[1].line, 4);
}

enum class Kind { kInt, kLevel, kBool, kDouble };

struct TypedCase {
  Kind kind;
  const char* value;  // null: key absent
  bool ok;
  double expected;  // the output; the default (-7) when the parse fails
};

TEST_F(PropertiesTest, ParsesTypedValues) {
  // Integers take only decimal digits up to INT32_MAX, with leading zeros allowed and an empty
  // value read as 0; a sign, a trailing blank, hex or overflow fails with the default -7. An
  // absent key succeeds with the default. Levels are exact upper-case names, 1 to 6. Booleans take
  // on, true, off and false in all lower or all upper case. Any double text succeeds, and
  // unparsable text reads as 0.
  const TypedCase cases[] = {
      {Kind::kInt, "42", true, 42},
      {Kind::kInt, "", true, 0},
      {Kind::kInt, "007", true, 7},
      {Kind::kInt, "2147483647", true, 2147483647.0},
      {Kind::kInt, "2147483648", false, -7},
      {Kind::kInt, "99999999999999999999", false, -7},
      {Kind::kInt, "-1", false, -7},
      {Kind::kInt, "+1", false, -7},
      {Kind::kInt, "5 ", false, -7},
      {Kind::kInt, "0x10", false, -7},
      {Kind::kInt, nullptr, true, -7},
      {Kind::kLevel, "TRACE", true, 1},
      {Kind::kLevel, "DEBUG", true, 2},
      {Kind::kLevel, "INFO", true, 3},
      {Kind::kLevel, "WARNING", true, 4},
      {Kind::kLevel, "ERROR", true, 5},
      {Kind::kLevel, "CRITICAL", true, 6},
      {Kind::kLevel, "debug", false, -7},
      {Kind::kLevel, "2", false, -7},
      {Kind::kLevel, "INFO ", false, -7},
      {Kind::kBool, "on", true, 1},
      {Kind::kBool, "ON", true, 1},
      {Kind::kBool, "true", true, 1},
      {Kind::kBool, "TRUE", true, 1},
      {Kind::kBool, "off", true, 0},
      {Kind::kBool, "OFF", true, 0},
      {Kind::kBool, "false", true, 0},
      {Kind::kBool, "FALSE", true, 0},
      {Kind::kBool, "True", false, -7},
      {Kind::kBool, "yes", false, -7},
      {Kind::kBool, "1", false, -7},
      {Kind::kDouble, "1.5", true, 1.5},
      {Kind::kDouble, "-2e3", true, -2000},
      {Kind::kDouble, "abc", true, 0},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(std::string("value '") + (c.value ? c.value : "<absent>") + "' kind " +
                 std::to_string(static_cast<int>(c.kind)));
    Properties p;
    if (c.value != nullptr) p.setProperty("k", c.value, 9);
    bool ok = false;
    double got = 0;
    switch (c.kind) {
      case Kind::kInt: {
        int out = 0;
        // With false the key is optional; the next test shows that true makes an absent key fail
        // as required.
        ok = p.intFromProperty("k", "L", false, out, -7);
        got = out;
        break;
      }
      case Kind::kLevel: {
        int out = 0;
        ok = p.levelFromProperty("k", "L", false, out, -7);
        got = out;
        break;
      }
      case Kind::kBool: {
        bool out = true;
        ok = p.boolFromProperty("k", "L", false, out, false);
        // A failure is mapped to -7 here, because the default false would look the same as a
        // parsed off.
        got = ok ? out : -7;
        break;
      }
      case Kind::kDouble: {
        double out = 0;
        ok = p.doubleFromProperty("k", "L", false, out, -7);
        got = out;
        break;
      }
    }
    EXPECT_EQ(ok, c.ok);
    EXPECT_DOUBLE_EQ(got, c.expected);
  }
}

TEST_F(PropertiesTest, TypedParsersReportWithLabelKeyAndLine) {
  Properties p;
  p.setProperty("n", "x", 3);
  p.setProperty("lv", "loud", 4);
  p.setProperty("b", "yes", 5);
  int i = 0;
  bool b = false;
  EXPECT_FALSE(p.intFromProperty("missing", "LBL", true, i, 1));
  // A failed parse still leaves the default in the output.
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(p.intFromProperty("n", "LBL", false, i, 1));
  EXPECT_FALSE(p.levelFromProperty("lv", "LBL", false, i, 1));
  EXPECT_FALSE(p.boolFromProperty("b", "LBL", false, b, false));
  std::string log = logText();
  // Each message carries the label; the level and boolean messages also carry the key and the line
  // that setProperty gave.
  for (const char* text : {
           "LBL: property missing is required but was missing",
           "LBL: property n is not an integer value",
           "LBL. (property = lv, line = 4, Use TRACE, DEBUG, INFO, WARNING, ERROR or CRICICAL)",
           "LBL. (property = b, line = 5, Use ON, OFF, TRUE, or FALSE)",
       }) {
    EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
  }
}

TEST_F(PropertiesTest, CopiesAnswerAsTheOriginal) {
  Properties original;
  original.setProperty("a", "old", 1);
  original.setProperty("b", "x", 2);
  // a is set twice; getProperty answers the newer value, while the entry list keeps both.
  original.setProperty("a", "new", 3);

  Properties copied(original);
  Properties target;
  target.setProperty("a", "mine", 7);
  // After copyFrom, target's own value mine no longer answers for a.
  target.copyFrom(&original);
  for (const Properties* p : {&copied, &target}) {
    EXPECT_STREQ(p->getProperty("a"), "new");
    EXPECT_STREQ(p->getProperty("b"), "x");
  }
  ASSERT_EQ(copied.entriesOldestFirst().size(), 3u);
  // Copied entries lose their line numbers, which become -1, but keep their oldest-first order and
  // the duplicate.
  for (const auto& e : copied.entriesOldestFirst()) EXPECT_EQ(e.line, -1);
  EXPECT_EQ(copied.entriesOldestFirst()[0].value, "old");
}

TEST_F(PropertiesTest, LogPropertiesListsNewestFirstAndMasksSecrets) {
  Properties p;
  p.setProperty("first", "1", 1);
  p.setProperty("db_Password", "hunter2", 2);
  p.setProperty("api_token", "abc123", 3);
  p.setProperty("last", "2", 4);
  // One line per entry, newest first, prefixed with the label; the values of db_Password and
  // api_token are replaced by asterisks.
  p.logProperties("LBL");
  std::string log = logText();
  size_t last = log.find("LBL: last = 2");
  size_t first = log.find("LBL: first = 1");
  ASSERT_NE(last, std::string::npos) << log;
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_LT(last, first);
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
  EXPECT_EQ(log.find("abc123"), std::string::npos);
  EXPECT_NE(log.find("LBL: db_Password = ********"), std::string::npos);
}

// ---- The process-wide set.

int g_callbacks = 0;
// Record the calls of the reload callback and the log_java value it saw in the new set.
std::string g_seenJava;
void countCallback(const Properties* p) {
  ++g_callbacks;
  const char* v = p->getProperty("log_java");
  g_seenJava = v == nullptr ? "" : v;
}

class ProcessPropertiesTest : public PropertiesTest {
 protected:
  void SetUp() override {
    PropertiesTest::SetUp();
    g_callbacks = 0;
    g_seenJava.clear();
    _file = dir / "tessary.properties";
    // Each test points the process-wide set at its own file in the scratch directory.
    s_setTessaryPropertiesPath(_file.c_str());
  }
  // Writes the file with a chosen modification time (seconds, nanoseconds).
  void writeFile(const std::string& text, time_t sec, long nsec) {
    std::ofstream(_file, std::ios::binary | std::ios::trunc) << text;
    // Access and modification times are both set to the given value, nanoseconds included, since a
    // reload is decided on them.
    timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, _file.c_str(), times, 0), 0);
  }
  fs::path _file;
};

TEST_F(ProcessPropertiesTest, AccessorsAnswerDefaultsWithoutASet) {
  EXPECT_EQ(s_getTessaryProperties(), nullptr);
  EXPECT_EQ(s_getIntProperty("x", 5), 5);
  EXPECT_EQ(s_getLevelProperty("x", 4), 4);
  EXPECT_TRUE(s_getBoolProperty("x", true));
  EXPECT_DOUBLE_EQ(s_getDoubleProperty("x", 2.5), 2.5);
  EXPECT_EQ(s_getStringProperty("x", nullptr), nullptr);
  // With no set, the string accessor returns the default in a string that must be given back
  // through s_freeStringProperty; a null default gives null.
  char* def = s_getStringProperty("x", "d");
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def, "d");
  s_freeStringProperty(def);
}

TEST_F(ProcessPropertiesTest, LoadAppliesThresholdsAndSettings) {
  writeFile(
      "log_java: DEBUG\nlog_java: ERROR\nlog_roll: WARNING\nlog_coms: TRACE\nlog_sel: loud\n"
      "creds_buffer_size: 65536\nlibnss-sss_creds_workaround: x\nauth_group_lock: wheel\n"
      "n: 12\ns: text \nb: on\nd: 0.25\nlevel: CRITICAL\nsecret_key: s3cr3t\n",
      1000, 0);
  EXPECT_TRUE(s_testTessaryProperties(true, countCallback));
  EXPECT_EQ(g_callbacks, 1);
  EXPECT_EQ(g_seenJava, "ERROR");
  // Known keys set the level globals: log_roll sets _log_level, and the last duplicate of log_java
  // wins.
  EXPECT_EQ(_debug_java, kError);
  EXPECT_EQ(_log_level, kWarning);
  EXPECT_EQ(_debug_coms, kTrace);
  // Keys missing from the file, such as the one for _debug_ft, also keep the default kInfo.
  EXPECT_EQ(_debug_sel, kInfo);  // unparsable: the default
  EXPECT_EQ(_debug_ft, kInfo);
  EXPECT_EQ(credsBufferSize(), 65536);
  // Even the value x engages the workaround.
  EXPECT_TRUE(libnssSssCredsWorkaround());
  EXPECT_EQ(authGroupLock(), "wheel");

  EXPECT_EQ(s_getIntProperty("n", 0), 12);
  // "text " is no integer, so the default comes back, and the string accessor keeps the trailing
  // blank.
  EXPECT_EQ(s_getIntProperty("s", -1), -1);
  EXPECT_TRUE(s_getBoolProperty("b", false));
  EXPECT_DOUBLE_EQ(s_getDoubleProperty("d", 0), 0.25);
  EXPECT_EQ(s_getLevelProperty("level", 0), kCritical);
  char* s = s_getStringProperty("s", "d");
  EXPECT_STREQ(s, "text ");
  s_freeStringProperty(s);

  std::string log = logText();
  for (const char* text : {"Reading ", "    tessary.properties: log_java = ERROR",
                           "libnss-sss creds workaround engaged", "auth_group_lock: 'wheel'",
                           "property = log_sel, line = 5"}) {
    EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
  }
  // The value of secret_key never reaches the log, not even in the listing of the loaded set.
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
}

// A host or a Java VM started under a German locale must read "1.5" as one
// and a half: numbers in the file are written with a period, whatever the
// locale. Everything else strtod accepts reads as it does in the C locale.
TEST_F(ProcessPropertiesTest, DoublesReadTheSameUnderADecimalComma) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"1.5", 1.5},       {"-2e3", -2000},   {"2.5e-3", 0.0025}, {".5", 0.5},
      {"1.5 ", 1.5},      {"1,5", 1},        {"0x1.8p1", 3},     {"inf", INFINITY},
      {"abc", 0},         {"", 0},           {"1e400", HUGE_VAL},
  };
  std::string file;
  for (size_t i = 0; i < std::size(cases); ++i)
    file += "d" + std::to_string(i) + ": " + cases[i].text + "\n";
  writeFile(file, 1000, 0);
  ASSERT_TRUE(s_testTessaryProperties(false, nullptr));
  // The first pass runs in the C locale; the second runs with a decimal-comma locale in place for
  // as long as german lives, and an empty error() shows it was set.
  for (bool comma : {false, true}) {
    std::unique_ptr<testing::CommaDecimalLocale> german;
    if (comma) {
      german = std::make_unique<testing::CommaDecimalLocale>();
      ASSERT_EQ(german->error(), "");
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
      std::string key = "d" + std::to_string(i);
      // EXPECT_EQ compares the doubles exactly, which these values allow.
      EXPECT_EQ(s_getDoubleProperty(key.c_str(), -7), cases[i].expected)
          << "'" << cases[i].text << "'" << (comma ? " under a decimal comma" : "");
    }
  }
}

TEST_F(ProcessPropertiesTest, ReReadsOnlyWhenTheFileChanged) {
  writeFile("log_java: DEBUG\n", 1000, 100);
  ASSERT_TRUE(s_testTessaryProperties(false, countCallback));
  // An unchanged file is not read again, so the callback still ran only once.
  EXPECT_TRUE(s_testTessaryProperties(false, countCallback));
  EXPECT_EQ(g_callbacks, 1);

  // Same second, same size: only the sub-second part of the time differs.
  writeFile("log_java: TRACE\n", 1000, 200);
  EXPECT_TRUE(s_testTessaryProperties(true, countCallback));
  EXPECT_EQ(g_callbacks, 2);
  EXPECT_EQ(_debug_java, kTrace);
  EXPECT_NE(logText().find("has changed"), std::string::npos);

  // Same time stamp, other size.
  writeFile("log_java: WARNING\n", 1000, 200);
  EXPECT_TRUE(s_testTessaryProperties(false, countCallback));
  EXPECT_EQ(_debug_java, kWarning);
}

TEST_F(ProcessPropertiesTest, AFailedReloadKeepsTheOldSetAndSettings) {
  writeFile("log_java: DEBUG\nk: v1\nauth_group_lock: g\n", 1000, 0);
  ASSERT_TRUE(s_testTessaryProperties(false, countCallback));
  // Kept so that the next check can show the failed reload published nothing new.
  auto before = s_getTessaryProperties();

  writeFile("log_java: ERROR\nk: v2\nbroken line\n", 2000, 0);
  EXPECT_FALSE(s_testTessaryProperties(false, countCallback));
  EXPECT_EQ(g_callbacks, 1);
  // The failed load keeps the same set and the old level, and the callback does not run.
  EXPECT_EQ(s_getTessaryProperties(), before);
  EXPECT_EQ(_debug_java, kDebug);
  EXPECT_EQ(authGroupLock(), "g");
  EXPECT_NE(logText().find("Failed to load "), std::string::npos);
  // The broken file is not parsed again until it changes.
  EXPECT_TRUE(s_testTessaryProperties(false, countCallback));

  writeFile("k: v3\n", 3000, 0);
  EXPECT_TRUE(s_testTessaryProperties(false, countCallback));
  char* k = s_getStringProperty("k", nullptr);
  EXPECT_STREQ(k, "v3");
  s_freeStringProperty(k);
  // Keys gone from the file put their settings back to the defaults.
  EXPECT_EQ(_debug_java, kInfo);
  EXPECT_EQ(authGroupLock(), "");
}

// The set loaded before the file was removed stays current through every later check.
TEST_F(ProcessPropertiesTest, AMissingFileWarnsOnceAndKeepsTheSet) {
  writeFile("k: v\n", 1000, 0);
  ASSERT_TRUE(s_testTessaryProperties(false, nullptr));
  fs::remove(_file);
  EXPECT_TRUE(s_testTessaryProperties(false, nullptr));
  EXPECT_TRUE(s_testTessaryProperties(false, nullptr));
  EXPECT_EQ(s_getIntProperty("k", 3), 3);  // "v" is no integer, but the set is there
  EXPECT_NE(s_getTessaryProperties(), nullptr);
  std::string log = logText();
  const std::string warning = "Warning: file " + _file.string() + " was not found";
  size_t at = log.find(warning);
  ASSERT_NE(at, std::string::npos) << log;
  // Searching past the first match finds no second warning.
  EXPECT_EQ(log.find(warning, at + 1), std::string::npos);
}

TEST_F(ProcessPropertiesTest, ThePathLiesUnderTheChangedRoot) {
  writeFile("k: 9\n", 1000, 0);
  // With the prefix set to dir, "/tessary.properties" names the file inside dir.
  ASSERT_EQ(s_set_chroot_path(dir.c_str()), 0);
  s_setTessaryPropertiesPath("/tessary.properties");
  bool ok = s_testTessaryProperties(false, nullptr);
  // The prefix is cleared before the assertions, so a failing one cannot leave it set for later
  // tests.
  s_set_chroot_path(nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(s_getIntProperty("k", 0), 9);
}

// Readers on other threads see one whole set at a time while the file is
// re-read under them; the old set lives while a reader holds it.
TEST_F(ProcessPropertiesTest, ReadersNeverSeeAHalfBuiltSet) {
  writeFile("a: 0\nb: 0\n", 1000, 0);
  ASSERT_TRUE(s_testTessaryProperties(false, nullptr));
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0};
  std::vector<std::thread> readers;
  // Every version of the file keeps a and b equal, so a mismatch or a missing key counts as mixed,
  // and so does an accessor answer of -1.
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        auto set = s_getTessaryProperties();
        const char* a = set->getProperty("a");
        const char* b = set->getProperty("b");
        if (a == nullptr || b == nullptr || strcmp(a, b) != 0) ++mixed;
        int i = s_getIntProperty("a", -1);
        if (i < 0) ++mixed;
      }
    });
  }
  for (int i = 1; i <= 200; ++i) {
    std::string v = std::to_string(i);
    // Each version gets a new second, so every check reads the file again: 200 sets in all.
    writeFile("a: " + v + "\nb: " + v + "\n", 1000 + i, 0);
    ASSERT_TRUE(s_testTessaryProperties(false, nullptr));
  }
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(mixed, 0);
  // The last set published is the one from the final file, with a at 200.
  EXPECT_EQ(s_getIntProperty("a", -1), 200);
}

// What higher layers read from the set: an applier sees every set that was
// published, the current one as soon as it is added, and no set that failed.
std::vector<std::string> g_applied;
// Records k from each set the applier receives, or "-" when k is absent.
void recordApplied(const Properties& p) {
  const char* v = p.getProperty("k");
  g_applied.push_back(v == nullptr ? "-" : v);
}

TEST_F(ProcessPropertiesTest, AppliersSeeEveryPublishedSet) {
  g_applied.clear();
  writeFile("k: v1\n", 1000, 0);
  ASSERT_TRUE(s_testTessaryProperties(false, nullptr));
  // Added after the first load, the applier is called right away with the current set, v1. The
  // broken set is never passed on, and the next good one, which lacks k, gives "-".
  s_addPropertiesApplier(&recordApplied);
  writeFile("k: v2\nbroken line\n", 2000, 0);
  EXPECT_FALSE(s_testTessaryProperties(false, nullptr));
  writeFile("other: x\n", 3000, 0);
  EXPECT_TRUE(s_testTessaryProperties(false, nullptr));
  EXPECT_EQ(g_applied, (std::vector<std::string>{"v1", "-"}));
}

}  // namespace
}  // namespace tessary
