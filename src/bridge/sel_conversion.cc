/*
 * Converts between Java objects and script values by exact class. Boxed numbers and strings become
 * plain values, map and array peers become references sharing their native object, and any other
 * class needs a static int objectID to be referenced through a JavaObjectReference.
 * anyToJavaForSel reverses this using the referenced object's id or the value's subtype. The selTo
 * functions serve map members: they wrap unknown Java objects in JavaTranslatable and pass
 * copyable references as CObjRef peers. Array elements recurse through javaToAnyForSel, and
 * pending JNI exceptions are checked after the Java calls.
 */
#include "bridge/sel_conversion.h"

#include <string>

#include "bridge/class_cache.h"
#include "bridge/conversion_hooks.h"
#include "bridge/java_exceptions.h"
#include "bridge/java_prototype.h"
#include "bridge/java_strings.h"
#include "bridge/jni_env.h"
#include "bridge/jni_handle.h"
#include "bridge/jni_refs.h"
#include "bridge/value_conversion.h"
#include "bridge/value_peers.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

// Object ids at or above this value mark references to wrapped Java objects in anyToJavaForSel.
constexpr int kJavaReferenceIds = 20000;

// A null class (one the cache could not find) never matches, so a missing lookup falls through to
// the later branches instead of crashing in JNI.
bool same(JNIEnv* env, jclass a, jclass b) { return b != nullptr && env->IsSameObject(a, b); }

bool isInstance(JNIEnv* env, jobject obj, jclass cls) {
  return cls != nullptr && env->IsInstanceOf(obj, cls);
}

// Used only for log lines; any exception from getName or the string conversion is cleared, leaving
// empty text.
std::string classNameOf(JNIEnv* env, jclass cls) {
  LocalRef<jstring> name(
      env, static_cast<jstring>(env->CallObjectMethod(cls, javaCache(env).platform.classGetName)));
  std::string out;
  if (env->ExceptionCheck() || !javaStringToUtf8(env, name.get(), &out)) env->ExceptionClear();
  return out;
}

// A reference value sharing target (none: none).
Any* referenceTo(Translatable* target) {
  return target != nullptr ? new Any(new ObjRef(target)) : nullptr;
}

// The six classes toCObject turns into plain bool, int, long, double, float and string values.
bool isBasicClass(JNIEnv* env, jclass cls) {
  const PlatformClasses& c = javaCache(env).platform;
  return same(env, cls, c.boolean) || same(env, cls, c.integer) || same(env, cls, c.longClass) ||
         same(env, cls, c.doubleClass) || same(env, cls, c.floatClass) || same(env, cls, c.string);
}

bool isArrayClass(JNIEnv* env, jclass cls) {
  jboolean array = env->CallBooleanMethod(cls, javaCache(env).values.classIsArray);
  // An exception from Class.isArray counts as not an array.
  return TES_TEST_EXCEPTION(env) == 0 && array == JNI_TRUE;
}

// The static int "objectID" of a class, or -1.
int objectIdOf(JNIEnv* env, jclass cls) {
  // GetStaticFieldID raises NoSuchFieldError when the class has no static int objectID; it is
  // cleared here so the caller can log and return none.
  jfieldID field = env->GetStaticFieldID(cls, "objectID", "I");
  if (field == nullptr) {
    env->ExceptionClear();
    return -1;
  }
  return env->GetStaticIntField(cls, field);
}

Any* javaArrayToAny(JNIEnv* env, jobjectArray array) {
  log(_debug_java, kDebug, 0, 0, "Java: javaToAnyforSel: encountered an array");
  jsize n = env->GetArrayLength(array);
  log(_debug_java, kDebug, 0, 0, "Java: javaToAnyForSel: length is %d", n);
  auto* out = new AnyArray();
  // The reference is made before filling, so the elements are appended to the object it already
  // shares.
  Any* ref = referenceTo(out);
  for (jsize i = 0; i < n; ++i) {
    LocalRef<jobject> element(env, env->GetObjectArrayElement(array, i));
    // An exception stops the loop, and the array keeps only the elements converted so far, e.g. a
    // failure at a[1] of three leaves one element.
    if (TES_TEST_EXCEPTION(env) != 0 || env->ExceptionCheck()) break;
    log(_debug_java, kDebug, 0, 0, "Java: javaToAnyForSel: a[%d] = %p", i,
        static_cast<void*>(element.get()));
    // Each element converts recursively, so nested arrays and maps nest as references; an element
    // that cannot be converted is appended as none.
    out->append(javaToAnyForSel(env, element.get()));
  }
  return ref;
}

}  // namespace

// ---- wrappers of Java objects

JavaTranslatable::JavaTranslatable(JNIEnv* env, jobject obj)
    : _object(obj != nullptr ? env->NewGlobalRef(obj) : nullptr) {
  // A null object keeps every flag false and holds no reference.
  if (obj == nullptr) return;
  const JavaCache& c = javaCache(env);
  const ValueMembers& k = c.values;
  LocalRef<jclass> cls(env, env->GetObjectClass(obj));
  // These are instanceof tests, so subclasses count, unlike the exact-class tests of
  // javaToAnyForSel.
  _isList = isInstance(env, obj, k.abstractList);
  _isMap = isInstance(env, obj, k.abstractMap);
  _isArray = env->CallBooleanMethod(cls.get(), k.classIsArray) == JNI_TRUE;
  // On an exception the remaining flags stay false and the exception stays pending.
  if (TES_TEST_EXCEPTION(env) != 0 || env->ExceptionCheck()) return;
  _isPrimitive = env->CallBooleanMethod(cls.get(), c.platform.classIsPrimitive) == JNI_TRUE;
  if (TES_TEST_EXCEPTION(env) != 0 || env->ExceptionCheck()) return;
  _isAttributes = isInstance(env, obj, c.framework.attributes);
}

// The destructor may run on any thread.
JavaTranslatable::~JavaTranslatable() { releaseGlobalRef(_object); }

// The wrapper takes a new global reference of its own, so obj may be a local reference that dies
// when the native call returns.
JavaTranslatable* makeTranslatable(JNIEnv* env, jobject obj) { return new JavaTranslatable(env, obj); }

// ---- Java to script values

Any* javaToAnyForSel(JNIEnv* env, jobject obj) {
  log(_debug_java, kDebug, 0, 0, "Java: javaToAnyForSel: called, object = %p",
      static_cast<void*>(obj));
  // Java null becomes a new null value rather than none, so callers can tell it apart from a
  // failed conversion.
  if (obj == nullptr) return new Any();
  const JavaCache& cache = javaCache(env);
  const FrameworkClasses& c = cache.framework;
  const ValueMembers& k = cache.values;
  LocalRef<jclass> cls(env, env->GetObjectClass(obj));
  // The class name costs a Java call, so it is fetched only when debug logging is on.
  if (_debug_java <= kDebug)
    log(_debug_java, kDebug, 0, 0, "Java: javaToAnyForSel: classname = %s",
        classNameOf(env, cls.get()).c_str());
  Any* out = nullptr;
  // Classes are compared exactly, so a subclass of Attributes, for example, skips its branch and
  // ends in the objectID path.
  if (isBasicClass(env, cls.get())) {
    toCObject(env, obj, &out);
  } else if (same(env, cls.get(), k.cAny)) {
    // A CAny peer yields a new value made from its native value; the map and array peers instead
    // yield references sharing the native object.
    out = Any::createForVariableAssign(cAnyValue(env, obj));
  } else if (same(env, cls.get(), k.cAnyMap)) {
    out = referenceTo(cAnyMapValue(env, obj));
  } else if (same(env, cls.get(), k.cAnyArray)) {
    out = referenceTo(cAnyArrayValue(env, obj));
  } else if (same(env, cls.get(), c.selMapCImpl)) {
    out = referenceTo(selMapValue(env, obj));
  } else if (same(env, cls.get(), c.attribute)) {
    // A failed Attribute conversion gives none, however much javaAttributeToAny produced.
    if (javaAttributeToAny(env, obj, &out) != 0) out = nullptr;
  } else if (same(env, cls.get(), c.attributes)) {
    out = referenceTo(unmakeAttributes(env, obj));
  } else if (same(env, cls.get(), cache.platform.date)) {
    jlong millis = env->CallLongMethod(obj, cache.platform.dateGetTime);
    if (TES_TEST_EXCEPTION(env) != 0 || env->ExceptionCheck()) return nullptr;
    // With a date hook a Date becomes a reference to a script date object; without one it becomes
    // its epoch milliseconds as an int64 marked kMtsDate, which anyToJavaAttribute turns back into
    // a Date.
    if (conversionHooks().makeScriptDate != nullptr) {
      out = referenceTo(conversionHooks().makeScriptDate(millis));
    } else {
      out = new Any(static_cast<long long>(millis));
      out->setSubtype(kMtsDate);
    }
  } else if (isArrayClass(env, cls.get())) {
    out = javaArrayToAny(env, static_cast<jobjectArray>(obj));
  } else {
    // Any other object can enter a script only if its class declares a static int objectID; the id
    // goes into the JavaObjectReference with a global hold on obj.
    int id = objectIdOf(env, cls.get());
    if (id < 0) {
      log(0, "javaToAnyForSel: no objectID field. cannot register, %s",
          classNameOf(env, cls.get()).c_str());
      return nullptr;
    }
    log(_debug_java, kDebug, 0, 0, "Java: javaToAnyForSel: object id is: %d\n", id);
    out = referenceTo(new JavaObjectReference(env, obj, id));
  }
  return out;
}

jobject anyToJavaForSel(JNIEnv* env, const Any* value) {
  if (value == nullptr) return nullptr;
  // References are converted by the target's object id: maps and arrays go back as shared peers,
  // script dates as java.util.Date through the hook, and Java wrappers as their object.
  if (value->getType() == kAnyReference) {
    Translatable* target = nullptr;
    value->getObject(&target);
    int id = target != nullptr ? target->getObjectID() : -1;
    if (id == OBJ_ATTRIBUTES_ID) return makeCAnyMap(env, static_cast<Attributes*>(target));
    if (id == OBJ_ANYARRAY_ID) return makeCAnyArray(env, static_cast<AnyArray*>(target));
    long long millis;
    if (id == OBJ_SCRIPT_DATE_ID && conversionHooks().readScriptDate != nullptr &&
        conversionHooks().readScriptDate(target, &millis)) {
      const PlatformClasses& p = javaCache(env).platform;
      jobject date = env->NewObject(p.date, p.dateInit, static_cast<jlong>(millis));
      return TES_TEST_EXCEPTION(env) == 0 && !env->ExceptionCheck() ? date : nullptr;
    }
    if (id >= kJavaReferenceIds) {
      // A new local reference is returned, so the caller can delete it without touching the
      // wrapper's global one.
      if (auto* java = JavaObjectReference::fromObject(target))
        return env->NewLocalRef(java->object());
    }
    log(_debug_java, kError, 0, 0,
        "Java: anyToJavaForSel: inconvertable object reference was encountered");
    return nullptr;
  }
  // Only non-reference types up to kAnyChar are handled below.
  if (value->getType() > kAnyChar) {
    log(_debug_java, kError, 0, 0, "Java: anyToJavaForSel: unexpected type encountered, %d",
        value->getType());
    return nullptr;
  }
  jobject out = nullptr;
  int subtype = value->getSubtype();
  // A value with no subtype, or a plain string, becomes a plain Java object; any other subtype
  // goes into an Attribute that keeps it, or a Date for an int64 marked kMtsDate.
  if (subtype == 0 || (value->getType() == kAnyString && subtype == kMtsPlainString))
    toJavaObject(env, &out, value);
  else
    anyToJavaAttribute(env, value, &out);
  return out;
}

// ---- map members set and read by scripts

int selToCObject(JNIEnv* env, jobject obj, Any** out) {
  *out = nullptr;
  if (obj == nullptr) return 0;
  LocalRef<jclass> cls(env, env->GetObjectClass(obj));
  // Boxed values and strings become plain values, with toCObject's codes.
  if (isBasicClass(env, cls.get())) return toCObject(env, obj, out);
  const JavaCache& c = javaCache(env);
  // A CObjRef peer gives a new ObjRef copied from its handle, so the script shares the peer's
  // target; a closed peer is a marshalling error.
  if (same(env, cls.get(), c.values.cObjRef)) {
    ObjRef* handle = heldObject<ObjRef>(env, obj, c.values.cObjRefNativePtr);
    if (handle == nullptr) return kErrMarshallError;
    *out = new Any(new ObjRef(*handle));
    return 0;
  }
  if (same(env, cls.get(), c.framework.selMapCImpl)) {
    *out = referenceTo(selMapValue(env, obj));
    return *out != nullptr ? 0 : kErrMarshallError;
  }
  *out = referenceTo(makeTranslatable(env, obj));
  return 0;
}

int selToJavaObject(JNIEnv* env, jobject* out, const Any* value) {
  *out = nullptr;
  if (value == nullptr) return 0;
  // An encoded value has no plain type to convert unless it is a reference, so it is treated as
  // invalid and refused with -1.
  int type = value->isEncoded() && value->getType() != kAnyReference ? kAnyInvalid : value->getType();
  switch (type) {
    case kAnyBool:
    case kAnyInt32:
    case kAnyInt64:
    case kAnyFloat:
    case kAnyDouble:
    case kAnyString:
      return toJavaObject(env, out, value);
    case kAnyReference: {
      Translatable* target = nullptr;
      value->getObject(&target);
      // Targets that ask to cross as references become CObjRef peers holding a new ObjRef; others
      // are converted by value through toJavaObject.
      if (target != nullptr && target->copyToJavaAsRef()) {
        const ValueMembers& k = javaCache(env).values;
        auto* handle = new ObjRef(target);
        *out = env->NewObject(k.cObjRef, k.cObjRefInit, toHandle(handle));
        // If the peer cannot be made, the handle is deleted so no count stays on the target.
        if (*out == nullptr) {
          delete handle;
          TES_TEST_EXCEPTION(env);
          return kErrMarshallError;
        }
        return 0;
      }
      int code = toJavaObject(env, out, value);
      if (code != 0) log(0, "Logic error: C Object cannot be converted to Java.");
      return code;
    }
    default:
      log(0, "Logic error: Illegal object type presented to selToJava()");
      return -1;
  }
}

int selToJavaValue(JNIEnv* env, jobject* out, const Any* value) {
  *out = nullptr;
  // selToJavaObject would refuse null and undefined with -1; here they become Java null with code
  // 0.
  if (value != nullptr && !value->isEncoded() &&
      (value->getType() == kAnyNull || value->getType() == kAnyUndefined))
    return 0;
  return selToJavaObject(env, out, value);
}

}  // namespace tessary
