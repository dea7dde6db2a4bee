/*
 * Finds or makes the native scope a script runs in for a Java variable set, and wraps native
 * scopes in new Java CVariableSet peers.
 */
#include "bridge/script_scope.h"

#include "bridge/class_cache.h"
#include "bridge/java_var_set.h"
#include "bridge/jni_handle.h"
#include "sel/parser.h"

namespace tessary {

AbstractVarSet* cVariableSetScope(JNIEnv* env, jobject vs) {
  const JavaCache& c = javaCache(env);
  if (vs == nullptr || !env->IsInstanceOf(vs, c.script.cVariableSet)) return nullptr;
  ObjRef* handle = heldObject<ObjRef>(env, vs, c.scriptRun.cVariableSetNativePtr);
  return handle != nullptr ? AbstractVarSet::fromObject(handle->get()) : nullptr;
}

ScopePtr scopeOf(JNIEnv* env, jobject vs) {
  if (AbstractVarSet* own = cVariableSetScope(env, vs)) {
    // The count taken here is the one the returned ScopePtr gives back, so the count held by the
    // peer's ObjRef is left untouched.
    holdRef(own);
    return ScopePtr(own);
  }
  if (vs == nullptr) return ScopePtr(Parser::buildRootVarSet());
  // Any other Java set: every variable operation goes to Java.
  auto* wrapper = new JavaAbstractVariableSetWrapper(env, vs);
  holdRef(wrapper);
  return ScopePtr(wrapper);
}

jobject newCVariableSet(JNIEnv* env, AbstractVarSet* scope) {
  const JavaCache& c = javaCache(env);
  auto* handle = new ObjRef(scope);
  jobject peer = env->NewObject(c.script.cVariableSet, c.scriptRun.cVariableSetInit, toHandle(handle));
  // With no Java object to own it, the handle is deleted here.
  if (peer == nullptr) delete handle;
  return peer;
}

}  // namespace tessary
