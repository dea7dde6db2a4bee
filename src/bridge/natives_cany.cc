// Natives of sel/CAny: a Java peer of one value.
#include <jni.h>

#include "bridge/java_strings.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "bridge/sel_conversion.h"
#include "bridge/value_conversion.h"
#include "bridge/value_peers.h"
#include "com_vesk_tessary_sel_CAny.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"

using namespace tessary;

namespace {

// The value of a peer if it holds exactly this type; otherwise TypeException.
Any* typed(JNIEnv* env, jobject self, int type) {
  // A closed peer, an encoded value or a different type all throw the same TypeException; the
  // caller then returns its zero value with the exception pending.
  Any* v = cAnyValue(env, self);
  if (v != nullptr && !v->isEncoded() && v->getType() == type) return v;
  throwTypeException(env);
  return nullptr;
}

// The map or array the value of a CAny holds directly or refers to.
Translatable* objectOfPeer(JNIEnv* env, jobject self, int objectId) {
  Any* v = cAnyValue(env, self);
  // Null for a closed peer or for a value holding no such object, which getArray and getMap turn
  // into a TypeException.
  return v != nullptr ? v->getObjectOf(objectId) : nullptr;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_vesk_tessary_sel_CAny_getType(JNIEnv* env, jobject self) {
  // A peer without a value reports type 0, with no exception.
  return guardNative(env, 0, [&] {
    Any* v = cAnyValue(env, self);
    return v != nullptr ? v->getType() : 0;
  });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_sel_CAny_getMtsType(JNIEnv* env, jobject self) {
  // No type check: the subtype of whatever value the peer holds, 0 for none.
  return guardNative(env, 0, [&] {
    Any* v = cAnyValue(env, self);
    return v != nullptr ? v->getSubtype() : 0;
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAny_setMtsType(JNIEnv* env, jobject self,
                                                                jint subtype) {
  guardNative(env, [&] {
    Any* v = cAnyValue(env, self);
    // A peer without a value ignores the call without an exception.
    if (v == nullptr) return;
    // Accepted subtypes run from 0 to kMtsMax inclusive; kMtsMax + 1 or -1 throws.
    if (subtype < 0 || subtype > kMtsMax) {
      throwTypeException(env);  // nothing stored
      return;
    }
    v->setSubtype(subtype);
  });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_sel_CAny_getInt32(JNIEnv* env, jobject self) {
  return guardNative(env, 0, [&] {
    // typed has already thrown when it returns null, so Java ignores the 0 returned here.
    Any* v = typed(env, self, kAnyInt32);
    return v != nullptr ? v->getInt32() : 0;
  });
}

JNIEXPORT jlong JNICALL Java_com_vesk_tessary_sel_CAny_getInt64(JNIEnv* env, jobject self) {
  return guardNative(env, jlong{0}, [&] {
    // Same pattern as getInt32: 0 with a TypeException pending for any other type, the int64
    // widened to jlong.
    Any* v = typed(env, self, kAnyInt64);
    return v != nullptr ? static_cast<jlong>(v->getInt64()) : jlong{0};
  });
}

JNIEXPORT jfloat JNICALL Java_com_vesk_tessary_sel_CAny_getFloat(JNIEnv* env, jobject self) {
  return guardNative(env, 0.0f, [&] {
    Any* v = typed(env, self, kAnyFloat);
    return v != nullptr ? v->getFloat() : 0.0f;
  });
}

JNIEXPORT jdouble JNICALL Java_com_vesk_tessary_sel_CAny_getDouble(JNIEnv* env, jobject self) {
  return guardNative(env, 0.0, [&] {
    Any* v = typed(env, self, kAnyDouble);
    return v != nullptr ? v->getDouble() : 0.0;
  });
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_sel_CAny_getBoolean(JNIEnv* env, jobject self) {
  return guardNative(env, jboolean{JNI_FALSE}, [&] {
    Any* v = typed(env, self, kAnyBool);
    // Any non-bool value gives false plus a pending TypeException.
    return v != nullptr && v->getBool() ? jboolean{JNI_TRUE} : jboolean{JNI_FALSE};
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_sel_CAny_getString(JNIEnv* env, jobject self) {
  // The explicit jstring return type lets both branches, a new string and nullptr, share one type.
  return guardNative(env, jstring{}, [&]() -> jstring {
    Any* v = typed(env, self, kAnyString);
    // The Java string is made from the value's text; a wrong type returns Java null with the
    // exception pending.
    return v != nullptr ? newJavaString(env, v->getText()) : nullptr;
  });
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_sel_CAny_isNull(JNIEnv* env, jobject self) {
  return guardNative(env, jboolean{JNI_FALSE}, [&] {
    Any* v = cAnyValue(env, self);
    // Unlike the typed getters, isNull never throws: a missing, encoded or non-null value just
    // gives false.
    return v != nullptr && !v->isEncoded() && v->getType() == kAnyNull ? jboolean{JNI_TRUE}
                                                                       : jboolean{JNI_FALSE};
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAny_getArray(JNIEnv* env, jobject self) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    // Both a directly held array and a reference to one are accepted, since objectOfPeer asks the
    // value itself.
    Translatable* array = objectOfPeer(env, self, OBJ_ANYARRAY_ID);
    if (array == nullptr) {
      throwTypeException(env);
      return nullptr;
    }
    return makeCAnyArray(env, static_cast<AnyArray*>(array));
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAny_getMap(JNIEnv* env, jobject self) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Translatable* map = objectOfPeer(env, self, OBJ_ATTRIBUTES_ID);
    // A map is an Attributes held directly or referred to; any other value throws.
    if (map == nullptr) {
      throwTypeException(env);
      return nullptr;
    }
    return makeCAnyMap(env, static_cast<Attributes*>(map));
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAny_getObject(JNIEnv* env, jobject self) {
  // Unlike getArray and getMap, no type is checked here; the whole conversion is left to
  // anyToJavaForSel.
  return guardNative(env, jobject{}, [&] { return anyToJavaForSel(env, cAnyValue(env, self)); });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAny_clear(JNIEnv* env, jobject self) {
  guardNative(env, [&] {
    // A closed peer makes this a no-op.
    if (Any* v = cAnyValue(env, self)) v->clear();
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_sel_CAny_toJSON(JNIEnv* env, jobject self) {
  return guardNative(env, jstring{}, [&]() -> jstring {
    Any* v = cAnyValue(env, self);
    // toJSON is given no parser; its result goes to takeJavaString.
    return v != nullptr ? takeJavaString(env, v->toJSON(nullptr)) : nullptr;
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAny_clone(JNIEnv* env, jobject self) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Any* v = cAnyValue(env, self);
    // The copy is a new Any wrapped in a new peer of its own; cloning a closed peer returns Java
    // null without throwing.
    return v != nullptr ? makeCAny(env, new Any(*v)) : nullptr;
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAny_createString(JNIEnv* env, jclass,
                                                                     jstring text) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    std::string utf8;
    // A Java null gives hasText false, so the value is built from nullptr.
    bool hasText = javaStringToUtf8(env, text, &utf8);
    // A conversion exception returns before any Any is allocated.
    if (env->ExceptionCheck()) return nullptr;
    return makeCAny(env, new Any(hasText ? utf8.c_str() : nullptr));
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAny_create__Lcom_vesk_tessary_sel_CAnyArray_2(
    JNIEnv* env, jclass, jobject array) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    AnyArray* target = cAnyArrayValue(env, array);
    // The new value refers to the array through a new ObjRef rather than holding it; a null or
    // closed array peer gives Java null without an exception, unlike getArray's TypeException.
    return target != nullptr ? makeCAny(env, new Any(new ObjRef(target))) : nullptr;
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAny_create__Lcom_vesk_tessary_sel_CAnyMap_2(
    JNIEnv* env, jclass, jobject map) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Attributes* target = cAnyMapValue(env, map);
    // As for arrays: a reference to the map, and Java null when there is none.
    return target != nullptr ? makeCAny(env, new Any(new ObjRef(target))) : nullptr;
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_sel_CAny_getTypeName(JNIEnv* env, jobject self) {
  return guardNative(env, jstring{}, [&] {
    Any* v = cAnyValue(env, self);
    // A missing value reads as "null"; no parser is passed to getTypeOf.
    return newJavaString(env, v != nullptr ? v->getTypeOf(nullptr) : "null");
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_sel_CAny_getClassName(JNIEnv* env, jobject self) {
  return guardNative(env, jstring{}, [&] {
    Any* v = cAnyValue(env, self);
    // A missing value reads as "object".
    return newJavaString(env, v != nullptr ? v->getClassOf(nullptr) : "object");
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAny_close(JNIEnv* env, jclass, jlong handle) {
  // Static: it works from the handle alone, with no peer object needed.
  guardNative(env, [&] { closeHandle(handle); });
}

}  // extern "C"

namespace tessary {

namespace {

// Bound by name and JNI signature, so each entry must match its Java declaration; the two create
// overloads differ only in their signatures.
const JNINativeMethod kMethods[] = {
    nativeMethod("close", "(J)V", Java_com_vesk_tessary_sel_CAny_close),
    nativeMethod("getType", "()I", Java_com_vesk_tessary_sel_CAny_getType),
    nativeMethod("getMtsType", "()I", Java_com_vesk_tessary_sel_CAny_getMtsType),
    nativeMethod("setMtsType", "(I)V", Java_com_vesk_tessary_sel_CAny_setMtsType),
    nativeMethod("getInt32", "()I", Java_com_vesk_tessary_sel_CAny_getInt32),
    nativeMethod("getInt64", "()J", Java_com_vesk_tessary_sel_CAny_getInt64),
    nativeMethod("getFloat", "()F", Java_com_vesk_tessary_sel_CAny_getFloat),
    nativeMethod("getDouble", "()D", Java_com_vesk_tessary_sel_CAny_getDouble),
    nativeMethod("getBoolean", "()Z", Java_com_vesk_tessary_sel_CAny_getBoolean),
    nativeMethod("isNull", "()Z", Java_com_vesk_tessary_sel_CAny_isNull),
    nativeMethod("getString", "()Ljava/lang/String;", Java_com_vesk_tessary_sel_CAny_getString),
    nativeMethod("getArray", "()Lcom/vesk/tessary/AnyArray;", Java_com_vesk_tessary_sel_CAny_getArray),
    nativeMethod("getMap", "()Lcom/vesk/tessary/AnyMap;", Java_com_vesk_tessary_sel_CAny_getMap),
    nativeMethod("getObject", "()Ljava/lang/Object;", Java_com_vesk_tessary_sel_CAny_getObject),
    nativeMethod("clear", "()V", Java_com_vesk_tessary_sel_CAny_clear),
    nativeMethod("toJSON", "()Ljava/lang/String;", Java_com_vesk_tessary_sel_CAny_toJSON),
    nativeMethod("clone", "()Ljava/lang/Object;", Java_com_vesk_tessary_sel_CAny_clone),
    nativeMethod("createString", "(Ljava/lang/String;)Lcom/vesk/tessary/sel/CAny;",
               Java_com_vesk_tessary_sel_CAny_createString),
    nativeMethod("create", "(Lcom/vesk/tessary/sel/CAnyArray;)Lcom/vesk/tessary/sel/CAny;",
               Java_com_vesk_tessary_sel_CAny_create__Lcom_vesk_tessary_sel_CAnyArray_2),
    nativeMethod("create", "(Lcom/vesk/tessary/sel/CAnyMap;)Lcom/vesk/tessary/sel/CAny;",
               Java_com_vesk_tessary_sel_CAny_create__Lcom_vesk_tessary_sel_CAnyMap_2),
    nativeMethod("getTypeName", "()Ljava/lang/String;", Java_com_vesk_tessary_sel_CAny_getTypeName),
    nativeMethod("getClassName", "()Ljava/lang/String;", Java_com_vesk_tessary_sel_CAny_getClassName),
};

}  // namespace

// Required: if registering CAny's natives fails, registerTable ends the process.
const NativeTable kCAnyNatives("com/vesk/tessary/sel/CAny", kMethods, /*required=*/true);

}  // namespace tessary
