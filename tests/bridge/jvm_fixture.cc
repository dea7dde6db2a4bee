/*
 * Starts the library once per test suite in the shared test VM. Each test then gets a fresh
 * temporary directory holding its own log file, plus a JNI local frame, and TearDown undoes both.
 * The helpers turn Java strings and class names into std::string. threw() reports a pending Java
 * exception, describes it and clears it, so the next JNI call starts clean. str and className call
 * threw() first, so after a throw they return a placeholder instead of reading the result.
 */
#include "bridge/jvm_fixture.h"

#include <fstream>
#include <sstream>

#include "com_vesk_tessary_TesLibrary.h"
#include "core/log.h"
#include "jvm/jvm_environment.h"

namespace tessary::testing {

namespace fs = std::filesystem;

// Runs once before the tests of a suite. The start native is called directly, with the class as
// its jclass argument, as the VM would call a static native.
void StartedLibraryTest::SetUpTestSuite() {
  JNIEnv* env = testEnv();
  jclass lib = env->FindClass("com/vesk/tessary/TesLibrary");
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(Java_com_vesk_tessary_TesLibrary_start(env, lib), 0);
  env->DeleteLocalRef(lib);
}

void StartedLibraryTest::SetUp() {
  char pattern[] = "/tmp/tessary-jvm-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX inside the array itself, so the array must be writable
  // and the directory name is read back from pattern.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  _dir = pattern;
  _logFile = _dir / "test.log";
  ASSERT_EQ(setLog(_logFile.c_str()), 0);
  // Every local reference a test makes lands in this frame and is freed when TearDown pops it.
  ASSERT_EQ(env()->PushLocalFrame(64), 0);
}

void StartedLibraryTest::TearDown() {
  env()->PopLocalFrame(nullptr);
  // A test that leaves an exception pending fails here. Clearing it afterwards keeps the next test
  // from starting with it.
  EXPECT_FALSE(env()->ExceptionCheck()) << "a Java exception was left pending";
  env()->ExceptionClear();
  // The log is detached before the directory holding its file is removed.
  setLog(nullptr);
  fs::remove_all(_dir);
}

JNIEnv* StartedLibraryTest::env() const { return testEnv(); }

std::string StartedLibraryTest::logText() const {
  std::ifstream in(_logFile);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

jstring StartedLibraryTest::jstr(const char* text) const { return env()->NewStringUTF(text); }

std::string StartedLibraryTest::className(jobject object) const {
  JNIEnv* e = env();
  jclass cls = e->GetObjectClass(object);
  jclass classClass = e->FindClass("java/lang/Class");
  jmethodID getName = e->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
  auto name = static_cast<jstring>(e->CallObjectMethod(cls, getName));
  // If getName threw, name is not read.
  std::string out = threw() ? "<threw>" : str(name);
  e->DeleteLocalRef(name);
  e->DeleteLocalRef(classClass);
  e->DeleteLocalRef(cls);
  return out;
}

std::string StartedLibraryTest::str(jstring text) const {
  if (threw() || text == nullptr) return "<null>";
  const char* chars = env()->GetStringUTFChars(text, nullptr);
  std::string out(chars);
  env()->ReleaseStringUTFChars(text, chars);
  return out;
}

bool StartedLibraryTest::threw() const {
  if (!env()->ExceptionCheck()) return false;
  env()->ExceptionDescribe();
  env()->ExceptionClear();
  return true;
}

}  // namespace tessary::testing
