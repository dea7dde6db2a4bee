// Element assignment on Java objects that scripts hold.
#include "bridge/class_cache.h"
#include "bridge/jni_env.h"
#include "bridge/jni_refs.h"
#include "bridge/sel_conversion.h"
#include "core/error_codes.h"
#include "sel/value_ptr.h"
#include "values/any.h"

namespace tessary {

namespace {

// The element index of a script index: ints, and the low 32 bits of longs.
bool elementIndex(const Any* index, jint* out) {
  if (index == nullptr || index->isEncoded()) return false;
  if (index->getType() == kAnyInt32) {
    *out = index->getInt32();
    return true;
  }
  if (index->getType() == kAnyInt64) {
    *out = static_cast<jint>(static_cast<uint32_t>(index->getInt64()));
    return true;
  }
  return false;
}

// After the Java call: an out-of-bounds index is the script's error (56);
// any other exception is left for whoever called into the library.
int outcome(JNIEnv* env) {
  LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
  if (!thrown) return 0;
  // Nothing but a few calls may be made with an exception pending.
  env->ExceptionClear();
  if (env->IsInstanceOf(thrown.get(), javaCache(env).varSets.indexOutOfBounds))
    return kErrIndexOutOfRange;
  env->Throw(thrown.get());
  return 0;
}

}  // namespace

int JavaTranslatable::setArrayElement(Parser*, const Any* index, Any* value) {
  ValuePtr owned(value);
  JNIEnv* env = currentJniEnv();
  if (env == nullptr || _object == nullptr) return kErrUnsupportedArrayOperation;
  const VarSetMembers& k = javaCache(env).varSets;
  jobject converted = nullptr;
  if (_isMap) {
    jobject key = nullptr;
    int code = selToJavaValue(env, &key, index);
    LocalRef<jobject> keyRef(env, key);
    if (code == 0) code = selToJavaValue(env, &converted, owned.get());
    LocalRef<jobject> valueRef(env, converted);
    if (code != 0) return code;
    LocalRef<jobject> previous(env, env->CallObjectMethod(_object, k.mapPut, key, converted));
    return outcome(env);
  }
  // Arrays of primitives take no objects.
  bool objectArray = _isArray && env->IsInstanceOf(_object, k.objectArray);
  jint at = 0;
  if ((!_isList && !objectArray) || !elementIndex(index, &at)) return kErrUnsupportedArrayOperation;
  int code = selToJavaValue(env, &converted, owned.get());
  LocalRef<jobject> valueRef(env, converted);
  if (code != 0) return code;
  if (objectArray) {
    env->SetObjectArrayElement(static_cast<jobjectArray>(_object), at, converted);
  } else {
    LocalRef<jobject> previous(env, env->CallObjectMethod(_object, k.listSet, at, converted));
  }
  return outcome(env);
}

}  // namespace tessary
