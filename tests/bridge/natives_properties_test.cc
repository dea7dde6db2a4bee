// TessaryProperties called from Java over a loaded properties file.
#include <gtest/gtest.h>
#include <jni.h>

#include <fstream>
#include <string>

#include "bridge/jvm_fixture.h"
#include "bridge/native_registry.h"
#include "core/properties.h"
#include "support/comma_locale.h"

namespace tessary::testing {
namespace {

// Properties are reset both before and after each test, so a file loaded by one test never answers
// another.
class PropertiesNativesTest : public StartedLibraryTest {
 protected:
  void SetUp() override {
    StartedLibraryTest::SetUp();
    registerNativeMethods(env());
    ASSERT_FALSE(threw());
    _cls = env()->FindClass("com/vesk/tessary/TessaryProperties");
    ASSERT_NE(_cls, nullptr);
    resetTessaryPropertiesForTest();
  }
  void TearDown() override {
    resetTessaryPropertiesForTest();
    StartedLibraryTest::TearDown();
  }

  // Writes the text into the test directory, points the properties path at that file and loads it.
  // If loading fails, the test stops.
  void load(const std::string& text) {
    std::filesystem::path file = _dir / "tessary.properties";
    std::ofstream(file, std::ios::binary) << text;
    s_setTessaryPropertiesPath(file.c_str());
    ASSERT_TRUE(s_testTessaryProperties(false, nullptr));
  }
  jmethodID method(const char* name, const char* sig) {
    jmethodID id = env()->GetStaticMethodID(_cls, name, sig);
    EXPECT_NE(id, nullptr) << name;
    return id;
  }
  // Serves both getIntProperty and getLevelProperty, which share the (String, int) int signature.
  // A null key goes to Java as a null jstring.
  jint callInt(const char* name, const char* key, jint def) {
    jstring k = key == nullptr ? nullptr : jstr(key);
    jint v = env()->CallStaticIntMethod(_cls, method(name, "(Ljava/lang/String;I)I"), k, def);
    EXPECT_FALSE(threw()) << name << " " << (key ? key : "<null>");
    return v;
  }
  jboolean callBool(const char* key, jboolean def) {
    jboolean v = env()->CallStaticBooleanMethod(
        _cls, method("getBooleanProperty", "(Ljava/lang/String;Z)Z"), jstr(key), def);
    EXPECT_FALSE(threw()) << key;
    return v;
  }
  jdouble callDouble(const char* key, jdouble def) {
    jdouble v = env()->CallStaticDoubleMethod(
        _cls, method("getDoubleProperty", "(Ljava/lang/String;D)D"), jstr(key), def);
    EXPECT_FALSE(threw()) << key;
    return v;
  }
  std::string callString(const char* key, const char* def) {
    auto v = static_cast<jstring>(env()->CallStaticObjectMethod(
        _cls, method("getStringProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"),
        key == nullptr ? nullptr : jstr(key), def == nullptr ? nullptr : jstr(def)));
    EXPECT_FALSE(threw()) << (key ? key : "<null>");
    return str(v);
  }

  jclass _cls = nullptr;
};

// With no file loaded, every getter returns its default, and a null default string reads back as
// "<null>".
TEST_F(PropertiesNativesTest, AnswerDefaultsBeforeAFileIsLoaded) {
  EXPECT_EQ(callInt("getIntProperty", "n", 17), 17);
  EXPECT_EQ(callInt("getLevelProperty", "l", 4), 4);
  EXPECT_EQ(callBool("b", JNI_TRUE), JNI_TRUE);
  EXPECT_DOUBLE_EQ(callDouble("d", 1.25), 1.25);
  EXPECT_EQ(callString("s", "fallback"), "fallback");
  EXPECT_EQ(callString("s", nullptr), "<null>");
}

TEST_F(PropertiesNativesTest, ReadTypedValuesOfTheLoadedFile) {
  // The file uses "key: value" lines. bad_n, bad_b and empty hold values the readers refuse or
  // read specially, and s keeps a trailing space and a two-byte UTF-8 character.
  load("n: 42\nbad_n: -3\nl: ERROR\nb: off\nbad_b: True\nd: 2.5\n"
       "s: caf\xc3\xa9 \nempty:\n");
  struct IntCase {
    const char* method;
    const char* key;
    jint def;
    jint expected;
  };
  // bad_n gives the default 9, so -3 is refused, while an empty value reads as 0 rather than the
  // default. getLevelProperty reads ERROR as 5, but the plain number 42 gives the default 3.
  const IntCase ints[] = {
      {"getIntProperty", "n", 0, 42},       {"getIntProperty", "bad_n", 9, 9},
      {"getIntProperty", "absent", 8, 8},   {"getIntProperty", "empty", 8, 0},
      {"getIntProperty", nullptr, 5, 5},    {"getLevelProperty", "l", 0, 5},
      {"getLevelProperty", "n", 3, 3},      {"getLevelProperty", nullptr, 2, 2},
  };
  for (const IntCase& c : ints) {
    EXPECT_EQ(callInt(c.method, c.key, c.def), c.expected)
        << c.method << " " << (c.key ? c.key : "<null>");
  }
  // off reads as false. True is not accepted, so whichever default is passed comes back.
  EXPECT_EQ(callBool("b", JNI_TRUE), JNI_FALSE);
  EXPECT_EQ(callBool("bad_b", JNI_TRUE), JNI_TRUE);
  EXPECT_EQ(callBool("bad_b", JNI_FALSE), JNI_FALSE);
  EXPECT_DOUBLE_EQ(callDouble("d", 0), 2.5);
  EXPECT_DOUBLE_EQ(callDouble("absent", -1), -1);
  // The string keeps its trailing space, and an empty value returns "" rather than the default.
  EXPECT_EQ(callString("s", "x"), "caf\xc3\xa9 ");
  EXPECT_EQ(callString("empty", "x"), "");
  EXPECT_EQ(callString("absent", "x"), "x");
  EXPECT_EQ(callString(nullptr, "x"), "x");
}

// A Java program started under de_DE.UTF-8 reads the same numbers as one
// started under C: the file's numbers are written with a period.
TEST_F(PropertiesNativesTest, DoublesReadTheSameUnderAGermanLocale) {
  load("d: 1.5\ne: -2.5e-3\nc: 1,5\n");
  CommaDecimalLocale german;
  // The checks below only count as running under a comma-decimal locale if the locale switch
  // reported no error.
  ASSERT_EQ(german.error(), "");
  EXPECT_EQ(callDouble("d", 0), 1.5);
  // The exponent form is read too, with a period as its decimal point.
  EXPECT_EQ(callDouble("e", 0), -0.0025);
  EXPECT_EQ(callDouble("c", 0), 1.0);  // the comma ends the number
}

}  // namespace
}  // namespace tessary::testing
