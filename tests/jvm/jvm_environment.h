// A Java VM for tests of JNI code.
//
// The test process creates one VM with the project's classes on the class
// path and -Xcheck:jni. Everything the VM prints goes through a hook; a test
// during which the VM reported a JNI warning or error fails.
#ifndef TESSARY_TESTS_JVM_JVM_ENVIRONMENT_H_
#define TESSARY_TESTS_JVM_JVM_ENVIRONMENT_H_

#include <jni.h>

#include <string>

namespace tessary::testing {

// The VM and the environment of the main test thread.
JavaVM* testVm();
JNIEnv* testEnv();

// What the VM printed since the last call, and forget it.
std::string takeVmOutput();


}  // namespace tessary::testing

#endif  // TESSARY_TESTS_JVM_JVM_ENVIRONMENT_H_
