// Natives of TesLibrary (bound by exported name) and TessaryImpl.log.
#include <jni.h>

#include <string>

#include "bridge/class_cache.h"
#include "bridge/java_strings.h"
#include "bridge/library_entry.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "com_vesk_tessary_TesLibrary.h"
#include "com_vesk_tessary_TessaryImpl.h"
#include "core/log.h"

using namespace tessary;

extern "C" {

JNIEXPORT jint JNICALL Java_com_vesk_tessary_TesLibrary_start(JNIEnv* env, jclass) {
  return guardNative(env, 0, [&] {
    tessary_init();
    javaCache(env);  // filled now unless a native that ran before filled it
    return 0;
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_TesLibrary_logToStdout(JNIEnv* env, jclass) {
  guardNative(env, [] { copyLogToStdout(); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_TesLibrary_setLog(JNIEnv* env, jclass, jstring path) {
  guardNative(env, [&] {
    // Standard UTF-8, as file names are: the modified form would spell a
    // character outside the BMP as a name no other program finds.
    std::string text;
    if (!javaStringToUtf8(env, path, &text) && path != nullptr) return;  // already thrown
    const char* name = path != nullptr ? text.c_str() : nullptr;
    if (setLog(name) != 0)
      log(_debug_java, kWarning, 0, 0, "Java: setLog: path longer than %d characters: %s",
          kMaxLogPath, name);
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_TessaryImpl_log(JNIEnv* env, jobject, jstring text) {
  guardNative(env, [&] {
    std::string utf8;
    if (javaStringToUtf8(env, text, &utf8, NulForm::kReplaced) && !utf8.empty())
      log(0, "%s", utf8.c_str());
  });
}

}  // extern "C"

namespace tessary {

namespace {
const JNINativeMethod kTessaryImplMethods[] = {
    nativeMethod("log", "(Ljava/lang/String;)V", Java_com_vesk_tessary_TessaryImpl_log),
};
}  // namespace

const NativeTable kTessaryImplNatives("com/vesk/tessary/TessaryImpl", kTessaryImplMethods,
                                      /*required=*/false);

}  // namespace tessary
