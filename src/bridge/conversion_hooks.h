// Conversions between Java and native values that need subsystems not built
// yet: objects walked through messages, the expression language's dates and
// Java object references, and the release of global references from threads
// without a VM environment. These are stand-ins, not hooks: every subsystem
// they reach sits below the bridge, so each member is replaced by a direct
// call when its subsystem lands (named beside it). Until then the conversion
// gives no result (or, for dates, a 64-bit date value; for global
// references, a release on the calling thread when it has an environment).
#ifndef TESSARY_BRIDGE_CONVERSION_HOOKS_H_
#define TESSARY_BRIDGE_CONVERSION_HOOKS_H_

#include <jni.h>

namespace tessary {

class Any;
class Translatable;

struct ConversionHooks {
  // A Java object of a class without a direct conversion to a new value;
  // returns 0 or a directory error code. Becomes a direct call with the
  // object conversion through messages.
  int (*complexToC)(JNIEnv* env, jobject obj, Any** out, const char* className) = nullptr;
  // A value without a direct Java form to a new Java object (local
  // reference). Becomes a direct call with the object conversion through
  // messages.
  int (*complexToJava)(JNIEnv* env, jobject* out, const Any* value) = nullptr;
  // A new expression-language date of the milliseconds since 1970 UTC.
  // This and the next become direct calls with the expression language's
  // built-in objects.
  Translatable* (*makeScriptDate)(long long millis) = nullptr;
  // The milliseconds of an expression-language date (object id 9300).
  bool (*readScriptDate)(const Translatable* date, long long* millis) = nullptr;
  // Releases a global reference from any thread. Becomes a direct call with
  // the Java helper thread.
  void (*deleteGlobalRef)(jobject ref) = nullptr;
};

// Installs the members that are set in `hooks` (null members leave the
// installed ones alone). Call while the library starts.
void setConversionHooks(const ConversionHooks& hooks);
const ConversionHooks& conversionHooks();

// Releases a global reference from any thread: through deleteGlobalRef when
// installed, else on the calling thread's environment (logged when it has
// none).
void releaseGlobalRef(jobject ref);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_CONVERSION_HOOKS_H_
