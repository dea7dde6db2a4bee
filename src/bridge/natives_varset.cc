// Natives of sel/CVariableSet (a scope held natively: its _nativePtr holds an
// ObjRef on the set, as the value peers do) and sel/CObjRef (a handle on a
// native object).
#include <jni.h>

#include <string>

#include "bridge/class_cache.h"
#include "bridge/java_strings.h"
#include "bridge/java_var_set.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "bridge/script_scope.h"
#include "bridge/sel_conversion.h"
#include "bridge/value_peers.h"
#include "com_vesk_tessary_sel_CObjRef.h"
#include "com_vesk_tessary_sel_CVariableSet.h"
#include "core/log.h"
#include "sel/value_ptr.h"
#include "sel/var_set.h"
#include "values/any.h"
#include "values/obj_ref.h"

using namespace tessary;

namespace {

// The set of self and the name, when both are there; a null name is logged
// as a caller's mistake under the native's name.
bool setAndName(JNIEnv* env, jobject self, jstring name, AbstractVarSet** set, std::string* text,
                const char* native = nullptr) {
  *set = cVariableSetScope(env, self);
  // Without a native scope behind self, the text is left as it was and false is returned.
  if (*set == nullptr) return false;
  // A name that fails to convert also gives false.
  if (name != nullptr) return javaStringToUtf8(env, name, text);
  // Only callers that pass their native name get a log line; the others treat a null name as
  // silently absent.
  if (native != nullptr) log(0, "LogicError: key is null in %s", native);
  return false;
}

// The script value of a Java value; logged when there is none.
Any* valueFor(JNIEnv* env, jobject value, const std::string& name) {
  // A null result means the Java value has no script form; callers then change nothing.
  Any* out = scriptValueOf(env, value);
  if (out == nullptr)
    log(_debug_java, kWarning, 0, 0, "Java: CVariableSet: the value of %s has no script form",
        name.c_str());
  return out;
}

}  // namespace

extern "C" {

// Creates a function-kind set chained under the parent's scope and stores it in self's _nativePtr
// field, which is found through the class cache.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CVariableSet_open(JNIEnv* env, jobject self,
                                                                  jobject parent) {
  guardNative(env, [&] {
    auto* set = new VarSet(AbstractVarSet::kFunction, cVariableSetScope(env, parent));
    storeNewHandle(env, self, javaCache(env).scriptRun.cVariableSetNativePtr, set);
  });
}

// Static, taking the handle value itself rather than reading it from an object.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CVariableSet_close(JNIEnv* env, jclass,
                                                                   jlong handle) {
  guardNative(env, [&] { closeHandle(handle); });
}

// Does nothing when self has no native scope.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CVariableSet_clear(JNIEnv* env, jobject self) {
  guardNative(env, [&] {
    if (AbstractVarSet* set = cVariableSetScope(env, self)) set->clear();
  });
}

// True only when the set answers a value for the name; a missing scope or a null name gives false
// without a log line.
JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_sel_CVariableSet_isDefined(JNIEnv* env,
                                                                           jobject self,
                                                                           jstring name) {
  return guardNative(env, jboolean{JNI_FALSE}, [&] {
    AbstractVarSet* set;
    std::string n;
    if (!setAndName(env, self, name, &set, &n)) return jboolean{JNI_FALSE};
    return set->get(n) != nullptr ? jboolean{JNI_TRUE} : jboolean{JNI_FALSE};
  });
}

// Removes the name from the set; a missing scope or a null name leaves the set unchanged.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CVariableSet_unsetVariable(JNIEnv* env,
                                                                           jobject self,
                                                                           jstring name) {
  guardNative(env, [&] {
    AbstractVarSet* set;
    std::string n;
    if (setAndName(env, self, name, &set, &n)) set->clear(n);
  });
}

// Answers null when self has no scope or the set lists no names. The name list is freed here in
// both cases, after being copied into Java strings when present.
JNIEXPORT jobjectArray JNICALL Java_com_vesk_tessary_sel_CVariableSet_getLocalVariables(
    JNIEnv* env, jobject self) {
  return guardNative(env, jobjectArray{}, [&]() -> jobjectArray {
    AbstractVarSet* set = cVariableSetScope(env, self);
    if (set == nullptr) return nullptr;
    char** names = set->getLocalVariables();
    jobjectArray out = names != nullptr ? newJavaStringArray(env, names) : nullptr;
    AbstractVarSet::freeVariableNames(names);
    return out;
  });
}

// Converts a reference to the stored value rather than the value itself; the ValuePtr frees that
// reference once the Java object is made. An undefined name answers null, the same as a missing
// scope.
JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CVariableSet_getVariable(JNIEnv* env,
                                                                            jobject self,
                                                                            jstring name) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    AbstractVarSet* set;
    std::string n;
    if (!setAndName(env, self, name, &set, &n)) return nullptr;
    const Any* value = set->get(n);
    if (value == nullptr) return nullptr;
    ValuePtr reference(value->createReference());
    return anyToJavaForSel(env, reference.get());
  });
}

// Defines the name with a new default value in this set.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CVariableSet_defineVariable__Ljava_lang_String_2(
    JNIEnv* env, jobject self, jstring name) {
  guardNative(env, [&] {
    AbstractVarSet* set;
    std::string n;
    if (setAndName(env, self, name, &set, &n,
                   "Java_com_vesk_tessary_sel_CVariableSet_defineVariable__Ljava_lang_String_2"))
      set->define(n, new Any());
  });
}

// Assigns the nearest variable of the name in the chain; a name no scope has
// is defined here.
JNIEXPORT void JNICALL
Java_com_vesk_tessary_sel_CVariableSet_defineVariable__Ljava_lang_String_2Ljava_lang_Object_2(
    JNIEnv* env, jobject self, jstring name, jobject value) {
  guardNative(env, [&] {
    AbstractVarSet* set;
    std::string n;
    if (!setAndName(env, self, name, &set, &n,
                    "Java_com_vesk_tessary_sel_CVariableSet_defineVariable__Ljava_lang_String_2"
                    "Ljava_lang_Object_2"))
      return;
    // Nothing is defined when the Java value has no script form.
    Any* converted = valueFor(env, value, n);
    if (converted == nullptr) return;
    // set() takes its value even when no scope has the name: keep a copy.
    ValuePtr spare(new Any(*converted));
    // When set() finds the name, the spare copy is freed as the lambda ends; otherwise the copy is
    // defined here and ownership passes to the set.
    if (!set->set(n, converted)) set->define(n, spare.release());
  });
}

// Converts the value and defines it in this set directly, without the chain lookup that the
// two-argument defineVariable tries first.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CVariableSet_setVariable(JNIEnv* env,
                                                                         jobject self,
                                                                         jstring name,
                                                                         jobject value) {
  guardNative(env, [&] {
    AbstractVarSet* set;
    std::string n;
    if (!setAndName(env, self, name, &set, &n)) return;
    if (Any* converted = valueFor(env, value, n)) set->define(n, converted);
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CVariableSet_defineSubSet(JNIEnv* env,
                                                                          jobject self,
                                                                          jstring name,
                                                                          jobject subSet) {
  guardNative(env, [&] {
    AbstractVarSet* set;
    std::string n;
    // Does nothing when subSet has no scope; the local ScopePtr drops its own count when the
    // lambda ends.
    if (!setAndName(env, self, name, &set, &n)) return;
    // The set takes its own count.
    if (ScopePtr sub = subSetScopeOf(env, subSet)) set->define(n, sub.get());
  });
}

// Assigns the sub-set through set(). Its result is ignored, so no define follows, unlike in the
// two-argument defineVariable.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CVariableSet_setSubSet(JNIEnv* env, jobject self,
                                                                       jstring name,
                                                                       jobject subSet) {
  guardNative(env, [&] {
    AbstractVarSet* set;
    std::string n;
    if (!setAndName(env, self, name, &set, &n)) return;
    if (ScopePtr sub = subSetScopeOf(env, subSet)) set->set(n, sub.get());
  });
}

// A Java set stored as a sub-set comes back as itself.
JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_CVariableSet_getSubSet(JNIEnv* env,
                                                                          jobject self,
                                                                          jstring name) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    AbstractVarSet* set;
    std::string n;
    if (!setAndName(env, self, name, &set, &n)) return nullptr;
    // The ScopePtr holds what getSubSet returns and lets go of it on return, after any Java object
    // has been made.
    ScopePtr sub(set->getSubSet(n));
    if (!sub) return nullptr;
    // A sub-set backed by a Java set answers a new local reference to that Java object, so Java
    // gets back the same instance it stored.
    if (auto* wrapper = JavaAbstractVariableSetWrapper::fromScope(sub.get()))
      return env->NewLocalRef(wrapper->javaSet());
    // Any other scope gets a new CVariableSet wrapped around it.
    return newCVariableSet(env, sub.get());
  });
}

// Releases a CObjRef handle the same way CVariableSet.close does.
JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_CObjRef_close(JNIEnv* env, jclass,
                                                              jlong handle) {
  guardNative(env, [&] { closeHandle(handle); });
}

}  // extern "C"

namespace tessary {

namespace {

// The two defineVariable overloads share a Java name and differ only in signature, so each maps to
// its own mangled C name.
const JNINativeMethod kVarSetMethods[] = {
    nativeMethod("open", "(Lcom/vesk/tessary/sel/CVariableSet;)V",
                 Java_com_vesk_tessary_sel_CVariableSet_open),
    nativeMethod("close", "(J)V", Java_com_vesk_tessary_sel_CVariableSet_close),
    nativeMethod("clear", "()V", Java_com_vesk_tessary_sel_CVariableSet_clear),
    nativeMethod("isDefined", "(Ljava/lang/String;)Z",
                 Java_com_vesk_tessary_sel_CVariableSet_isDefined),
    nativeMethod("unsetVariable", "(Ljava/lang/String;)V",
                 Java_com_vesk_tessary_sel_CVariableSet_unsetVariable),
    nativeMethod("getLocalVariables", "()[Ljava/lang/String;",
                 Java_com_vesk_tessary_sel_CVariableSet_getLocalVariables),
    nativeMethod("getVariable", "(Ljava/lang/String;)Ljava/lang/Object;",
                 Java_com_vesk_tessary_sel_CVariableSet_getVariable),
    nativeMethod("defineVariable", "(Ljava/lang/String;)V",
                 Java_com_vesk_tessary_sel_CVariableSet_defineVariable__Ljava_lang_String_2),
    nativeMethod(
        "defineVariable", "(Ljava/lang/String;Ljava/lang/Object;)V",
        Java_com_vesk_tessary_sel_CVariableSet_defineVariable__Ljava_lang_String_2Ljava_lang_Object_2),
    nativeMethod("setVariable", "(Ljava/lang/String;Ljava/lang/Object;)V",
                 Java_com_vesk_tessary_sel_CVariableSet_setVariable),
    nativeMethod("defineSubSet", "(Ljava/lang/String;Lcom/vesk/tessary/sel/AbstractVariableSet;)V",
                 Java_com_vesk_tessary_sel_CVariableSet_defineSubSet),
    nativeMethod("setSubSet", "(Ljava/lang/String;Lcom/vesk/tessary/sel/AbstractVariableSet;)V",
                 Java_com_vesk_tessary_sel_CVariableSet_setSubSet),
    nativeMethod("getSubSet", "(Ljava/lang/String;)Lcom/vesk/tessary/sel/AbstractVariableSet;",
                 Java_com_vesk_tessary_sel_CVariableSet_getSubSet),
};

// CObjRef has only close as a native.
const JNINativeMethod kObjRefMethods[] = {
    nativeMethod("close", "(J)V", Java_com_vesk_tessary_sel_CObjRef_close),
};

}  // namespace

// Both tables are registered as not required.
const NativeTable kCVariableSetNatives("com/vesk/tessary/sel/CVariableSet", kVarSetMethods,
                                       /*required=*/false);
const NativeTable kCObjRefNatives("com/vesk/tessary/sel/CObjRef", kObjRefMethods,
                                  /*required=*/false);

}  // namespace tessary
