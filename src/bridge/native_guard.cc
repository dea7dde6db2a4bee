#include "bridge/native_guard.h"

#include "core/log.h"

namespace tessary {

void throwJavaForCppException(JNIEnv* env, const char* what, bool outOfMemory) {
  log(_debug_java, kError, 0, 0, "Java: native failed: %s", what);
  if (env->ExceptionCheck()) return;  // the Java side's own exception goes first
  jclass cls = env->FindClass(outOfMemory ? "java/lang/OutOfMemoryError" : "java/lang/RuntimeException");
  if (cls == nullptr) return;  // FindClass left its own error pending
  env->ThrowNew(cls, what);
  env->DeleteLocalRef(cls);
}

}  // namespace tessary
