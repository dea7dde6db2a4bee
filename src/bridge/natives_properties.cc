// Natives of TessaryProperties: the Java side's typed reads of the
// properties file.
#include <jni.h>

#include <string>

#include "bridge/java_strings.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "com_vesk_tessary_TessaryProperties.h"
#include "core/properties.h"

using namespace tessary;

namespace {

// The key's text; false for a null key or a failed read (its exception is
// then pending and the caller returns at once).
bool keyText(JNIEnv* env, jstring key, std::string* out) {
  // A null key is refused before any conversion, so no exception is pending in that case.
  // getStringProperty relies on this to tell a null key from a failed read.
  return key != nullptr && javaStringToUtf8(env, key, out);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_vesk_tessary_TessaryProperties_getIntProperty(JNIEnv* env, jclass,
                                                                               jstring key,
                                                                               jint def) {
  // The Java default comes back unchanged for a null or unreadable key. It is also passed down to
  // be used when the file lacks the key.
  return guardNative(env, def, [&]() -> jint {
    std::string k;
    if (!keyText(env, key, &k)) return def;
    return s_getIntProperty(k.c_str(), def);
  });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_TessaryProperties_getLevelProperty(JNIEnv* env,
                                                                                 jclass,
                                                                                 jstring key,
                                                                                 jint def) {
  // Same path as getIntProperty, read through s_getLevelProperty.
  return guardNative(env, def, [&]() -> jint {
    std::string k;
    if (!keyText(env, key, &k)) return def;
    return s_getLevelProperty(k.c_str(), def);
  });
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_TessaryProperties_getBooleanProperty(
    JNIEnv* env, jclass, jstring key, jboolean def) {
  return guardNative(env, def, [&]() -> jboolean {
    std::string k;
    if (!keyText(env, key, &k)) return def;
    // Only JNI_TRUE counts as a true default. The native bool result is mapped back to JNI_TRUE or
    // JNI_FALSE.
    return s_getBoolProperty(k.c_str(), def == JNI_TRUE) ? JNI_TRUE : JNI_FALSE;
  });
}

JNIEXPORT jdouble JNICALL Java_com_vesk_tessary_TessaryProperties_getDoubleProperty(
    JNIEnv* env, jclass, jstring key, jdouble def) {
  return guardNative(env, def, [&]() -> jdouble {
    std::string k;
    if (!keyText(env, key, &k)) return def;
    return s_getDoubleProperty(k.c_str(), def);
  });
}

// The value, or the default when the key is absent (null when that is null
// too). The default goes back as the caller's own string object.
JNIEXPORT jstring JNICALL Java_com_vesk_tessary_TessaryProperties_getStringProperty(
    JNIEnv* env, jclass, jstring key, jstring def) {
  return guardNative(env, static_cast<jstring>(nullptr), [&]() -> jstring {
    std::string k;
    if (!keyText(env, key, &k)) {
      // A failed read has its exception pending and returns null; a null key returns the default.
      if (env->ExceptionCheck()) return nullptr;
      return def;
    }
    // Asked with a null default, so an absent key shows up here as null. The Java default object
    // is then returned as it is, with no new string made.
    char* value = s_getStringProperty(k.c_str(), nullptr);
    if (value == nullptr) return def;
    jstring text = newJavaString(env, value);
    // The native value is freed only after the Java string has been built from it.
    s_freeStringProperty(value);
    return text;
  });
}

}  // extern "C"

namespace tessary {

namespace {

// getIntProperty and getLevelProperty share the descriptor "(Ljava/lang/String;I)I", so only the
// name tells them apart.
const JNINativeMethod kTessaryPropertiesMethods[] = {
    nativeMethod("getIntProperty", "(Ljava/lang/String;I)I",
                 Java_com_vesk_tessary_TessaryProperties_getIntProperty),
    nativeMethod("getStringProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                 Java_com_vesk_tessary_TessaryProperties_getStringProperty),
    nativeMethod("getBooleanProperty", "(Ljava/lang/String;Z)Z",
                 Java_com_vesk_tessary_TessaryProperties_getBooleanProperty),
    nativeMethod("getLevelProperty", "(Ljava/lang/String;I)I",
                 Java_com_vesk_tessary_TessaryProperties_getLevelProperty),
    nativeMethod("getDoubleProperty", "(Ljava/lang/String;D)D",
                 Java_com_vesk_tessary_TessaryProperties_getDoubleProperty),
};

}  // namespace

const NativeTable kTessaryPropertiesNatives("com/vesk/tessary/TessaryProperties",
                                            kTessaryPropertiesMethods, /*required=*/false);

}  // namespace tessary
