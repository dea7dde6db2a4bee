// TessaryImpl.makeGUID and TesFile.getEncodings, called from Java after
// registerNativeMethods.
#include <gtest/gtest.h>
#include <jni.h>

#include <regex>
#include <set>
#include <string>

#include "bridge/jvm_fixture.h"
#include "bridge/native_registry.h"
#include "core/encodings.h"

namespace tessary::testing {
namespace {

// Only registers the natives; each test finds its own class and calls it through JNI.
class UtilityNativesTest : public StartedLibraryTest {
 protected:
  void SetUp() override {
    StartedLibraryTest::SetUp();
    registerNativeMethods(env());
    ASSERT_FALSE(threw());
  }
};

TEST_F(UtilityNativesTest, GetEncodingsReturnsThe255NamesInOrder) {
  jclass tesFile = env()->FindClass("com/vesk/tessary/TesFile");
  ASSERT_NE(tesFile, nullptr);
  jmethodID getEncodings =
      env()->GetStaticMethodID(tesFile, "getEncodings", "()[Ljava/lang/String;");
  ASSERT_NE(getEncodings, nullptr);
  auto names = static_cast<jobjectArray>(env()->CallStaticObjectMethod(tesFile, getEncodings));
  ASSERT_FALSE(threw());
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(className(names), "[Ljava.lang.String;");
  // Exactly 255 entries, each equal to the native _enc entry at the same index.
  ASSERT_EQ(env()->GetArrayLength(names), 255);
  for (jsize i = 0; i < 255; ++i) {
    auto name = static_cast<jstring>(env()->GetObjectArrayElement(names, i));
    EXPECT_EQ(str(name), _enc[i]) << i;
    // Each element's reference is dropped at once, keeping the loop within the 64 local references
    // reserved by the fixture's frame.
    env()->DeleteLocalRef(name);
  }
  auto first = static_cast<jstring>(env()->GetObjectArrayElement(names, 0));
  auto last = static_cast<jstring>(env()->GetObjectArrayElement(names, 254));
  EXPECT_EQ(str(first), "/UTF-8/windows-65001");
  EXPECT_EQ(str(last), "ebcdic-xml-us");
}

TEST_F(UtilityNativesTest, MakeGuidReturnsDistinctGuidTexts) {
  jclass impl = env()->FindClass("com/vesk/tessary/TessaryImpl");
  ASSERT_NE(impl, nullptr);
  // AllocObject makes an instance without running a constructor; makeGUID only needs an object to
  // be called on.
  jobject instance = env()->AllocObject(impl);
  ASSERT_NE(instance, nullptr);
  jmethodID makeGuid = env()->GetMethodID(impl, "makeGUID", "()Ljava/lang/String;");
  ASSERT_NE(makeGuid, nullptr);
  // Five hyphen-separated groups of 8, 4, 4, 4 and 12 characters, each a digit or a letter from a
  // to v.
  static const std::regex shape("[0-9a-v]{8}-[0-9a-v]{4}-[0-9a-v]{4}-[0-9a-v]{4}-[0-9a-v]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto guid = static_cast<jstring>(env()->CallObjectMethod(instance, makeGuid));
    ASSERT_FALSE(threw());
    std::string text = str(guid);
    env()->DeleteLocalRef(guid);
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
    seen.insert(text);
  }
  // 50 calls must give 50 distinct texts.
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace tessary::testing
