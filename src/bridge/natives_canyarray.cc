// Natives of sel/CAnyArray: a Java peer of a native array.
#include <jni.h>

#include "bridge/class_cache.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "bridge/value_conversion.h"
#include "bridge/value_peers.h"
#include "com_vesk_tessary_sel_CAnyArray.h"
#include "core/assert.h"
#include "core/log.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/obj_ref.h"

using namespace tessary;

namespace {

// The element an add or set makes of a Java value: a copy of a CAny's value,
// the basic value of an Attribute, null for Java null. False (logged) for a
// value the array cannot take.
bool elementOf(JNIEnv* env, jobject value, Any** out) {
  // The two classes accepted as element values, read from the shared Java class cache; any other
  // class falls through to the logged refusal below.
  jclass cAny = javaCache(env).values.cAny;
  jclass attribute = javaCache(env).framework.attribute;
  *out = nullptr;
  // A Java null still yields an element, a default-constructed Any, so add(null) grows the array
  // by one and set(i, null) still replaces slot i.
  if (value == nullptr) {
    *out = new Any();
    return true;
  }
  // A CAny is copied, not shared: the element is independent of the Java peer, which keeps its own
  // value. A CAny with no native value gives a default Any rather than a failure.
  if (env->IsInstanceOf(value, cAny)) {
    Any* held = cAnyValue(env, value);
    *out = held != nullptr ? new Any(*held) : new Any();
    return true;
  }
  // javaAttributeToAny reports success as 0; any other result makes add return false and set
  // return null, leaving the array unchanged.
  if (env->IsInstanceOf(value, attribute)) return javaAttributeToAny(env, value, out) == 0;
  log(0, "Logic Error: CAnyArray.add() called with illegal value");
  TES_ASSERT(env->IsInstanceOf(value, cAny) || env->IsInstanceOf(value, attribute));
  return false;
}

// Bounds check shared by get and set, true only for 0 <= index < count(). For a 3-element array,
// index 3 or -1 logs a warning naming the native and returns false, so the caller answers null
// without touching the array.
bool inside(const AnyArray& array, jint index, const char* native) {
  if (index >= 0 && index < array.count()) return true;
  log(_debug_java, kWarning, 0, 0, "Java: %s: index %d outside an array of %d", native, index,
      array.count());
  return false;
}

}  // namespace

extern "C" {

// Stores a fresh native AnyArray in the peer through the cached cAnyArrayNativePtr field; every
// other native reads it back with cAnyArrayValue and does nothing when that gives null.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyArray_create(JNIEnv* env, jobject self) {
  guardNative(env, [&] {
    storeNewHandle(env, self, javaCache(env).values.cAnyArrayNativePtr, new AnyArray());
  });
}

// Appends a copy made by elementOf. Returns false, with the array unchanged, when the peer has no
// native array or elementOf refuses the value; the new Any is passed to append and not freed here.
JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_sel_CAnyArray_add__Lcom_vesk_tessary_Any_2(
    JNIEnv* env, jobject self, jobject value) {
  return guardNative(env, jboolean{JNI_FALSE}, [&] {
    AnyArray* array = cAnyArrayValue(env, self);
    Any* element = nullptr;
    if (array == nullptr || !elementOf(env, value, &element)) return jboolean{JNI_FALSE};
    array->append(element);
    return jboolean{JNI_TRUE};
  });
}

// Nests an array by reference: the element is an ObjRef to other's native AnyArray, not a copy, so
// later changes to other show through this element. An other without a native array appends a
// default Any.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyArray_add__Lcom_vesk_tessary_sel_CAnyArray_2(
    JNIEnv* env, jobject self, jobject other) {
  guardNative(env, [&] {
    AnyArray* array = cAnyArrayValue(env, self);
    if (array == nullptr) return;
    AnyArray* target = cAnyArrayValue(env, other);
    array->append(target != nullptr ? new Any(new ObjRef(target)) : new Any());
  });
}

// Returns a new CAny around a copy of the element, so changing the returned value never changes
// the array; an out-of-range index or a null slot gives Java null.
JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAnyArray_get(JNIEnv* env, jobject self,
                                                                 jint index) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    AnyArray* array = cAnyArrayValue(env, self);
    if (array == nullptr || !inside(*array, index, "CAnyArray.get")) return nullptr;
    Any* element = array->get(index);
    return element != nullptr ? makeCAny(env, new Any(*element)) : nullptr;
  });
}

// The index is checked before elementOf runs, so a bad index creates no element. The Any that
// replace gives back goes to makeCAny as is, without a copy, and becomes the returned previous
// value.
JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAnyArray_set(JNIEnv* env, jobject self,
                                                                 jint index, jobject value) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    AnyArray* array = cAnyArrayValue(env, self);
    if (array == nullptr || !inside(*array, index, "CAnyArray.set")) return nullptr;
    Any* element = nullptr;
    if (!elementOf(env, value, &element)) return nullptr;
    Any* old = array->replace(index, element);
    return old != nullptr ? makeCAny(env, old) : nullptr;
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyArray_clear(JNIEnv* env, jobject self) {
  guardNative(env, [&] {
    // Clearing a peer with no native array is a no-op.
    if (AnyArray* array = cAnyArrayValue(env, self)) array->clear();
  });
}

JNIEXPORT jint JNICALL Java_com_vesk_tessary_sel_CAnyArray_size(JNIEnv* env, jobject self) {
  return guardNative(env, 0, [&] {
    AnyArray* array = cAnyArrayValue(env, self);
    // 0 both for an empty array and for a peer with no native array.
    return array != nullptr ? array->count() : 0;
  });
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_sel_CAnyArray_toJSON(JNIEnv* env, jobject self) {
  return guardNative(env, jstring{}, [&]() -> jstring {
    AnyArray* array = cAnyArrayValue(env, self);
    // A peer with no native array gives Java null, not an empty JSON string.
    return array != nullptr ? takeJavaString(env, array->toJSON(nullptr)) : nullptr;
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CAnyArray_clone(JNIEnv* env, jobject self) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    AnyArray* array = cAnyArrayValue(env, self);
    // The clone gets its own AnyArray copy-constructed from this one and a new Java peer from
    // makeCAnyArray; a peer without a native array clones to null.
    return array != nullptr ? makeCAnyArray(env, new AnyArray(*array)) : nullptr;
  });
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_sel_CAnyArray_equals(JNIEnv* env, jobject self,
                                                                     jobject other) {
  return guardNative(env, jboolean{JNI_FALSE}, [&] {
    if (other == nullptr || !env->IsInstanceOf(other, javaCache(env).values.cAnyArray))
      return jboolean{JNI_FALSE};
    AnyArray* a = cAnyArrayValue(env, self);
    AnyArray* b = cAnyArrayValue(env, other);
    // Equal when both peers hold native arrays that are the same object or compare equal with ==.
    // A null or non-CAnyArray argument is false, and so are two peers that both lack a native
    // array.
    bool equal = a != nullptr && b != nullptr && (a == b || *a == *b);
    return equal ? jboolean{JNI_TRUE} : jboolean{JNI_FALSE};
  });
}

// Static: it receives the stored handle value rather than the peer, and closeHandle frees what
// create stored.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CAnyArray_close(JNIEnv* env, jclass, jlong handle) {
  guardNative(env, [&] { closeHandle(handle); });
}

}  // extern "C"

namespace tessary {

namespace {

// Maps Java names and JNI signatures to the functions above; the two add overloads differ only in
// signature, and each descriptor must match the Java declaration or registering it fails.
const JNINativeMethod kMethods[] = {
    nativeMethod("close", "(J)V", Java_com_vesk_tessary_sel_CAnyArray_close),
    nativeMethod("add", "(Lcom/vesk/tessary/Any;)Z",
                 Java_com_vesk_tessary_sel_CAnyArray_add__Lcom_vesk_tessary_Any_2),
    nativeMethod("add", "(Lcom/vesk/tessary/sel/CAnyArray;)V",
                 Java_com_vesk_tessary_sel_CAnyArray_add__Lcom_vesk_tessary_sel_CAnyArray_2),
    nativeMethod("get", "(I)Lcom/vesk/tessary/Any;", Java_com_vesk_tessary_sel_CAnyArray_get),
    nativeMethod("set", "(ILcom/vesk/tessary/Any;)Lcom/vesk/tessary/Any;",
                 Java_com_vesk_tessary_sel_CAnyArray_set),
    nativeMethod("clear", "()V", Java_com_vesk_tessary_sel_CAnyArray_clear),
    nativeMethod("size", "()I", Java_com_vesk_tessary_sel_CAnyArray_size),
    nativeMethod("toJSON", "()Ljava/lang/String;", Java_com_vesk_tessary_sel_CAnyArray_toJSON),
    nativeMethod("clone", "()Ljava/lang/Object;", Java_com_vesk_tessary_sel_CAnyArray_clone),
    nativeMethod("equals", "(Ljava/lang/Object;)Z", Java_com_vesk_tessary_sel_CAnyArray_equals),
    nativeMethod("create", "()V", Java_com_vesk_tessary_sel_CAnyArray_create),
};

}  // namespace

const NativeTable kCAnyArrayNatives("com/vesk/tessary/sel/CAnyArray", kMethods,
                                    /*required=*/true);

}  // namespace tessary
