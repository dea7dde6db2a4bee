/*
 * Ties Java value peers to native values through ObjRef handles kept in each peer's long field.
 * Readers fetch the handle from that field and return its target. Makers wrap a target in a new
 * handle and pass the handle's address to the peer's constructor. storeNewHandle swaps the handle
 * a peer holds, and closeHandle deletes one. The throw helpers raise a Java exception only when
 * none is already pending.
 */
#include "bridge/value_peers.h"

#include "bridge/class_cache.h"
#include "bridge/java_exceptions.h"
#include "bridge/jni_handle.h"
#include "bridge/jni_refs.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

Translatable* targetOf(JNIEnv* env, jobject peer, jfieldID field) {
  // A null or closed peer gives no handle, and so a null target.
  ObjRef* handle = heldObject<ObjRef>(env, peer, field);
  return handle != nullptr ? handle->get() : nullptr;
}

// A new peer of cls on a new handle of target; the handle goes with a peer
// that could not be made.
jobject makePeer(JNIEnv* env, jclass cls, jmethodID init, Translatable* target) {
  if (target == nullptr || cls == nullptr || init == nullptr) return nullptr;
  auto* handle = new ObjRef(target);
  jobject peer = env->NewObject(cls, init, toHandle(handle));
  if (peer == nullptr) delete handle;
  return peer;
}

}  // namespace

void closeHandle(jlong value) { delete fromHandle<ObjRef>(value); }

Any* cAnyValue(JNIEnv* env, jobject peer) {
  // The field picks which peer class is read; the static_cast relies on that peer having been made
  // for an Any.
  return static_cast<Any*>(targetOf(env, peer, javaCache(env).values.cAnyNativePtr));
}

Attributes* cAnyMapValue(JNIEnv* env, jobject peer) {
  return static_cast<Attributes*>(targetOf(env, peer, javaCache(env).values.cAnyMapNativePtr));
}

AnyArray* cAnyArrayValue(JNIEnv* env, jobject peer) {
  return static_cast<AnyArray*>(targetOf(env, peer, javaCache(env).values.cAnyArrayNativePtr));
}

Attributes* selMapValue(JNIEnv* env, jobject peer) {
  return static_cast<Attributes*>(targetOf(env, peer, javaCache(env).values.selMapNativePtr));
}

jobject makeCAny(JNIEnv* env, Any* value) {
  const ValueMembers& v = javaCache(env).values;
  return makePeer(env, v.cAny, v.cAnyInit, value);
}

jobject makeCAnyMap(JNIEnv* env, Attributes* map) {
  const ValueMembers& v = javaCache(env).values;
  return makePeer(env, v.cAnyMap, v.cAnyMapInit, map);
}

jobject makeCAnyArray(JNIEnv* env, AnyArray* array) {
  const ValueMembers& v = javaCache(env).values;
  return makePeer(env, v.cAnyArray, v.cAnyArrayInit, array);
}

jobject makeSelMap(JNIEnv* env, Attributes* map) {
  const JavaCache& c = javaCache(env);
  // The SelMapCImpl class comes from the framework members, while its constructor comes from the
  // value members.
  return makePeer(env, c.framework.selMapCImpl, c.values.selMapInit, map);
}

void storeNewHandle(JNIEnv* env, jobject peer, jfieldID field, Translatable* target) {
  // With nowhere to store a handle, the target's reference is released here, so the caller's
  // reference is consumed either way.
  if (peer == nullptr || field == nullptr) {
    releaseRef(target);
    return;
  }
  ObjRef* old = heldObject<ObjRef>(env, peer, field);
  // The new handle is stored before the old one is deleted, so the field never holds the address
  // of a freed handle.
  env->SetLongField(peer, field, toHandle(new ObjRef(target)));
  delete old;
}

void throwTypeException(JNIEnv* env) {
  // An exception already pending is kept, so the first error raised is the one Java sees.
  if (env->ExceptionCheck()) return;
  const ValueMembers& v = javaCache(env).values;
  if (v.typeException == nullptr) return;
  LocalRef<jobject> e(env, env->NewObject(v.typeException, v.typeExceptionInit));
  // If the exception object could not be made, nothing is thrown here.
  if (e) env->Throw(static_cast<jthrowable>(e.get()));
}

void throwDirectoryError(JNIEnv* env, int code, const char* name, const char* text) {
  if (env->ExceptionCheck()) return;
  LocalRef<jobject> e(env, makeExtDirectoryException(env, code, name, text, 0, nullptr));
  if (e) env->Throw(static_cast<jthrowable>(e.get()));
}

}  // namespace tessary
