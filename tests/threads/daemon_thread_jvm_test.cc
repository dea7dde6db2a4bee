// A daemon thread that calls into Java is attached to the VM on first use and
// detached when it ends, however it ends.
#include <gtest/gtest.h>
#include <jni.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "bridge/jni_env.h"
#include "bridge/jvm_fixture.h"
#include "threads/daemon_thread.h"
#include "threads/thread_java_env.h"
#include "threads/thread_test_util.h"

namespace tessary::testing {
namespace {

// Test fixture whose helper lists the VM's live threads by calling Thread.getAllStackTraces,
// taking the map's key set as an array and comparing each thread's name with the wanted one.
class DaemonThreadJvmTest : public StartedLibraryTest {
 protected:
  // Whether the VM has a live thread of this name.
  bool vmHasThread(const std::string& wanted) {
    JNIEnv* e = env();
    jclass threadClass = e->FindClass("java/lang/Thread");
    jmethodID all = e->GetStaticMethodID(threadClass, "getAllStackTraces", "()Ljava/util/Map;");
    jmethodID getName = e->GetMethodID(threadClass, "getName", "()Ljava/lang/String;");
    jobject map = e->CallStaticObjectMethod(threadClass, all);
    // Each call into Java that can throw is followed by threw(), and any exception makes the
    // answer false rather than going on with a null result.
    if (threw()) return false;
    jclass mapClass = e->FindClass("java/util/Map");
    jobject keys = e->CallObjectMethod(map, e->GetMethodID(mapClass, "keySet", "()Ljava/util/Set;"));
    if (threw()) return false;
    jclass setClass = e->FindClass("java/util/Set");
    auto array = static_cast<jobjectArray>(
        e->CallObjectMethod(keys, e->GetMethodID(setClass, "toArray", "()[Ljava/lang/Object;")));
    if (threw()) return false;
    bool found = false;
    // The loop stops at the first match through the !found condition.
    for (jsize i = 0; i < e->GetArrayLength(array) && !found; ++i) {
      jobject thread = e->GetObjectArrayElement(array, i);
      found = str(static_cast<jstring>(e->CallObjectMethod(thread, getName))) == wanted;
      // Each element's local reference is dropped inside the loop, so the number of local
      // references does not grow with the number of threads in the VM.
      e->DeleteLocalRef(thread);
    }
    // The casts give the braced list a single element type, jobject, so the class, map, set and
    // array references can all be deleted in one loop.
    for (jobject ref : {static_cast<jobject>(array), static_cast<jobject>(setClass), keys,
                        static_cast<jobject>(mapClass), map, static_cast<jobject>(threadClass)})
      e->DeleteLocalRef(ref);
    return found;
  }
};

// Attaches through the bridge, notes the name the VM gave it, and waits to
// be told to end.
class AttachingThread : public DaemonThread {
 public:
  // The flag is set in the constructor, before start(), so the thread knows when it begins whether
  // it deletes itself on exit.
  explicit AttachingThread(bool deleteOnExit) { setDeleteOnExit(deleteOnExit); }
  std::string vmName;
  bool sameEnvTwice = false;
  std::atomic<bool> end{false};

 protected:
  void run() override {
    // The second tesJniAttach call must return the same environment, and the thread's javaEnv()
    // must hold it too; sameEnvTwice records all three checks.
    JNIEnv* e = tesJniAttach();
    sameEnvTwice = e != nullptr && tesJniAttach() == e &&
                   javaEnv() != nullptr && javaEnv()->env() == e;
    if (e != nullptr) {
      jclass threadClass = e->FindClass("java/lang/Thread");
      jobject self = e->CallStaticObjectMethod(
          threadClass, e->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;"));
      if (!e->ExceptionCheck()) {
        auto name = static_cast<jstring>(
            e->CallObjectMethod(self, e->GetMethodID(threadClass, "getName", "()Ljava/lang/String;")));
        if (!e->ExceptionCheck() && name != nullptr) {
          const char* chars = e->GetStringUTFChars(name, nullptr);
          vmName = chars;
          e->ReleaseStringUTFChars(name, chars);
          e->DeleteLocalRef(name);
        }
      }
      // Clears any exception left by currentThread or getName so that none stays pending on this
      // thread while it waits.
      e->ExceptionClear();
      e->DeleteLocalRef(self);
      e->DeleteLocalRef(threadClass);
    }
    // Set only after vmName and sameEnvTwice are written, so the test can read them as soon as
    // start() returns.
    setInitialized();
    while (!end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST_F(DaemonThreadJvmTest, AttachedOnFirstUseAndDetachedWhenTheThreadEnds) {
  for (bool deleteOnExit : {false, true}) {
    auto* thread = new AttachingThread(deleteOnExit);
    char expected[64];
    // The test expects the VM to name the thread "DaemonThread-" followed by the object's address
    // as printed by %p.
    snprintf(expected, sizeof expected, "DaemonThread-%p", static_cast<void*>(thread));
    thread->start();
    EXPECT_EQ(thread->vmName, expected);
    EXPECT_TRUE(thread->sameEnvTwice);
    EXPECT_TRUE(vmHasThread(expected));
    // Lets run() leave its wait loop. After this, a self-deleting thread may already be freed, so
    // the test no longer touches it.
    thread->end = true;
    if (!deleteOnExit) {
      thread->join();
      delete thread;
    }
    // Polls, because detaching happens only as the thread finishes, which may come after the join
    // or, for a self-deleting thread, at any later time.
    EXPECT_TRUE(eventually([&] { return !vmHasThread(expected); }))
        << (deleteOnExit ? "self-deleting" : "joined") << " thread still attached";
  }
}

}  // namespace
}  // namespace tessary::testing
