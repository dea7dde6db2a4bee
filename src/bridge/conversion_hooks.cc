#include "bridge/conversion_hooks.h"

#include "bridge/jni_env.h"
#include "core/log.h"

namespace tessary {

namespace {
ConversionHooks g_hooks;

template <class T>
void take(T& slot, T value) {
  if (value != nullptr) slot = value;
}
}  // namespace

void setConversionHooks(const ConversionHooks& hooks) {
  take(g_hooks.complexToC, hooks.complexToC);
  take(g_hooks.complexToJava, hooks.complexToJava);
  take(g_hooks.makeScriptDate, hooks.makeScriptDate);
  take(g_hooks.readScriptDate, hooks.readScriptDate);
  take(g_hooks.deleteGlobalRef, hooks.deleteGlobalRef);
}

const ConversionHooks& conversionHooks() { return g_hooks; }

void releaseGlobalRef(jobject ref) {
  if (ref == nullptr) return;
  if (g_hooks.deleteGlobalRef != nullptr) {
    g_hooks.deleteGlobalRef(ref);
    return;
  }
  // The thread's own environment: a Java exception pending for the caller of
  // a native stays pending when a value goes during the call.
  if (JNIEnv* env = currentJniEnv())
    env->DeleteGlobalRef(ref);
  else
    log(_debug_java, kWarning, 0, 0, "Java: no environment to release a global reference on");
}

}  // namespace tessary
