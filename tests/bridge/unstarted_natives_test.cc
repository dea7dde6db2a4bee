// Value natives that a Java program calls before TesLibrary.start: the first
// one fills the class cache on its own thread, and each works as it does
// after the start. The cache is process-wide, so this program never starts
// the library before its tests, and each test needs a process of its own in
// which nothing has filled the cache yet (as CTest runs them).
#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "bridge/class_cache.h"
#include "bridge/native_registry.h"
#include "com_vesk_tessary_TesLibrary.h"
#include "jvm/jvm_environment.h"
#include "values/value_types.h"

namespace tessary::testing {
namespace {

class UnstartedLibraryTest : public ::testing::Test {
 protected:
  // The natives live in this program, not in a library the VM loaded: bind
  // the two classes' natives as the VM binds them by name, without the start.
  static void SetUpTestSuite() {
    JNIEnv* e = testEnv();
    for (const NativeTable* table : {&kCAnyNatives, &kSelMapCImplNatives}) {
      jclass cls = e->FindClass(table->className);
      ASSERT_NE(cls, nullptr) << table->className;
      ASSERT_EQ(e->RegisterNatives(cls, table->methods, table->count), JNI_OK);
      e->DeleteLocalRef(cls);
    }
  }

  void SetUp() override {
    if (javaCacheReady()) GTEST_SKIP() << "an earlier test of this process filled the cache";
    ASSERT_EQ(env()->PushLocalFrame(64), 0);
  }

  void TearDown() override {
    env()->PopLocalFrame(nullptr);
    EXPECT_FALSE(env()->ExceptionCheck()) << "a Java exception was left pending";
    env()->ExceptionClear();
  }

  JNIEnv* env() const { return testEnv(); }

  jclass cls(const char* name) { return env()->FindClass(name); }

  jmethodID method(jclass c, const char* name, const char* sig) {
    jmethodID m = env()->GetMethodID(c, name, sig);
    EXPECT_NE(m, nullptr) << name << sig;
    return m;
  }

  // True (and the exception described and cleared) when a call threw.
  bool threw() {
    if (!env()->ExceptionCheck()) return false;
    env()->ExceptionDescribe();
    env()->ExceptionClear();
    return true;
  }

  std::string str(jobject text) {
    if (text == nullptr) return "<null>";
    const char* chars = env()->GetStringUTFChars(static_cast<jstring>(text), nullptr);
    std::string out(chars);
    env()->ReleaseStringUTFChars(static_cast<jstring>(text), chars);
    return out;
  }

  jint start() {
    return Java_com_vesk_tessary_TesLibrary_start(env(), cls("com/vesk/tessary/TesLibrary"));
  }
};

TEST_F(UnstartedLibraryTest, StringValueMadeBeforeTheStartHoldsItsText) {
  jclass any = cls("com/vesk/tessary/sel/CAny");
  jmethodID createString = env()->GetStaticMethodID(
      any, "createString", "(Ljava/lang/String;)Lcom/vesk/tessary/sel/CAny;");
  jmethodID getType = method(any, "getType", "()I");
  jmethodID getString = method(any, "getString", "()Ljava/lang/String;");

  jobject value = env()->CallStaticObjectMethod(any, createString, env()->NewStringUTF("early"));
  ASSERT_FALSE(threw());
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(javaCacheReady());
  jint type = env()->CallIntMethod(value, getType);
  ASSERT_FALSE(threw());
  EXPECT_EQ(type, kAnyString);
  jobject text = env()->CallObjectMethod(value, getString);
  ASSERT_FALSE(threw());
  EXPECT_EQ(str(text), "early");

  // The start then finds the cache filled and keeps it.
  jclass cachedAny = javaCache().values.cAny;
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(javaCache().values.cAny, cachedAny);
  text = env()->CallObjectMethod(value, getString);
  ASSERT_FALSE(threw());
  EXPECT_EQ(str(text), "early");
}

// The conversions' members are part of the one fill: a map made before the
// start stores and answers values.
TEST_F(UnstartedLibraryTest, MapMadeBeforeTheStartStoresValues) {
  jclass selMap = cls("com/vesk/tessary/sel/impl/SelMapCImpl");
  jmethodID create =
      env()->GetStaticMethodID(selMap, "create", "()Lcom/vesk/tessary/sel/impl/SelMapCImpl;");
  jmethodID setInt = method(selMap, "setAttribute", "(Ljava/lang/String;I)V");
  jmethodID getInt = method(selMap, "getIntAttribute", "(Ljava/lang/String;)I");
  jmethodID size = method(selMap, "size", "()I");
  jstring name = env()->NewStringUTF("n");

  jobject map = env()->CallStaticObjectMethod(selMap, create);
  ASSERT_FALSE(threw());
  ASSERT_NE(map, nullptr);
  env()->CallVoidMethod(map, setInt, name, 5);
  ASSERT_FALSE(threw());
  jint stored = env()->CallIntMethod(map, getInt, name);
  ASSERT_FALSE(threw());
  EXPECT_EQ(stored, 5);
  jint entries = env()->CallIntMethod(map, size);
  ASSERT_FALSE(threw());
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(javaCache().values.complete);
}

}  // namespace
}  // namespace tessary::testing
