// Natives of regex/VeskPattern: a compiled pattern whose _nativePtr holds one
// count on the native pattern, also when the text did not compile (the
// pattern then keeps the reason).
#include <jni.h>

#include <string>

#include "bridge/class_cache.h"
#include "bridge/java_strings.h"
#include "bridge/jni_handle.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "com_vesk_tessary_regex_VeskPattern.h"
#include "sel/vesk_pattern.h"
#include "values/obj_ref.h"

using namespace tessary;

namespace {

// Reads the native pointer from the field cached as veskPatternNativePtr. Every native below
// treats a null result as a closed pattern and answers its fallback without touching native
// memory.
const VeskPattern* patternOf(JNIEnv* env, jobject self) {
  return heldObject<VeskPattern>(env, self, javaCache(env).varSets.veskPatternNativePtr);
}

}  // namespace

extern "C" {

// Static factory. The text is compiled whatever its content, so a bad pattern still yields a Java
// object whose isError and getErrorMessage report the reason, instead of a thrown error.
JNIEXPORT jobject JNICALL Java_com_vesk_tessary_regex_VeskPattern_createPattern(JNIEnv* env,
                                                                                 jclass,
                                                                                 jstring text,
                                                                                 jint flags) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    std::string pattern;
    // If the text cannot be read, null is returned before any native pattern is allocated.
    if (!javaStringToUtf8(env, text, &pattern)) return nullptr;
    const VarSetMembers& k = javaCache(env).varSets;
    auto* compiled = new VeskPattern(pattern, flags);
    // The count is taken before the Java constructor receives the handle. The object holding
    // _nativePtr therefore owns exactly this one count, and close later gives it back.
    holdRef(compiled);
    jobject out = env->NewObject(k.veskPattern, k.veskPatternInit, toHandle(compiled));
    // When NewObject fails, no Java object owns the handle, so the count taken above is dropped
    // here.
    if (out == nullptr) releaseRef(compiled);
    return out;
  });
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_regex_VeskPattern_isError(JNIEnv* env,
                                                                          jobject self) {
  return guardNative(env, jboolean{JNI_TRUE}, [&] {
    const VeskPattern* pattern = patternOf(env, self);
    // A closed pattern counts as an error, which is also the guard's default answer.
    return pattern == nullptr || pattern->isError() ? jboolean{JNI_TRUE} : jboolean{JNI_FALSE};
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_regex_VeskPattern_getErrorMessage(JNIEnv* env,
                                                                                  jobject self) {
  return guardNative(env, jstring{}, [&]() -> jstring {
    const VeskPattern* pattern = patternOf(env, self);
    // Null both for a closed pattern and for one that compiled, so a caller tells them apart only
    // through isError.
    if (pattern == nullptr || !pattern->isError()) return nullptr;
    return newJavaString(env, pattern->errorMessage());
  });
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_regex_VeskPattern_matches(JNIEnv* env,
                                                                          jobject self,
                                                                          jstring text) {
  return guardNative(env, jboolean{JNI_FALSE}, [&] {
    const VeskPattern* pattern = patternOf(env, self);
    std::string subject;
    // A closed pattern or an unreadable subject answers false; this code raises no exception of
    // its own.
    if (pattern == nullptr || !javaStringToUtf8(env, text, &subject)) return jboolean{JNI_FALSE};
    return pattern->matches(subject) ? jboolean{JNI_TRUE} : jboolean{JNI_FALSE};
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_regex_VeskPattern_close(JNIEnv* env, jclass,
                                                                    jlong handle) {
  // Static and given the raw handle, so it does not read the Java field. It drops the one count
  // that createPattern gave the Java object.
  guardNative(env, [&] { releaseRef(fromHandle<VeskPattern>(handle)); });
}

}  // extern "C"

namespace tessary {

namespace {

// Binds Java method names and descriptors to the functions above, and each descriptor must match
// its Java declaration. For example, close takes a long handle and returns void, written "(J)V".
const JNINativeMethod kPatternMethods[] = {
    nativeMethod("createPattern", "(Ljava/lang/String;I)Lcom/vesk/tessary/regex/VeskPattern;",
                 Java_com_vesk_tessary_regex_VeskPattern_createPattern),
    nativeMethod("isError", "()Z", Java_com_vesk_tessary_regex_VeskPattern_isError),
    nativeMethod("getErrorMessage", "()Ljava/lang/String;",
                 Java_com_vesk_tessary_regex_VeskPattern_getErrorMessage),
    nativeMethod("matches", "(Ljava/lang/String;)Z",
                 Java_com_vesk_tessary_regex_VeskPattern_matches),
    nativeMethod("close", "(J)V", Java_com_vesk_tessary_regex_VeskPattern_close),
};

}  // namespace

const NativeTable kVeskPatternNatives("com/vesk/tessary/regex/VeskPattern", kPatternMethods,
                                      /*required=*/false);

}  // namespace tessary
