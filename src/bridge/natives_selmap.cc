// Natives of sel/impl/SelMapCImpl (the native map scripts see as a Java
// map), and the TessaryImpl factories of native maps and arrays.
#include <jni.h>

#include <string>

#include "bridge/class_cache.h"
#include "bridge/java_strings.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "bridge/sel_conversion.h"
#include "bridge/value_conversion.h"
#include "bridge/value_natives_support.h"
#include "bridge/value_peers.h"
#include "com_vesk_tessary_TessaryImpl.h"
#include "com_vesk_tessary_sel_impl_SelMapCImpl.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"

using namespace tessary;

namespace {

// Binds the shared map helpers to selMapValue, which finds the Attributes behind a Java
// SelMapCImpl. The helpers also carry the class name given here.
constexpr MapPeer kMap(&selMapValue, "SelMapCImpl");

// The value stored under the name when it has the type; otherwise a
// NotFoundException (naming a missing name).
const Any* typedValue(JNIEnv* env, jobject self, jstring name, int type) {
  // Presence is tracked apart from the value. A missing key can then be named in the error, while
  // a present value of the wrong type is reported with the text "error".
  const Any* found = nullptr;
  bool present = false;
  std::string missing;
  kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) {
    present = map.hasAttribute(n);
    found = map.getAttribute(n);
    // The name is copied because it is needed after the callback returns.
    if (!present) missing = n;
  });
  // If withNamed fails, its exception stays pending and no second one is thrown.
  if (env->ExceptionCheck()) return nullptr;
  // Encoded values and other types never match, and there is no widening. For example, an Int32
  // stored under "n" and read through getLongAttribute (kAnyInt64) throws with "error".
  if (found != nullptr && !found->isEncoded() && found->getType() == type) return found;
  throwDirectoryError(env, kErrObjectNotFound, present ? "error" : missing.c_str(), nullptr);
  return nullptr;
}

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_create(JNIEnv* env, jclass) {
  // Static factory of an empty map, with the same body as TessaryImpl.createAttributes below.
  return guardNative(env, jobject{}, [&] { return makeSelMap(env, new Attributes()); });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_size(JNIEnv* env, jobject self) {
  return guardNative(env, 0, [&] {
    Attributes* map = selMapValue(env, self);
    // A closed map reports size 0.
    return map != nullptr ? map->size() : 0;
  });
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_containsKey(JNIEnv* env,
                                                                                 jobject self,
                                                                                 jobject key) {
  return guardNative(env, jboolean{JNI_FALSE}, [&] {
    Attributes* map = selMapValue(env, self);
    std::string name;
    // Keys that are null or not Java Strings answer false instead of raising.
    if (map == nullptr || key == nullptr ||
        !env->IsInstanceOf(key, javaCache(env).platform.string) ||
        !javaStringToUtf8(env, static_cast<jstring>(key), &name))
      return jboolean{JNI_FALSE};
    return map->hasAttribute(name.c_str()) ? jboolean{JNI_TRUE} : jboolean{JNI_FALSE};
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_get(JNIEnv* env, jobject self,
                                                                        jobject key) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Attributes* map = selMapValue(env, self);
    std::string name;
    if (map == nullptr || key == nullptr ||
        !env->IsInstanceOf(key, javaCache(env).platform.string) ||
        !javaStringToUtf8(env, static_cast<jstring>(key), &name))
      return nullptr;
    // Unlike a Java Map, a missing key throws a NotFoundException naming the key instead of
    // returning null.
    if (!map->hasAttribute(name.c_str())) {
      throwDirectoryError(env, kErrObjectNotFound, name.c_str(), nullptr);
      return nullptr;
    }
    jobject out = nullptr;
    // A nonzero status means the stored value could not become a Java object. That is reported as
    // not found with the text "error".
    if (toJavaObject(env, &out, map->getAttribute(name.c_str())) != 0) {
      throwDirectoryError(env, kErrObjectNotFound, "error", nullptr);
      return nullptr;
    }
    return out;
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_put(JNIEnv* env, jobject self,
                                                                        jstring name,
                                                                        jobject value) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    // The Java value is converted inside the callback and added under the name with hint 0.
    kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) {
      Any* v = nullptr;
      if (toCObject(env, value, &v) != 0) {
        throwDirectoryError(env, kErrMarshallError, "error", "Conversion to C object failed");
        return;
      }
      map.addAttribute(n, v, 0);
    });
    // Returns the value just stored, not any earlier one, or null once an exception is pending.
    return env->ExceptionCheck() ? nullptr : value;
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_remove(JNIEnv*, jobject,
                                                                           jobject) {
  return nullptr;
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_clear(JNIEnv* env, jobject self) {
  guardNative(env, [&] {
    // A closed map is left alone with no error.
    if (Attributes* map = selMapValue(env, self)) map->clear();
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2Z(
    JNIEnv* env, jobject self, jstring name, jboolean value) {
  // Setters without a hint parameter store hint 0. The cast chooses which overload of set the
  // value reaches.
  guardNative(env, [&] { kMap.set(env, self, name, value == JNI_TRUE, 0); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2I(
    JNIEnv* env, jobject self, jstring name, jint value) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<int>(value), 0); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2J(
    JNIEnv* env, jobject self, jstring name, jlong value) {
  // jlong is long or long long depending on the platform, so the cast fixes which overload is
  // chosen.
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<long long>(value), 0); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2F(
    JNIEnv* env, jobject self, jstring name, jfloat value) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<float>(value), 0); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2D(
    JNIEnv* env, jobject self, jstring name, jdouble value) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<double>(value), 0); });
}

static void setText(JNIEnv* env, jobject self, jstring name, jstring value, jint hint) {
  // Shared by both text setters. The value is read inside the callback, so its failures occur
  // while the name is held.
  kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) {
    std::string text;
    bool hasText = javaStringToUtf8(env, value, &text);
    // With an exception pending, the map is unchanged. A read that returns false without one still
    // sets the attribute, with a null text.
    if (!env->ExceptionCheck()) map.setAttribute(n, hasText ? text.c_str() : nullptr, hint);
  });
}

JNIEXPORT void JNICALL
Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2Ljava_lang_String_2(
    JNIEnv* env, jobject self, jstring name, jstring value) {
  guardNative(env, [&] { setText(env, self, name, value, 0); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2II(
    JNIEnv* env, jobject self, jstring name, jint value, jint hint) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<int>(value), hint); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2JI(
    JNIEnv* env, jobject self, jstring name, jlong value, jint hint) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<long long>(value), hint); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2FI(
    JNIEnv* env, jobject self, jstring name, jfloat value, jint hint) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<float>(value), hint); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2DI(
    JNIEnv* env, jobject self, jstring name, jdouble value, jint hint) {
  guardNative(env, [&] { kMap.set(env, self, name, static_cast<double>(value), hint); });
}

JNIEXPORT void JNICALL
Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2Ljava_lang_String_2I(
    JNIEnv* env, jobject self, jstring name, jstring value, jint hint) {
  guardNative(env, [&] { setText(env, self, name, value, hint); });
}

// Objects are stored behind a reference; a Java value that converts to a
// basic value (or null) is stored as that value.
JNIEXPORT void JNICALL
Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2Ljava_lang_Object_2I(
    JNIEnv* env, jobject self, jstring name, jobject value, jint hint) {
  guardNative(env, [&] {
    // Unlike put, this puts the converted value in place of any earlier one under the name, and it
    // keeps the given hint.
    kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) {
      Any* v = nullptr;
      if (toCObject(env, value, &v) != 0) {
        log(0, "CONV FAILED");
        throwDirectoryError(env, kErrMarshallError, "error", "Conversion to C object failed");
        return;
      }
      Translatable* obj = nullptr;
      // A value whose type is above kAnyUndefined and that gives up an object is rebuilt as a
      // reference, because getObjectAttribute reads only kAnyReference values.
      if (v != nullptr && v->getType() > kAnyUndefined && v->takeObject(&obj)) {
        // The converted holder's count is dropped once the object has been taken out of it.
        releaseRef(v);
        v = new Any(new ObjRef(obj));
      }
      // A null conversion stores an empty Any, so the name exists afterwards in either case.
      map.addOrSetAttribute(n, v != nullptr ? v : new Any(), hint);
    });
  });
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getBooleanAttribute(
    JNIEnv* env, jobject self, jstring name) {
  return guardNative(env, jboolean{JNI_FALSE}, [&] {
    // All typed getters go through typedValue. On a missing or mistyped value an exception is
    // pending, so Java discards the false or 0 returned.
    const Any* v = typedValue(env, self, name, kAnyBool);
    return v != nullptr && v->getBool() ? jboolean{JNI_TRUE} : jboolean{JNI_FALSE};
  });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getIntAttribute(JNIEnv* env,
                                                                                 jobject self,
                                                                                 jstring name) {
  return guardNative(env, 0, [&] {
    const Any* v = typedValue(env, self, name, kAnyInt32);
    return v != nullptr ? v->getInt32() : 0;
  });
}

JNIEXPORT jlong JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getLongAttribute(JNIEnv* env,
                                                                                   jobject self,
                                                                                   jstring name) {
  return guardNative(env, jlong{0}, [&] {
    const Any* v = typedValue(env, self, name, kAnyInt64);
    return v != nullptr ? static_cast<jlong>(v->getInt64()) : jlong{0};
  });
}

JNIEXPORT jfloat JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getFloatAttribute(JNIEnv* env,
                                                                                     jobject self,
                                                                                     jstring name) {
  return guardNative(env, 0.0f, [&] {
    const Any* v = typedValue(env, self, name, kAnyFloat);
    return v != nullptr ? v->getFloat() : 0.0f;
  });
}

JNIEXPORT jdouble JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getDoubleAttribute(
    JNIEnv* env, jobject self, jstring name) {
  return guardNative(env, 0.0, [&] {
    const Any* v = typedValue(env, self, name, kAnyDouble);
    return v != nullptr ? v->getDouble() : 0.0;
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getStringAttribute(
    JNIEnv* env, jobject self, jstring name) {
  return guardNative(env, jstring{}, [&]() -> jstring {
    const Any* v = typedValue(env, self, name, kAnyString);
    return v != nullptr ? newJavaString(env, v->getText()) : nullptr;
  });
}

// An array the map holds (directly or by reference) as a peer sharing it.
JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getAnyArrayAttribute(
    JNIEnv* env, jobject self, jstring name) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Any* v = nullptr;
    bool present = false;
    std::string text;
    kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) {
      present = map.hasAttribute(n);
      v = map.getAttribute(n);
      // The name is copied so that the error below can still use it after the callback.
      text = n;
    });
    if (env->ExceptionCheck()) return nullptr;
    // Anything that is not an array throws NotFound, including a present value of another type. A
    // missing key is named in the error; any other case says "error".
    Translatable* array = v != nullptr ? v->getObjectOf(OBJ_ANYARRAY_ID) : nullptr;
    if (array == nullptr) {
      throwDirectoryError(env, kErrObjectNotFound, present ? "error" : text.c_str(), nullptr);
      return nullptr;
    }
    // The cast relies on getObjectOf having matched OBJ_ANYARRAY_ID.
    return makeCAnyArray(env, static_cast<AnyArray*>(array));
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getObjectAttribute(
    JNIEnv* env, jobject self, jstring name) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Any* v = nullptr;
    // No exception check follows. A failure inside withNamed leaves v null, which leads to the
    // null return below.
    kMap.withNamed(env, self, name, [&](Attributes& map, const char* n) { v = map.getAttribute(n); });
    // An absent value, or one not of kAnyReference, returns null with only a log line and no Java
    // exception.
    if (v == nullptr || v->getType() != kAnyReference) {
      log(0, "LOGIC error: objects in attributes must be wrapped by ObjRef");
      return nullptr;
    }
    jobject out = nullptr;
    // Uses selToJavaObject, not the toJavaObject that get uses. A nonzero status throws a marshall
    // error.
    if (selToJavaObject(env, &out, v) != 0) {
      log(0, "LOGIC error: object not convertable to java");
      throwDirectoryError(env, kErrMarshallError, "error", "Conversion to java object failed");
      return nullptr;
    }
    return out;
  });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getDisplayHint(JNIEnv* env,
                                                                                jobject self,
                                                                                jstring name) {
  // Delegates to the shared map helper, which reads the map behind self.
  return guardNative(env, 0, [&] { return kMap.displayHint(env, self, name); });
}

JNIEXPORT jobjectArray JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_getAttributeNames(
    JNIEnv* env, jobject self) {
  return guardNative(env, jobjectArray{}, [&] { return kMap.names(env, self); });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_toString(JNIEnv* env,
                                                                             jobject self) {
  return guardNative(env, jstring{}, [&]() -> jstring {
    Attributes* map = selMapValue(env, self);
    // toString is called with nullptr, and takeJavaString turns its text into the Java result.
    return map != nullptr ? takeJavaString(env, map->toString(nullptr)) : nullptr;
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_clone(JNIEnv* env,
                                                                          jobject self) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Attributes* map = selMapValue(env, self);
    // The copy is made with Attributes' copy constructor and wrapped in a new peer with its own
    // handle.
    return map != nullptr ? makeSelMap(env, new Attributes(*map)) : nullptr;
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_impl_SelMapCImpl_close(JNIEnv* env, jclass,
                                                                       jlong handle) {
  // The raw handle passed to the static close goes straight to closeHandle.
  guardNative(env, [&] { closeHandle(handle); });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_TessaryImpl_createAttributes(JNIEnv* env, jobject) {
  // Instance factory with the same body as SelMapCImpl.create.
  return guardNative(env, jobject{}, [&] { return makeSelMap(env, new Attributes()); });
}

// A new empty native array (a CAnyArray peer).
JNIEXPORT jobject JNICALL Java_com_vesk_tessary_TessaryImpl_createAnyArray(JNIEnv* env, jobject) {
  return guardNative(env, jobject{}, [&] { return makeCAnyArray(env, new AnyArray()); });
}

}  // extern "C"

namespace tessary {

namespace {

// setAttribute appears twelve times, and the descriptor picks the overload. For example,
// "(Ljava/lang/String;JI)V" binds the variant taking a long value and a hint.
const JNINativeMethod kSelMapMethods[] = {
    nativeMethod("close", "(J)V", Java_com_vesk_tessary_sel_impl_SelMapCImpl_close),
    nativeMethod("size", "()I", Java_com_vesk_tessary_sel_impl_SelMapCImpl_size),
    nativeMethod("containsKey", "(Ljava/lang/Object;)Z",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_containsKey),
    nativeMethod("get", "(Ljava/lang/Object;)Ljava/lang/Object;",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_get),
    nativeMethod("put", "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/Object;",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_put),
    nativeMethod("remove", "(Ljava/lang/Object;)Ljava/lang/Object;",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_remove),
    nativeMethod("clear", "()V", Java_com_vesk_tessary_sel_impl_SelMapCImpl_clear),
    nativeMethod("setAttribute", "(Ljava/lang/String;Z)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2Z),
    nativeMethod("setAttribute", "(Ljava/lang/String;I)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2I),
    nativeMethod("setAttribute", "(Ljava/lang/String;J)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2J),
    nativeMethod("setAttribute", "(Ljava/lang/String;F)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2F),
    nativeMethod("setAttribute", "(Ljava/lang/String;D)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2D),
    nativeMethod("setAttribute", "(Ljava/lang/String;Ljava/lang/String;)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2Ljava_lang_String_2),
    nativeMethod("setAttribute", "(Ljava/lang/String;II)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2II),
    nativeMethod("setAttribute", "(Ljava/lang/String;JI)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2JI),
    nativeMethod("setAttribute", "(Ljava/lang/String;FI)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2FI),
    nativeMethod("setAttribute", "(Ljava/lang/String;DI)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2DI),
    nativeMethod("setAttribute", "(Ljava/lang/String;Ljava/lang/String;I)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2Ljava_lang_String_2I),
    nativeMethod("setAttribute", "(Ljava/lang/String;Ljava/lang/Object;I)V",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_setAttribute__Ljava_lang_String_2Ljava_lang_Object_2I),
    nativeMethod("getBooleanAttribute", "(Ljava/lang/String;)Z",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getBooleanAttribute),
    nativeMethod("getIntAttribute", "(Ljava/lang/String;)I",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getIntAttribute),
    nativeMethod("getLongAttribute", "(Ljava/lang/String;)J",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getLongAttribute),
    nativeMethod("getFloatAttribute", "(Ljava/lang/String;)F",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getFloatAttribute),
    nativeMethod("getDoubleAttribute", "(Ljava/lang/String;)D",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getDoubleAttribute),
    nativeMethod("getStringAttribute", "(Ljava/lang/String;)Ljava/lang/String;",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getStringAttribute),
    nativeMethod("getAnyArrayAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/AnyArray;",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getAnyArrayAttribute),
    nativeMethod("getObjectAttribute", "(Ljava/lang/String;)Ljava/lang/Object;",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getObjectAttribute),
    nativeMethod("getDisplayHint", "(Ljava/lang/String;)I",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getDisplayHint),
    nativeMethod("getAttributeNames", "()[Ljava/lang/String;",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_getAttributeNames),
    nativeMethod("toString", "()Ljava/lang/String;",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_toString),
    nativeMethod("clone", "()Ljava/lang/Object;", Java_com_vesk_tessary_sel_impl_SelMapCImpl_clone),
    nativeMethod("create", "()Lcom/vesk/tessary/sel/impl/SelMapCImpl;",
                 Java_com_vesk_tessary_sel_impl_SelMapCImpl_create),
};

// Both descriptors return interface types. The objects come from makeSelMap and makeCAnyArray.
const JNINativeMethod kFactoryMethods[] = {
    nativeMethod("createAttributes", "()Lcom/vesk/tessary/Attributes;",
                 Java_com_vesk_tessary_TessaryImpl_createAttributes),
    nativeMethod("createAnyArray", "()Lcom/vesk/tessary/AnyArray;",
                 Java_com_vesk_tessary_TessaryImpl_createAnyArray),
};

}  // namespace

// The two tables are registered separately, one for each Java class, although their functions
// share this file.
const NativeTable kSelMapCImplNatives("com/vesk/tessary/sel/impl/SelMapCImpl", kSelMapMethods,
                                      /*required=*/false);
const NativeTable kTessaryImplValueNatives("com/vesk/tessary/TessaryImpl", kFactoryMethods,
                                           /*required=*/false);

}  // namespace tessary
