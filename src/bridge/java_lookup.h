// Looks up Java classes (as global references), methods and fields for the
// bridge's caches. A missing one is logged under the cache's name, its
// exception cleared, and null returned; complete() tells whether all were found.
#ifndef TESSARY_BRIDGE_JAVA_LOOKUP_H_
#define TESSARY_BRIDGE_JAVA_LOOKUP_H_

#include <jni.h>

namespace tessary {

class JavaLookup {
 public:
  // `cacheName` names the cache in log lines ("class cache", "value classes").
  JavaLookup(JNIEnv* env, const char* cacheName) : _env(env), _cacheName(cacheName) {}

  // A global reference to the class, or null (logged).
  jclass globalClass(const char* name);
  // A global reference to `local`, which is deleted; null stays null.
  jobject global(jobject local);
  jmethodID method(jclass cls, const char* name, const char* sig);
  jmethodID staticMethod(jclass cls, const char* name, const char* sig);
  jfieldID field(jclass cls, const char* name, const char* sig);
  // The value of a static int field, or 0 (logged).
  jint staticInt(jclass cls, const char* name);

  // A global reference to the class, or null with the exception still
  // pending (not logged).
  jclass findGlobal(const char* name);

  bool complete() const { return _complete; }
  JNIEnv* env() const { return _env; }

 private:
  void missing(const char* kind, const char* name, const char* sig);

  JNIEnv* _env;
  const char* _cacheName;
  bool _complete = true;
};

}  // namespace tessary

#endif  // TESSARY_BRIDGE_JAVA_LOOKUP_H_
