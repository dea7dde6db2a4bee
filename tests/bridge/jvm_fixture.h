// A started library in the test VM, with a log file per test.
#ifndef TESSARY_TESTS_BRIDGE_JVM_FIXTURE_H_
#define TESSARY_TESTS_BRIDGE_JVM_FIXTURE_H_

#include <gtest/gtest.h>
#include <jni.h>

#include <filesystem>
#include <string>

namespace tessary::testing {

class StartedLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  JNIEnv* env() const;
  std::string logText() const;
  // A new local string.
  jstring jstr(const char* text) const;
  // getClass().getName() of an object.
  std::string className(jobject object) const;
  // The text of a Java string ("<null>" for null).
  std::string str(jstring text) const;
  // True (and the exception described and cleared) when a call into Java threw.
  bool threw() const;

  std::filesystem::path _dir;
  std::filesystem::path _logFile;
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_BRIDGE_JVM_FIXTURE_H_
