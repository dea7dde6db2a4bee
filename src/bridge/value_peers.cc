#include "bridge/value_peers.h"

#include <cstdint>

#include "bridge/class_cache.h"
#include "bridge/java_exceptions.h"
#include "bridge/jni_refs.h"
#include "bridge/value_classes.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

Translatable* targetOf(JNIEnv* env, jobject peer, jfieldID field) {
  ObjRef* handle = peerHandle(env, peer, field);
  return handle != nullptr ? handle->get() : nullptr;
}

// A new peer of cls on a new handle of target; the handle goes with a peer
// that could not be made.
jobject makePeer(JNIEnv* env, jclass cls, jmethodID init, Translatable* target) {
  if (target == nullptr || cls == nullptr || init == nullptr) return nullptr;
  auto* handle = new ObjRef(target);
  jobject peer = env->NewObject(cls, init, handleValue(handle));
  if (peer == nullptr) delete handle;
  return peer;
}

}  // namespace

ObjRef* peerHandle(JNIEnv* env, jobject peer, jfieldID field) {
  if (peer == nullptr || field == nullptr) return nullptr;
  return handleFromValue(env->GetLongField(peer, field));
}

void closeHandle(jlong value) { delete handleFromValue(value); }

Any* cAnyValue(JNIEnv* env, jobject peer) {
  return static_cast<Any*>(targetOf(env, peer, javaCache().cAnyNativePtr));
}

Attributes* cAnyMapValue(JNIEnv* env, jobject peer) {
  return static_cast<Attributes*>(targetOf(env, peer, javaCache().cAnyMapNativePtr));
}

AnyArray* cAnyArrayValue(JNIEnv* env, jobject peer) {
  return static_cast<AnyArray*>(targetOf(env, peer, javaCache().cAnyArrayNativePtr));
}

Attributes* selMapValue(JNIEnv* env, jobject peer) {
  return static_cast<Attributes*>(targetOf(env, peer, valueClasses(env).selMapNativePtr));
}

jobject makeCAny(JNIEnv* env, Any* value) {
  return makePeer(env, javaCache().cAny, javaCache().cAnyInit, value);
}

jobject makeCAnyMap(JNIEnv* env, Attributes* map) {
  return makePeer(env, javaCache().cAnyMap, javaCache().cAnyMapInit, map);
}

jobject makeCAnyArray(JNIEnv* env, AnyArray* array) {
  return makePeer(env, javaCache().cAnyArray, javaCache().cAnyArrayInit, array);
}

jobject makeSelMap(JNIEnv* env, Attributes* map) {
  return makePeer(env, javaCache().selMapCImpl, valueClasses(env).selMapInit, map);
}

void storeNewHandle(JNIEnv* env, jobject peer, jfieldID field, Translatable* target) {
  if (peer == nullptr || field == nullptr) {
    releaseRef(target);
    return;
  }
  ObjRef* old = peerHandle(env, peer, field);
  env->SetLongField(peer, field, handleValue(new ObjRef(target)));
  delete old;
}

void throwTypeException(JNIEnv* env) {
  const JavaCache& c = javaCache();
  if (env->ExceptionCheck() || c.typeException == nullptr) return;
  LocalRef<jobject> e(env, env->NewObject(c.typeException, c.typeExceptionInit));
  if (e) env->Throw(static_cast<jthrowable>(e.get()));
}

void throwDirectoryError(JNIEnv* env, int code, const char* name, const char* text) {
  if (env->ExceptionCheck()) return;
  LocalRef<jobject> e(env, makeExtDirectoryException(env, code, name, text, 0, nullptr));
  if (e) env->Throw(static_cast<jthrowable>(e.get()));
}

}  // namespace tessary
