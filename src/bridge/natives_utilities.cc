// Natives over the utilities: TessaryImpl.makeGUID and
// TesFile.getEncodings.
#include <jni.h>

#include "bridge/java_strings.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "com_vesk_tessary_TesFile.h"
#include "com_vesk_tessary_TessaryImpl.h"
#include "core/encodings.h"
#include "core/guid.h"

using namespace tessary;

extern "C" {

// A new GUID text as a Java string.
JNIEXPORT jstring JNICALL Java_com_vesk_tessary_TessaryImpl_makeGUID(JNIEnv* env, jobject) {
  return guardNative(env, static_cast<jstring>(nullptr), [&]() -> jstring {
    char* guid = makeGuid();
    if (guid == nullptr) throw std::bad_alloc();
    jstring text = newJavaString(env, guid);
    freeGuid(guid);
    return text;
  });
}

// Every entry of the encoding table, in order (an empty array for an empty
// table).
JNIEXPORT jobjectArray JNICALL Java_com_vesk_tessary_TesFile_getEncodings(JNIEnv* env, jclass) {
  return guardNative(env, static_cast<jobjectArray>(nullptr), [&]() -> jobjectArray {
    return newJavaStringArray(env, _enc);
  });
}

}  // extern "C"

namespace tessary {

namespace {

const JNINativeMethod kTessaryImplUtilityMethods[] = {
    nativeMethod("makeGUID", "()Ljava/lang/String;", Java_com_vesk_tessary_TessaryImpl_makeGUID),
};

const JNINativeMethod kTesFileMethods[] = {
    nativeMethod("getEncodings", "()[Ljava/lang/String;",
                 Java_com_vesk_tessary_TesFile_getEncodings),
};

}  // namespace

const NativeTable kTessaryImplUtilityNatives("com/vesk/tessary/TessaryImpl",
                                             kTessaryImplUtilityMethods, /*required=*/false);

const NativeTable kTesFileNatives("com/vesk/tessary/TesFile", kTesFileMethods,
                                  /*required=*/false);

}  // namespace tessary
