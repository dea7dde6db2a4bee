// main() for JVM-hosted GoogleTest binaries.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "jvm/jvm_environment.h"

namespace tessary::testing {

namespace {

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
std::mutex g_outputMutex;
std::string g_output;

// Receives every line the VM prints, through the vfprintf option. The text is formatted once into
// a fixed buffer and appended to g_output under the mutex, which it shares with takeVmOutput on
// the test thread. It is then echoed to the stream the VM chose, and the vsnprintf count is
// returned.
jint JNICALL captureVmOutput(FILE* stream, const char* format, va_list args) {
  char buffer[4096];
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  {
    std::lock_guard<std::mutex> hold(g_outputMutex);
    g_output.append(buffer);
  }
  fputs(buffer, stream);  // still shown, for the reader of the test log
  return n;
}

// Any one of these substrings anywhere in the captured text counts as a complaint.
bool hasJniComplaint(const std::string& output) {
  return output.find("WARNING in native method") != std::string::npos ||
         output.find("FATAL ERROR in native method") != std::string::npos ||
         output.find("JNI local refs") != std::string::npos ||
         output.find("JNI call made") != std::string::npos;
}

// Fails the test during which the VM complained about JNI use.
class JniComplaintListener : public ::testing::EmptyTestEventListener {
  // takeVmOutput also empties the buffer, so each test is judged only on what was printed since
  // the previous test ended.
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::string output = takeVmOutput();
    if (hasJniComplaint(output)) ADD_FAILURE() << "the VM reported JNI misuse:\n" << output;
  }
};

void createVm(const char* classPath) {
  std::string cp = std::string("-Djava.class.path=") + classPath;
  // The hook travels in extraInfo of the vfprintf option. Because ignoreUnrecognized is false, an
  // option the VM rejects makes creation fail instead of being skipped.
  std::vector<JavaVMOption> options = {
      {const_cast<char*>(cp.c_str()), nullptr},
      {const_cast<char*>("-Xcheck:jni"), nullptr},
      {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(captureVmOutput)},
      {const_cast<char*>("-Xss4m"), nullptr},
  };
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  args.ignoreUnrecognized = JNI_FALSE;
  void* env = nullptr;
  // A VM that cannot start ends the process with status 2 before any test runs.
  if (JNI_CreateJavaVM(&g_vm, &env, &args) != JNI_OK) {
    fprintf(stderr, "cannot create the Java VM\n");
    exit(2);
  }
  g_env = static_cast<JNIEnv*>(env);
}

}  // namespace

JavaVM* testVm() { return g_vm; }
JNIEnv* testEnv() { return g_env; }

std::string takeVmOutput() {
  std::lock_guard<std::mutex> hold(g_outputMutex);
  std::string out;
  out.swap(g_output);
  return out;
}


}  // namespace tessary::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Output the VM prints while starting stays in the buffer, so it is judged at the end of the
  // first test.
  tessary::testing::createVm(TESSARY_TEST_CLASSPATH);
  ::testing::UnitTest::GetInstance()->listeners().Append(new tessary::testing::JniComplaintListener);
  int rc = RUN_ALL_TESTS();
  // Leaves without DestroyJavaVM: the library's threads run until the process ends.
  fflush(stdout);
  fflush(stderr);
  // _exit skips atexit handlers and stdio flushing, which is why both streams are flushed first.
  // The test result becomes the exit status.
  _exit(rc);
}
