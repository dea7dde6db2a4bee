// Natives of Principal: the Java side's reads of its native principal copy.
// A closed object (handle 0) answers false, null or 0.
#include <jni.h>

#include <optional>
#include <string>

#include "bridge/class_cache.h"
#include "bridge/java_strings.h"
#include "bridge/jni_handle.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "bridge/principal_bridge.h"
#include "bridge/value_conversion.h"
#include "com_vesk_tessary_Principal.h"
#include "principal/principal.h"

using namespace tessary;

namespace {

// The login and system user texts the Java side asks for fit in 80 bytes.
constexpr unsigned kUserBytes = 80;
// Put in front of the Java caller's service name by getXLoginToken.
constexpr const char* kXLoginServicePrefix = "X-tes-";

// Null when the Java object is closed. Every native below checks for null and then answers false,
// null or 0.
const Principal* self(JNIEnv* env, jobject thiz) { return getPrincipal(env, thiz); }

// A Java String[] of the list, which is freed; null for none.
jobjectArray takeStringArray(JNIEnv* env, char** list) {
  // The list goes to freeList after the Java array is built, also when the list is null, so no
  // caller may use it afterwards.
  jobjectArray array = list != nullptr ? newJavaStringArray(env, list) : nullptr;
  Principal::freeList(list);
  return array;
}

using UserQuery = int (Principal::*)(char*, unsigned) const;

// Shared body of the two user reads. The member function fills a stack buffer of kUserBytes and
// returns 0 on success.
jstring user(JNIEnv* env, jobject thiz, UserQuery query) {
  const Principal* p = self(env, thiz);
  char text[kUserBytes];
  // A closed object or any nonzero status gives null. The buffer is read only after a 0 status.
  if (p == nullptr || (p->*query)(text, sizeof text) != 0) return nullptr;
  return newJavaString(env, text);
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_Principal_containsTessaryGroup(JNIEnv* env,
                                                                               jobject thiz,
                                                                               jstring group) {
  // A closed object or an unreadable group name answers false. The UTF-8 copy is passed on as a
  // string_view.
  return guardNative(env, static_cast<jboolean>(JNI_FALSE), [&]() -> jboolean {
    const Principal* p = self(env, thiz);
    std::string g;
    if (p == nullptr || !javaStringToUtf8(env, group, &g)) return JNI_FALSE;
    return p->containsTessaryGroup(std::string_view(g)) ? JNI_TRUE : JNI_FALSE;
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_Principal_getLoginUserS(JNIEnv* env,
                                                                        jobject thiz) {
  return guardNative(env, static_cast<jstring>(nullptr),
                     [&] { return user(env, thiz, &Principal::getLoginUser); });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_Principal_getTessaryDomain(JNIEnv* env,
                                                                           jobject thiz) {
  return guardNative(env, static_cast<jstring>(nullptr), [&]() -> jstring {
    const Principal* p = self(env, thiz);
    // getDomain's text goes straight into a new Java string, with no kUserBytes buffer in between.
    return p != nullptr ? newJavaString(env, p->getDomain()) : nullptr;
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_Principal_getTessaryUserS(JNIEnv* env,
                                                                          jobject thiz) {
  return guardNative(env, static_cast<jstring>(nullptr),
                     [&] { return user(env, thiz, &Principal::getTessaryUser); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_Principal_close(JNIEnv*, jclass, jlong handle) {
  // Unlike the other natives, this runs outside guardNative and deletes the Principal outright.
  // The handle is its only owner and must not be used after this call.
  delete fromHandle<Principal>(handle);
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_Principal_containsPrincipalName(JNIEnv* env,
                                                                                jobject thiz,
                                                                                jobject name) {
  return guardNative(env, static_cast<jboolean>(JNI_FALSE), [&]() -> jboolean {
    const Principal* p = self(env, thiz);
    if (p == nullptr || name == nullptr) return JNI_FALSE;
    // The name object is turned into text through its Java toString, whose method id comes from
    // the class cache.
    auto text =
        static_cast<jstring>(env->CallObjectMethod(name, javaCache(env).principal.toString));
    // If toString throws, its exception stays pending for the Java caller and the answer is false.
    if (env->ExceptionCheck()) return JNI_FALSE;
    std::string n;
    bool read = javaStringToUtf8(env, text, &n);
    // The local reference is dropped once it has been read, also when the read failed.
    if (text != nullptr) env->DeleteLocalRef(text);
    return read && p->containsPrincipalName(std::string_view(n)) ? JNI_TRUE : JNI_FALSE;
  });
}

// The first system group, name@qualifier, or null without one.
JNIEXPORT jstring JNICALL Java_com_vesk_tessary_Principal_getDefaultGroup(JNIEnv* env,
                                                                          jobject thiz) {
  return guardNative(env, static_cast<jstring>(nullptr), [&]() -> jstring {
    const Principal* p = self(env, thiz);
    std::optional<std::string_view> group = p != nullptr ? p->defaultGroup() : std::nullopt;
    // The view is copied with its explicit size, since it need not end in a NUL.
    return group ? newJavaString(env, group->data(), group->size()) : nullptr;
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_vesk_tessary_Principal_getTessaryGroups(JNIEnv* env,
                                                                               jobject thiz) {
  return guardNative(env, static_cast<jobjectArray>(nullptr), [&]() -> jobjectArray {
    const Principal* p = self(env, thiz);
    return p != nullptr ? takeStringArray(env, p->getTessaryGroups()) : nullptr;
  });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_Principal_getSessionId(JNIEnv* env, jobject thiz) {
  return guardNative(env, static_cast<jint>(0), [&]() -> jint {
    const Principal* p = self(env, thiz);
    // A closed object reads as session 0.
    return p != nullptr ? p->getSessionId() : 0;
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_vesk_tessary_Principal_getNativeUsers(JNIEnv* env,
                                                                             jobject thiz) {
  return guardNative(env, static_cast<jobjectArray>(nullptr), [&]() -> jobjectArray {
    const Principal* p = self(env, thiz);
    return p != nullptr ? takeStringArray(env, p->getNativeUsers()) : nullptr;
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_vesk_tessary_Principal_getNativeGroups(JNIEnv* env,
                                                                              jobject thiz,
                                                                              jstring nativeUser) {
  return guardNative(env, static_cast<jobjectArray>(nullptr), [&]() -> jobjectArray {
    const Principal* p = self(env, thiz);
    std::string u;
    // Null for a closed object or an unreadable user name. The user text is passed down as a C
    // string.
    if (p == nullptr || !javaStringToUtf8(env, nativeUser, &u)) return nullptr;
    return takeStringArray(env, p->getNativeGroups(u.c_str()));
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_vesk_tessary_Principal_getLoginGroups(JNIEnv* env,
                                                                             jobject thiz) {
  return guardNative(env, static_cast<jobjectArray>(nullptr), [&]() -> jobjectArray {
    const Principal* p = self(env, thiz);
    return p != nullptr ? takeStringArray(env, p->getLoginGroups()) : nullptr;
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_Principal_asAuthString(JNIEnv* env,
                                                                       jobject thiz) {
  return guardNative(env, static_cast<jstring>(nullptr), [&]() -> jstring {
    const Principal* p = self(env, thiz);
    // Uses takeJavaString for asAuthString's text, where getDomain and getEncodedString use
    // newJavaString.
    return p != nullptr ? takeJavaString(env, p->asAuthString()) : nullptr;
  });
}

// The whole token: the Java side gets it untruncated.
JNIEXPORT jstring JNICALL Java_com_vesk_tessary_Principal_getXLoginToken(JNIEnv* env,
                                                                         jobject thiz,
                                                                         jstring service) {
  return guardNative(env, static_cast<jstring>(nullptr), [&]() -> jstring {
    const Principal* p = self(env, thiz);
    std::string name;
    if (p == nullptr || !javaStringToUtf8(env, service, &name)) return nullptr;
    // For example, a service "mail" is looked up as "X-tes-mail".
    name.insert(0, kXLoginServicePrefix);
    // A one-entry list ended by nullptr. name lives in this lambda, so its text stays valid while
    // findNativeLogin runs.
    const char* const services[] = {name.c_str(), nullptr};
    Principal::NativeLogin found;
    // The second argument is passed as nullptr, and a service with no login gives null.
    if (!p->findNativeLogin(services, nullptr, &found)) return nullptr;
    // Built from the token's data and size, so the whole token reaches Java without relying on a
    // terminating NUL.
    return newJavaString(env, found.token.data(), found.token.size());
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_Principal_getEncodedString(JNIEnv* env,
                                                                           jobject thiz) {
  return guardNative(env, static_cast<jstring>(nullptr), [&]() -> jstring {
    const Principal* p = self(env, thiz);
    return p != nullptr ? newJavaString(env, p->getEncodedString()) : nullptr;
  });
}

}  // extern "C"

namespace tessary {

namespace {

// getLoginUserS, getTessaryUserS, getTessaryDomain and getEncodedString share the descriptor
// "()Ljava/lang/String;", so only the method name tells them apart.
const JNINativeMethod kPrincipalMethods[] = {
    nativeMethod("containsTessaryGroup", "(Ljava/lang/String;)Z",
                 Java_com_vesk_tessary_Principal_containsTessaryGroup),
    nativeMethod("getLoginUserS", "()Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getLoginUserS),
    nativeMethod("getTessaryDomain", "()Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getTessaryDomain),
    nativeMethod("getTessaryUserS", "()Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getTessaryUserS),
    nativeMethod("close", "(J)V", Java_com_vesk_tessary_Principal_close),
    nativeMethod("containsPrincipalName", "(Lcom/vesk/tessary/PrincipalName;)Z",
                 Java_com_vesk_tessary_Principal_containsPrincipalName),
    nativeMethod("getDefaultGroup", "()Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getDefaultGroup),
    nativeMethod("getTessaryGroups", "()[Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getTessaryGroups),
    nativeMethod("getSessionId", "()I", Java_com_vesk_tessary_Principal_getSessionId),
    nativeMethod("getNativeUsers", "()[Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getNativeUsers),
    nativeMethod("getNativeGroups", "(Ljava/lang/String;)[Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getNativeGroups),
    nativeMethod("getLoginGroups", "()[Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getLoginGroups),
    nativeMethod("asAuthString", "()Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_asAuthString),
    nativeMethod("getXLoginToken", "(Ljava/lang/String;)Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getXLoginToken),
    nativeMethod("getEncodedString", "()Ljava/lang/String;",
                 Java_com_vesk_tessary_Principal_getEncodedString),
};

}  // namespace

// Registers this table under the slash-separated class name.
const NativeTable kPrincipalNatives("com/vesk/tessary/Principal", kPrincipalMethods,
                                    /*required=*/false);

}  // namespace tessary
