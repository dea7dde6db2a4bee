/*
 * A Java variable set is wrapped so that script scopes can read and write it. Each operation takes
 * the current thread's JNIEnv, calls the matching cached Java method, and on a thrown exception
 * logs and clears it through threw and reports failure. Values come back through scriptValueOf,
 * which turns a container into an object reference. get keeps the last value for each name so a
 * returned pointer stays valid, and replaced values stay alive as well. Sub-sets become scopes
 * through subSetScopeOf, and attaching sets from C is refused.
 */
#include "bridge/java_var_set.h"

#include <cstdlib>

#include "bridge/class_cache.h"
#include "bridge/conversion_hooks.h"
#include "bridge/java_exceptions.h"
#include "bridge/java_strings.h"
#include "bridge/jni_env.h"
#include "bridge/jni_refs.h"
#include "bridge/sel_conversion.h"
#include "bridge/value_peers.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

// True (the exception logged and cleared) when the last call into Java threw.
bool threw(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  // TES_TEST_EXCEPTION logs with this file and line and clears the exception; the code it returns
  // is not needed, only the yes/no.
  TES_TEST_EXCEPTION(env);
  return true;
}

LocalRef<jstring> javaName(JNIEnv* env, std::string_view name) {
  // A string_view need not end in NUL, so it is copied into a std::string before conversion.
  return LocalRef<jstring>(env, newJavaString(env, std::string(name).c_str()));
}

// Two answers of Java for one name are the same value: the older may stay.
bool sameValue(const Any& a, const Any& b) {
  // References compare by target, so two fresh handles to one object count as the same value; two
  // handles with null targets never do.
  if (a.getType() == kAnyReference || b.getType() == kAnyReference)
    return a.getRefTarget() != nullptr && a.getRefTarget() == b.getRefTarget();
  return a == b;
}

// An array or another object the value holds directly, not by reference.
bool holdsDirectly(const Any& value) {
  return !value.isEncoded() && value.getType() > kAnyUndefined;
}

}  // namespace

// ---- the wrapper

JavaAbstractVariableSetWrapper::JavaAbstractVariableSetWrapper(JNIEnv* env, jobject javaSet)
    : AbstractVarSet(kFunction, nullptr), _javaSet(env->NewGlobalRef(javaSet)) {}

// May run on any thread: the reference goes the way every global one does.
JavaAbstractVariableSetWrapper::~JavaAbstractVariableSetWrapper() { releaseGlobalRef(_javaSet); }

JavaAbstractVariableSetWrapper* JavaAbstractVariableSetWrapper::fromScope(AbstractVarSet* scope) {
  return dynamic_cast<JavaAbstractVariableSetWrapper*>(scope);
}

void JavaAbstractVariableSetWrapper::setReadOnly(bool) {
  log(0, "Java: LOGIC ERROR: Cannot modify immutability of java varset from C");
}

AbstractVarSet* JavaAbstractVariableSetWrapper::getSubSet(std::string_view name) {
  JNIEnv* env = currentJniEnv();
  if (env == nullptr) return nullptr;
  LocalRef<jstring> jname = javaName(env, name);
  LocalRef<jobject> sub(env, env->CallObjectMethod(_javaSet, javaCache(env).varSets.getSubSet,
                                                   jname.get()));
  if (threw(env)) return nullptr;
  return subSetScopeOf(env, sub.get()).release();
}

bool JavaAbstractVariableSetWrapper::set(std::string_view, AbstractVarSet*) {
  log(0, "LOGIC ERROR: Cannot defind java varset from C");
  return false;
}

bool JavaAbstractVariableSetWrapper::define(std::string_view, AbstractVarSet*) {
  log(0, "Java: LOGIC ERROR: Cannot defind java varset from C");
  return false;
}

Any* JavaAbstractVariableSetWrapper::fetch(std::string_view name) const {
  JNIEnv* env = currentJniEnv();
  if (env == nullptr) return nullptr;
  const VarSetMembers& k = javaCache(env).varSets;
  LocalRef<jstring> jname = javaName(env, name);
  LocalRef<jobject> value(env, env->CallObjectMethod(_javaSet, k.getVariable, jname.get()));
  if (threw(env)) return nullptr;
  if (!value) {
    // Java answers null for a name it does not have, too: that one is
    // undefined for scripts, not null.
    jboolean defined = env->CallBooleanMethod(_javaSet, k.isDefined, jname.get());
    if (threw(env) || defined != JNI_TRUE) return nullptr;
  }
  return scriptValueOf(env, value.get());
}

const Any* JavaAbstractVariableSetWrapper::get(std::string_view name) const {
  ValuePtr value(fetch(name));
  if (!value) return nullptr;
  // The pointer handed back must outlive this call, so a changed value is moved to _replaced
  // rather than freed, since earlier callers may still hold it.
  ValuePtr& latest = _latest[std::string(name)];
  // Example: a Java int read twice as 7 returns the same Any both times; once it reads 8, the 7
  // moves to _replaced and the new Any is stored.
  if (latest && sameValue(*latest, *value)) return latest.get();
  if (latest) _replaced.push_back(std::move(latest));
  latest = std::move(value);
  return latest.get();
}

int JavaAbstractVariableSetWrapper::getField(Parser*, Any** out, const char* name) const {
  *out = fetch(name);
  if (*out != nullptr) return 0;
  // A name with no value may still name a sub-set, which is handed back wrapped in an object
  // reference.
  if (AbstractVarSet* subSet = const_cast<JavaAbstractVariableSetWrapper*>(this)->getSubSet(name)) {
    *out = new Any(new ObjRef(subSet));
    releaseRef(subSet);  // the handle holds its own count
    return 0;
  }
  return kErrVariableNotDefined;
}

bool JavaAbstractVariableSetWrapper::store(bool define, std::string_view name, Any* value) {
  ValuePtr owned(value);
  JNIEnv* env = currentJniEnv();
  if (env == nullptr) return false;
  const VarSetMembers& k = javaCache(env).varSets;
  jobject javaValue = nullptr;
  int code = selToJavaValue(env, &javaValue, owned.get());
  LocalRef<jobject> converted(env, javaValue);
  // A failed conversion may leave a Java exception pending; threw clears it so the caller of set
  // or define is not left with one.
  if (code != 0) {
    threw(env);
    return false;
  }
  const char* what = define ? "define" : "set";
  if (_debug_java <= kDebug) {
    log(_debug_java, kDebug, 0, 0, "Java: JavaVarSet::%s: %.*s -> %p", what,
        static_cast<int>(name.size()), name.data(), static_cast<void*>(converted.get()));
    log(_debug_java, kDebug, 0, 0, "Java: %s: object conversion OK", what);
  }
  LocalRef<jstring> jname = javaName(env, name);
  env->CallVoidMethod(_javaSet, define ? k.defineVariable : k.setVariable, jname.get(),
                      converted.get());
  return !threw(env);
}

bool JavaAbstractVariableSetWrapper::set(std::string_view name, Any* value) {
  return store(false, name, value);
}

bool JavaAbstractVariableSetWrapper::define(std::string_view name, Any* value) {
  return store(true, name, value);
}

void JavaAbstractVariableSetWrapper::clear(std::string_view name) {
  JNIEnv* env = currentJniEnv();
  if (env == nullptr) return;
  LocalRef<jstring> jname = javaName(env, name);
  env->CallVoidMethod(_javaSet, javaCache(env).varSets.unsetVariable, jname.get());
  threw(env);
}

void JavaAbstractVariableSetWrapper::clear() {
  JNIEnv* env = currentJniEnv();
  if (env == nullptr) return;
  env->CallVoidMethod(_javaSet, javaCache(env).varSets.clear);
  threw(env);
}

char** JavaAbstractVariableSetWrapper::getLocalVariables() const {
  // A one-slot calloc is a list holding only its null terminator, so no variable is reported as
  // local.
  return static_cast<char**>(std::calloc(1, sizeof(char*)));
}

// ---- sub-sets and values from Java

ScopePtr subSetScopeOf(JNIEnv* env, jobject vs) {
  if (vs == nullptr) return nullptr;
  // Only an instance of the cached cVariableSet class yields an existing scope through
  // cVariableSetScope, and that scope gets an extra count because ScopePtr takes one over; any
  // other set goes to scopeOf.
  if (!env->IsInstanceOf(vs, javaCache(env).script.cVariableSet)) return scopeOf(env, vs);
  AbstractVarSet* own = cVariableSetScope(env, vs);
  holdRef(own);
  return ScopePtr(own);
}

Any* scriptValueOf(JNIEnv* env, jobject value) {
  Any* out = javaToAnyForSel(env, value);
  const Any* held = out;
  // A CAny whose value holds a container directly converts to nothing.
  if (out == nullptr && value != nullptr && env->IsInstanceOf(value, javaCache(env).values.cAny))
    held = cAnyValue(env, value);
  // Plain converted values return as they are; a value that holds a container directly is replaced
  // by an ObjRef to the same object, and the converted value is released.
  if (held == nullptr || !holdsDirectly(*held)) return out;
  Translatable* object = nullptr;
  held->getObject(&object);
  Any* reference = new Any(new ObjRef(object));
  releaseRef(out);
  return reference;
}

}  // namespace tessary
