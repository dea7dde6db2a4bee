/*
 * Finds the JNIEnv usable on the calling thread. javaVm looks up the process's VM under a mutex
 * and caches it once found, so a call made before any VM exists is simply retried on the next
 * call. currentJniEnv asks the VM first; failing that, tesJniAttach uses a library thread's stored
 * environment, attaching the thread on its first use, or else the environment another thread
 * recorded through tesSetEnv.
 */
#include "bridge/jni_env.h"

#include <cstdio>
#include <mutex>

#include "core/log.h"
#include "threads/thread_java_env.h"

namespace tessary {

namespace {

// Set by tesSetEnv; consulted only for threads that have no ThreadJavaEnv.
thread_local JNIEnv* t_recordedEnv = nullptr;

JavaVM* fetchVm() {
  JavaVM* vm = nullptr;
  jsize count = 0;
  if (JNI_GetCreatedJavaVMs(&vm, 1, &count) != JNI_OK || count < 1) return nullptr;
  return vm;
}

void detachCurrentThread() {
  if (JavaVM* vm = javaVm()) vm->DetachCurrentThread();
}

JNIEnv* attachLibraryThread(ThreadJavaEnv* thread) {
  JavaVM* vm = javaVm();
  if (vm == nullptr) return nullptr;
  char name[64];
  // The owner's address gives each attached thread a distinct name.
  snprintf(name, sizeof name, "DaemonThread-%p", thread->owner());
  JavaVMAttachArgs args{JNI_VERSION_1_6, name, nullptr};
  void* env = nullptr;
  // As a daemon thread of the VM: the library's threads run until the process
  // ends and must not keep the VM from exiting.
  if (vm->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK) return nullptr;
  thread->setEnv(env, detachCurrentThread);
  return static_cast<JNIEnv*>(env);
}

}  // namespace

JavaVM* javaVm() {
  static JavaVM* vm = nullptr;
  static std::mutex m;
  std::lock_guard<std::mutex> hold(m);
  if (vm == nullptr) vm = fetchVm();
  return vm;
}

JNIEnv* currentJniEnv() {
  JavaVM* vm = javaVm();
  void* env = nullptr;
  if (vm != nullptr && vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK) return static_cast<JNIEnv*>(env);
  return tesJniAttach();
}

}  // namespace tessary

extern "C" void tesSetEnv(JNIEnv* env) { tessary::t_recordedEnv = env; }

extern "C" JNIEnv* tesJniAttach() {
  using namespace tessary;
  JNIEnv* env = nullptr;
  if (ThreadJavaEnv* thread = ThreadJavaEnv::current()) {
    env = static_cast<JNIEnv*>(thread->env());
    if (env == nullptr) env = attachLibraryThread(thread);
  } else {
    env = t_recordedEnv;
    if (env == nullptr)
      log(_debug_java, kWarning, 0, 0, "WARNING: Caller to tesJniAttach() is not a daemon thread");
  }
  // Cleared here, so every caller starts with no exception pending.
  if (env != nullptr && env->ExceptionCheck()) env->ExceptionClear();
  return env;
}
