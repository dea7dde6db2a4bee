#include "bridge/principal_bridge.h"

#include <memory>
#include <mutex>

#include "bridge/class_cache.h"
#include "bridge/java_lookup.h"
#include "principal/principal.h"

namespace tessary {

namespace {

PrincipalClass g_class;
bool g_complete = false;

void fill(JNIEnv* env) {
  findCommonClassesAndMethods(env);
  const JavaCache& c = javaCache();
  JavaLookup f(env, "principal class");
  g_class.nativePtr = f.field(c.principal, "nativePtr", "J");
  g_class.init = f.method(c.principal, "<init>", "(JZ)V");
  g_class.toString = f.method(c.object, "toString", "()Ljava/lang/String;");
  g_complete = f.complete();
}

}  // namespace

const PrincipalClass* principalClass(JNIEnv* env) {
  static std::once_flag once;
  std::call_once(once, [env] { fill(env); });
  return g_complete ? &g_class : nullptr;
}

jobject makePrincipalShadow(JNIEnv* env, const Principal* principal) {
  const PrincipalClass* k = principal != nullptr ? principalClass(env) : nullptr;
  if (k == nullptr) return nullptr;
  auto copy = std::make_unique<Principal>(*principal);
  jobject shadow = env->NewObject(javaCache().principal, k->init, reinterpret_cast<jlong>(copy.get()), JNI_FALSE);
  if (shadow == nullptr || env->ExceptionCheck()) {
    if (shadow != nullptr) env->DeleteLocalRef(shadow);
    return nullptr;
  }
  copy.release();  // the Java object's now
  return shadow;
}

Principal* getPrincipal(JNIEnv* env, jobject principal) {
  const PrincipalClass* k = principal != nullptr ? principalClass(env) : nullptr;
  if (k == nullptr) return nullptr;
  return reinterpret_cast<Principal*>(env->GetLongField(principal, k->nativePtr));
}

}  // namespace tessary
