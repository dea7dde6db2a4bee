/*
 * Each lookup asks the stored JNIEnv for a class, method or field, and a class is turned into a
 * global reference with its local one dropped. A failed lookup goes through missing, which clears
 * the pending exception, marks the lookup incomplete and logs the kind, name and signature under
 * the cache name. A caller can therefore make many lookups in a row and check complete() once at
 * the end. A lookup on a null class returns null or 0 without logging again, so a missing class is
 * reported once rather than once per member.
 */
#include "bridge/java_lookup.h"

#include "core/log.h"

namespace tessary {

jclass JavaLookup::findGlobal(const char* name) {
  jclass local = _env->FindClass(name);
  if (local == nullptr) return nullptr;
  return static_cast<jclass>(global(local));
}

jclass JavaLookup::globalClass(const char* name) {
  jclass cls = findGlobal(name);
  if (cls == nullptr) missing("class", name, "");
  return cls;
}

jobject JavaLookup::global(jobject local) {
  if (local == nullptr) return nullptr;
  jobject ref = _env->NewGlobalRef(local);
  _env->DeleteLocalRef(local);
  return ref;
}

jmethodID JavaLookup::method(jclass cls, const char* name, const char* sig) {
  if (cls == nullptr) return nullptr;
  jmethodID id = _env->GetMethodID(cls, name, sig);
  if (id == nullptr) missing("method", name, sig);
  return id;
}

jmethodID JavaLookup::staticMethod(jclass cls, const char* name, const char* sig) {
  if (cls == nullptr) return nullptr;
  jmethodID id = _env->GetStaticMethodID(cls, name, sig);
  if (id == nullptr) missing("static method", name, sig);
  return id;
}

jfieldID JavaLookup::field(jclass cls, const char* name, const char* sig) {
  if (cls == nullptr) return nullptr;
  jfieldID id = _env->GetFieldID(cls, name, sig);
  if (id == nullptr) missing("field", name, sig);
  return id;
}

jint JavaLookup::staticInt(jclass cls, const char* name) {
  if (cls == nullptr) return 0;
  jfieldID id = _env->GetStaticFieldID(cls, name, "I");
  if (id == nullptr) {
    missing("static field", name, "I");
    return 0;
  }
  return _env->GetStaticIntField(cls, id);
}

void JavaLookup::missing(const char* kind, const char* name, const char* sig) {
  // Clearing comes first because no further lookup may be made while an exception is pending, and
  // the caller carries on with its next lookup.
  _env->ExceptionClear();
  _complete = false;
  log(_debug_java, kError, 0, 0, "Java: %s: missing %s %s%s", _cacheName, kind, name, sig);
}

}  // namespace tessary
