/*
 * Implements the helpers shared by the map peer natives. They read a name argument and list a
 * map's names into a Java string array. The display hint and names queries reach the map through
 * MapPeer's lookup function.
 */
#include "bridge/value_natives_support.h"

#include "bridge/class_cache.h"
#include "bridge/java_strings.h"
#include "bridge/jni_refs.h"
#include "core/log.h"

namespace tessary {

bool nameArgument(JNIEnv* env, jstring name, std::string* out, const char* native) {
  if (javaStringToUtf8(env, name, out)) return true;
  // A pending Java exception means the conversion itself failed, so it is left for Java and only
  // the null-name case is logged.
  if (!env->ExceptionCheck())
    log(_debug_java, kWarning, 0, 0, "Java: %s called without a name", native);
  return false;
}

jobjectArray namesOf(JNIEnv* env, const Attributes& map) {
  jobjectArray names = env->NewObjectArray(map.size(), javaCache(env).platform.string, nullptr);
  if (names == nullptr) return nullptr;
  jsize i = 0;
  for (const Attributes::AttrList* e = map.head(); e != nullptr; e = e->next(), ++i) {
    LocalRef<jstring> name(env, newJavaString(env, e->name()));
    // If a name string cannot be made, the partly filled array is returned with the exception
    // pending, and its later slots stay null.
    if (env->ExceptionCheck()) return names;
    env->SetObjectArrayElement(names, i, name.get());
  }
  return names;
}

jint MapPeer::displayHint(JNIEnv* env, jobject peer, jstring name) const {
  jint hint = 0;
  // The hint stays 0 when the peer has no map or the name is null, because withNamed then never
  // runs the lambda.
  withNamed(env, peer, name, [&](Attributes& m, const char* n) { hint = m.getDisplayHint(n); });
  return hint;
}

jobjectArray MapPeer::names(JNIEnv* env, jobject peer) const {
  Attributes* m = map(env, peer);
  return m != nullptr ? namesOf(env, *m) : nullptr;
}

}  // namespace tessary
