// Natives of sel/CAnyMap: a Java peer of a native map.
#include <jni.h>

#include <string>

#include "bridge/class_cache.h"
#include "bridge/java_strings.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "bridge/value_conversion.h"
#include "bridge/value_natives_support.h"
#include "bridge/value_peers.h"
#include "com_vesk_tessary_sel_CAnyMap.h"
#include "core/assert.h"
#include "core/log.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"

using namespace tessary;

namespace {

// Bundles the peer lookup cAnyMapValue with the name "CAnyMap"; the typed setAttribute,
// getAttribute, getDisplayHint and getAttributeNames natives reach the map and key only through
// it.
constexpr MapPeer kMap(&cAnyMapValue, "CAnyMap");

}  // namespace

extern "C" {

// Stores a fresh native Attributes map in the peer through cAnyMapNativePtr; the other natives
// read it back with cAnyMapValue.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyMap_create(JNIEnv* env, jobject self) {
  guardNative(env, [&] {
    storeNewHandle(env, self, javaCache(env).values.cAnyMapNativePtr, new Attributes());
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Z(
    JNIEnv* env, jobject self, jstring name, jboolean value) {
  // Booleans carry no display hint, so 0 is passed; only JNI_TRUE exactly counts as true.
  guardNative(env, [&] { kMap.set(env, self, name, value == JNI_TRUE, 0); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2II(
    JNIEnv* env, jobject self, jstring name, jint value, jint hint) {
  // Each primitive overload casts the Java value to the matching C++ type so kMap.set picks the
  // overload for that type; hint goes through unchanged.
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<int>(value), hint); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2JI(
    JNIEnv* env, jobject self, jstring name, jlong value, jint hint) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<long long>(value), hint); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2FI(
    JNIEnv* env, jobject self, jstring name, jfloat value, jint hint) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<float>(value), hint); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2DI(
    JNIEnv* env, jobject self, jstring name, jdouble value, jint hint) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<double>(value), hint); });
}

JNIEXPORT void JNICALL
Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Ljava_lang_String_2I(
    JNIEnv* env, jobject self, jstring name, jstring value, jint hint) {
  // The string is decoded to UTF-8 and stored with setAttribute. If decoding fails with no
  // exception pending (a null value), the name gets a default Any through addOrSetAttribute; with
  // an exception pending, the map is left unchanged and the exception reaches the Java caller.
  guardNative(env, [&] {
    kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) {
      std::string text;
      if (javaStringToUtf8(env, value, &text))
        map.setAttribute(n, text.c_str(), hint);
      else if (!env->ExceptionCheck())
        map.addOrSetAttribute(n, new Any(), hint);
    });
  });
}

JNIEXPORT void JNICALL
Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Lcom_vesk_tessary_Any_2I(
    JNIEnv* env, jobject self, jstring name, jobject value, jint hint) {
  // A CAny is stored as a copy of its value, an Attribute as what unmakeObjectFromAny returns. A
  // Java null, or a CAny with no native value, passes a null Any pointer to addAttribute.
  guardNative(env, [&] {
    kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) {
      jclass cAny = javaCache(env).values.cAny;
      jclass attribute = javaCache(env).framework.attribute;
      Any* v = nullptr;
      if (value == nullptr) {
        v = nullptr;
      } else if (env->IsInstanceOf(value, cAny)) {
        Any* held = cAnyValue(env, value);
        v = held != nullptr ? new Any(*held) : nullptr;
      } else if (env->IsInstanceOf(value, attribute)) {
        v = unmakeObjectFromAny(env, value);
      } else {
        // Neither CAny nor Attribute: the call is logged and returns before addAttribute, so the
        // map is unchanged.
        log(0, "Logic Error: CAnyMap.setAttribute() called with illegal value");
        TES_ASSERT(env->IsInstanceOf(value, cAny) || env->IsInstanceOf(value, attribute));
        return;
      }
      map.addAttribute(n, v, hint);
    });
  });
}

// Other objects have no place in a native map.
JNIEXPORT void JNICALL
Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Ljava_lang_Object_2I(
    JNIEnv*, jobject, jstring, jobject, jint) {}

JNIEXPORT void JNICALL
Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Lcom_vesk_tessary_sel_CAnyArray_2(
    JNIEnv* env, jobject self, jstring name, jobject array) {
  // A CAnyArray is stored by reference through an ObjRef, so later changes to that array show in
  // this map. The hint is always 0, and an array peer with no native array stores a default Any.
  guardNative(env, [&] {
    kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) {
      AnyArray* target = cAnyArrayValue(env, array);
      map.addAttribute(n, target != nullptr ? new Any(new ObjRef(target)) : new Any(), 0);
    });
  });
}

JNIEXPORT void JNICALL
Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Lcom_vesk_tessary_sel_CAnyMap_2(
    JNIEnv* env, jobject self, jstring name, jobject other) {
  guardNative(env, [&] {
    // A nested map is stored by reference too, but through addOrSetAttribute rather than
    // addAttribute; a null or closed other stores a default Any.
    kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) {
      Attributes* target = cAnyMapValue(env, other);
      map.addOrSetAttribute(n, target != nullptr ? new Any(new ObjRef(target)) : new Any(), 0);
    });
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyMap_setAlertAttribute(JNIEnv*, jobject,
                                                                          jstring, jobject) {}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAnyMap_getAttribute(JNIEnv* env,
                                                                        jobject self,
                                                                        jstring name) {
  // out stays Java null whenever withNamed does not run the lambda; otherwise it is a CAny made by
  // makeCAny directly from the map's entry for the name.
  return guardNative(env, jobject{}, [&] {
    jobject out = nullptr;
    kMap.withNamed(env, self, name,
                   [&](Attributes& map, const char* n) { out = makeCAny(env, map.getAttribute(n)); });
    return out;
  });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_sel_CAnyMap_getDisplayHint(JNIEnv* env, jobject self,
                                                                       jstring name) {
  // Both the lookup and its result live in kMap.displayHint; 0 is the value handed to guardNative
  // as its fallback.
  return guardNative(env, 0, [&] { return kMap.displayHint(env, self, name); });
}

JNIEXPORT jobjectArray JNICALL Java_com_vesk_tessary_sel_CAnyMap_getAttributeNames(JNIEnv* env,
                                                                                  jobject self) {
  return guardNative(env, jobjectArray{}, [&] { return kMap.names(env, self); });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_sel_CAnyMap_toJSON(JNIEnv* env, jobject self) {
  return guardNative(env, jstring{}, [&]() -> jstring {
    Attributes* map = cAnyMapValue(env, self);
    // A peer with no map gives Java null, not an empty JSON string.
    return map != nullptr ? takeJavaString(env, map->toJSON(nullptr)) : nullptr;
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_sel_CAnyMap_toHTTPQuery(JNIEnv* env, jobject self) {
  return guardNative(env, jstring{}, [&]() -> jstring {
    Attributes* map = cAnyMapValue(env, self);
    // How the query is encoded is up to Attributes::toHTTPQuery; this native only decides the
    // no-map case, which gives Java null.
    return map != nullptr ? takeJavaString(env, map->toHTTPQuery()) : nullptr;
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyMap_clear(JNIEnv* env, jobject self) {
  guardNative(env, [&] {
    // Clearing a peer with no map is a no-op.
    if (Attributes* map = cAnyMapValue(env, self)) map->clear();
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAnyMap_clone(JNIEnv* env, jobject self) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Attributes* map = cAnyMapValue(env, self);
    // The clone gets its own Attributes copy-constructed from this one; a peer with no map clones
    // to null.
    return map != nullptr ? makeCAnyMap(env, new Attributes(*map)) : nullptr;
  });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_sel_CAnyMap_size(JNIEnv* env, jobject self) {
  return guardNative(env, 0, [&] {
    Attributes* map = cAnyMapValue(env, self);
    // 0 both for an empty map and for a peer with no map.
    return map != nullptr ? map->size() : 0;
  });
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_sel_CAnyMap_equals(JNIEnv* env, jobject self,
                                                                   jobject other) {
  return guardNative(env, jboolean{JNI_FALSE}, [&] {
    if (other == nullptr || !env->IsInstanceOf(other, javaCache(env).values.cAnyMap))
      return jboolean{JNI_FALSE};
    Attributes* a = cAnyMapValue(env, self);
    Attributes* b = cAnyMapValue(env, other);
    // Equal when both peers hold maps that are the same object or compare equal with ==. A null or
    // non-CAnyMap argument is false, and so are two peers that both lack a map.
    bool equal = a != nullptr && b != nullptr && (a == b || *a == *b);
    return equal ? jboolean{JNI_TRUE} : jboolean{JNI_FALSE};
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyMap_close(JNIEnv* env, jclass, jlong handle) {
  // Static: it receives the stored handle value rather than the peer, and closeHandle frees what
  // create stored.
  guardNative(env, [&] { closeHandle(handle); });
}

}  // extern "C"

namespace tessary {

namespace {

// The setAttribute overloads share one name and differ only by signature. Java chooses among them
// by static type, so a value declared as Object reaches the empty Object overload even when it is
// a CAny. The CAnyArray and CAnyMap overloads take no hint.
const JNINativeMethod kMethods[] = {
    nativeMethod("setAttribute", "(Ljava/lang/String;Z)V",
                 Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Z),
    nativeMethod("setAttribute", "(Ljava/lang/String;II)V",
                 Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2II),
    nativeMethod("setAttribute", "(Ljava/lang/String;JI)V",
                 Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2JI),
    nativeMethod("setAttribute", "(Ljava/lang/String;FI)V",
                 Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2FI),
    nativeMethod("setAttribute", "(Ljava/lang/String;DI)V",
                 Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2DI),
    nativeMethod("setAttribute", "(Ljava/lang/String;Ljava/lang/String;I)V",
                 Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Ljava_lang_String_2I),
    nativeMethod(
        "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/Any;I)V",
        Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Lcom_vesk_tessary_Any_2I),
    nativeMethod("setAttribute", "(Ljava/lang/String;Ljava/lang/Object;I)V",
                 Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Ljava_lang_Object_2I),
    nativeMethod(
        "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/sel/CAnyArray;)V",
        Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Lcom_vesk_tessary_sel_CAnyArray_2),
    nativeMethod(
        "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/sel/CAnyMap;)V",
        Java_com_vesk_tessary_sel_CAnyMap_setAttribute__Ljava_lang_String_2Lcom_vesk_tessary_sel_CAnyMap_2),
    nativeMethod("getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;",
                 Java_com_vesk_tessary_sel_CAnyMap_getAttribute),
    nativeMethod("getDisplayHint", "(Ljava/lang/String;)I", Java_com_vesk_tessary_sel_CAnyMap_getDisplayHint),
    nativeMethod("getAttributeNames", "()[Ljava/lang/String;",
                 Java_com_vesk_tessary_sel_CAnyMap_getAttributeNames),
    nativeMethod("toJSON", "()Ljava/lang/String;", Java_com_vesk_tessary_sel_CAnyMap_toJSON),
    nativeMethod("clear", "()V", Java_com_vesk_tessary_sel_CAnyMap_clear),
    nativeMethod("clone", "()Ljava/lang/Object;", Java_com_vesk_tessary_sel_CAnyMap_clone),
    nativeMethod("close", "(J)V", Java_com_vesk_tessary_sel_CAnyMap_close),
    nativeMethod("size", "()I", Java_com_vesk_tessary_sel_CAnyMap_size),
    nativeMethod("toHTTPQuery", "()Ljava/lang/String;", Java_com_vesk_tessary_sel_CAnyMap_toHTTPQuery),
    nativeMethod("equals", "(Ljava/lang/Object;)Z", Java_com_vesk_tessary_sel_CAnyMap_equals),
    nativeMethod("setAlertAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/alert/Alert;)V",
                 Java_com_vesk_tessary_sel_CAnyMap_setAlertAttribute),
    nativeMethod("create", "()V", Java_com_vesk_tessary_sel_CAnyMap_create),
};

}  // namespace

// Table for com/vesk/tessary/sel/CAnyMap, registered with required set to true.
const NativeTable kCAnyMapNatives("com/vesk/tessary/sel/CAnyMap", kMethods, /*required=*/true);

}  // namespace tessary
