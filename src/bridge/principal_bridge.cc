/*
 * Moves principals between native code and Java. makePrincipalShadow gives a new Java Principal
 * its own heap copy of a native principal, and getPrincipal reads that copy back through the
 * cached handle field. Both return none when the cached Principal members are incomplete.
 */
#include "bridge/principal_bridge.h"

#include <memory>

#include "bridge/class_cache.h"
#include "bridge/jni_handle.h"
#include "principal/principal.h"

namespace tessary {

jobject makePrincipalShadow(JNIEnv* env, const Principal* principal) {
  if (principal == nullptr) return nullptr;
  const JavaCache& c = javaCache(env);
  if (!c.principal.complete) return nullptr;
  auto copy = std::make_unique<Principal>(*principal);
  jobject shadow =
      env->NewObject(c.framework.principal, c.principal.init, toHandle(copy.get()), JNI_FALSE);
  if (shadow == nullptr || env->ExceptionCheck()) {
    if (shadow != nullptr) env->DeleteLocalRef(shadow);
    return nullptr;
  }
  copy.release();  // the Java object's now
  return shadow;
}

Principal* getPrincipal(JNIEnv* env, jobject principal) {
  if (principal == nullptr) return nullptr;
  const PrincipalMembers& k = javaCache(env).principal;
  return k.complete ? heldObject<Principal>(env, principal, k.nativePtr) : nullptr;
}

}  // namespace tessary
