/*
 * Converts between Java objects and the native Any values, Attributes maps and AnyArrays in both
 * directions. Java values arrive as boxes, strings, Attribute objects, Attributes maps,
 * AttributeArray lists, peers or serialisable objects. toCObject and unmakeObjectFromAny dispatch
 * on exact class or on the Attribute's type code, and recurse through maps and lists. In the other
 * direction, toJavaObject gives plain Java forms, while makeObjectFromAny wraps each value in an
 * Attribute that keeps its subtype. Unknown classes and values go to optional conversion hooks,
 * and plain java.lang.Object instances cross as serialised bytes. ACL text crosses through a
 * private field reached by reflection. Most builders work in a local frame and pop only their
 * result.
 */
#include "bridge/value_conversion.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "bridge/class_cache.h"
#include "bridge/conversion_hooks.h"
#include "bridge/java_exceptions.h"
#include "bridge/java_strings.h"
#include "bridge/jni_refs.h"
#include "bridge/local_frame.h"
#include "bridge/value_peers.h"
#include "core/assert.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/java_object.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {


// Deleter that gives back a count, so partly built values are released on every early return.
struct Released {
  void operator()(Translatable* t) const { releaseRef(t); }
};
using OwnedAny = std::unique_ptr<Any, Released>;

// Guarded against a null class so a class missing from the cache never matches.
bool same(JNIEnv* env, jclass a, jclass b) { return b != nullptr && env->IsSameObject(a, b); }

// getClass().getName() as text, for log lines and the complex-object hook.
std::string classNameOf(JNIEnv* env, jobject obj) {
  // Any exception from getName or the conversion is cleared, so logging never leaves one pending.
  LocalRef<jclass> cls(env, env->GetObjectClass(obj));
  jmethodID getName = javaCache(env).platform.classGetName;
  LocalRef<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(cls.get(), getName)));
  std::string out;
  if (env->ExceptionCheck() || !javaStringToUtf8(env, name.get(), &out)) env->ExceptionClear();
  return out;
}

Any* withSubtype(Any* v, int subtype) {
  // Subtypes outside 0..kMtsMax are dropped and the value keeps the subtype it already has.
  if (subtype < 0 || subtype > kMtsMax) {
    TES_ASSERT(subtype < 0xFFFF);
    return v;
  }
  v->setSubtype(subtype);
  return v;
}

// A copy of a shared map held directly by a new value, entries in the same order.
Any* heldCopy(int type, Translatable* obj) {
  // A missing shared map or array gives none, and the caller then reports success with no value.
  if (obj == nullptr) return nullptr;
  Any shared(type, obj);
  return new Any(shared);
}

int toCFromAttributeArray(JNIEnv* env, jobject list, Any** out) {
  const ValueMembers& v = javaCache(env).values;
  // Read through java.util.List size and get, so the list's own indexing decides the element
  // order.
  jint n = env->CallIntMethod(list, v.listSize);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  auto* array = new AnyArray();
  // The array is held by a value from the start, so a Java exception midway releases it through
  // OwnedAny.
  OwnedAny held(new Any(kAnyArrayType, array));
  for (jint i = 0; i < n; ++i) {
    LocalRef<jobject> element(env, env->CallObjectMethod(list, v.listGet, i));
    if (int code = TES_EXCEPTION_CODE(env)) return code;
    // Each element is an Attribute converted by unmakeObjectFromAny; a Java null element is
    // appended as none.
    array->append(unmakeObjectFromAny(env, element.get()));
  }
  *out = held.release();
  return 0;
}

// Called only for the five number and bool types; any other type would take the double branch.
jobject box(JNIEnv* env, const Any& v) {
  const PlatformClasses& c = javaCache(env).platform;
  const ValueMembers& k = javaCache(env).values;
  switch (v.getType()) {
    case kAnyBool:
      return env->CallStaticObjectMethod(c.boolean, k.booleanOf, v.getBool() ? JNI_TRUE : JNI_FALSE);
    case kAnyInt32:
      return env->CallStaticObjectMethod(c.integer, k.integerOf, v.getInt32());
    case kAnyInt64:
      return env->CallStaticObjectMethod(c.longClass, k.longOf, static_cast<jlong>(v.getInt64()));
    case kAnyFloat:
      return env->CallStaticObjectMethod(c.floatClass, k.floatOf, v.getFloat());
    default:
      return env->CallStaticObjectMethod(c.doubleClass, k.doubleOf, v.getDouble());
  }
}

// A new AttributeArray of the elements' Attribute forms (null for missing ones).
jobject makeAttributeArray(JNIEnv* env, const AnyArray& array) {
  const ValueMembers& k = javaCache(env).values;
  // Each element's reference is freed in the loop, so eight slots serve arrays of any length.
  LocalFrame frame(env, 8);
  if (!frame.ok()) return nullptr;
  jobject list = env->NewObject(k.attributeArray, k.attributeArrayInit);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  for (int i = 0; i < array.count(); ++i) {
    // A missing or null element gives Java null, which is added to the list as is.
    LocalRef<jobject> element(env, makeObjectFromAny(env, array.get(i)));
    env->CallBooleanMethod(list, k.attributeArrayAdd, element.get());
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  }
  return frame.pop(list);
}

// The Acl's text field (private) as JNI reaches it: through the cached
// reflective Field, without the access checks of Field.set.
jfieldID aclField(JNIEnv* env) {
  const FrameworkClasses& c = javaCache(env).framework;
  return c.aclEncodedField != nullptr ? env->FromReflectedField(c.aclEncodedField) : nullptr;
}

}  // namespace

jstring takeJavaString(JNIEnv* env, char* text) {
  // text must come from malloc; it is freed even when the Java string cannot be made.
  jstring out = newJavaString(env, text);
  std::free(text);
  return out;
}

// ---- Java to value

int toCObject(JNIEnv* env, jobject obj, Any** out) {
  *out = nullptr;
  log(_debug_java, kDebug, 0, 0, "Java: toCObject: called, object = %p", static_cast<void*>(obj));
  // Java null is success with no value.
  if (obj == nullptr) return 0;
  const JavaCache& cache = javaCache(env);
  const FrameworkClasses& c = cache.framework;
  const PlatformClasses& p = cache.platform;
  const ValueMembers& k = cache.values;
  // The class name costs a Java call, so it is fetched only when debug logging is on.
  if (_debug_java <= kDebug)
    log(_debug_java, kDebug, 0, 0, "Java: toCObject: classname = %s", classNameOf(env, obj).c_str());
  LocalRef<jclass> cls(env, env->GetObjectClass(obj));
  jclass type = cls.get();
  // Classes are matched exactly with IsSameObject, so subclasses of these types reach the
  // complex-object hook or the no-mapping error.
  if (same(env, type, p.boolean)) {
    jboolean b = env->CallBooleanMethod(obj, p.booleanValue);
    if (int code = TES_EXCEPTION_CODE(env)) return code;
    *out = new Any(b == JNI_TRUE);
  } else if (same(env, type, p.integer)) {
    jint i = env->CallIntMethod(obj, p.intValue);
    if (int code = TES_EXCEPTION_CODE(env)) return code;
    *out = new Any(static_cast<int>(i));
  } else if (same(env, type, p.longClass)) {
    jlong l = env->CallLongMethod(obj, p.longValue);
    if (int code = TES_EXCEPTION_CODE(env)) return code;
    *out = new Any(static_cast<long long>(l));
  } else if (same(env, type, p.doubleClass)) {
    jdouble d = env->CallDoubleMethod(obj, p.doubleValue);
    if (int code = TES_EXCEPTION_CODE(env)) return code;
    *out = new Any(static_cast<double>(d));
  } else if (same(env, type, p.floatClass)) {
    jfloat f = env->CallFloatMethod(obj, p.floatValue);
    if (int code = TES_EXCEPTION_CODE(env)) return code;
    *out = new Any(static_cast<float>(f));
  } else if (same(env, type, p.string)) {
    std::string text;
    // An unconvertible string returns the pending exception's code.
    if (!javaStringToUtf8(env, static_cast<jstring>(obj), &text)) return TES_EXCEPTION_CODE(env);
    *out = new Any(text.c_str());
  } else if (same(env, type, p.object)) {
    // Only instances of exactly java.lang.Object are serialised, and they are held as a JavaObject
    // value.
    JavaObject* serialised = nullptr;
    if (opaqueJavaObjectToC(env, obj, &serialised) == 0 && serialised != nullptr)
      *out = new Any(OBJ_JAVAOBJECT_ID, serialised);
  } else if (same(env, type, c.attributes)) {
    Attributes* map = unmakeAttributes(env, obj);
    if (map != nullptr) *out = new Any(OBJ_ATTRIBUTES_ID, map);
  } else if (same(env, type, k.attributeArray)) {
    // AttributeArray lists return their own code, and may stop partway on a Java exception.
    return toCFromAttributeArray(env, obj, out);
  } else if (same(env, type, c.selMapCImpl)) {
    *out = heldCopy(OBJ_ATTRIBUTES_ID, selMapValue(env, obj));
  } else if (same(env, type, k.cAnyMap)) {
    *out = heldCopy(OBJ_ATTRIBUTES_ID, cAnyMapValue(env, obj));
  } else if (same(env, type, k.cAnyArray)) {
    *out = heldCopy(kAnyArrayType, cAnyArrayValue(env, obj));
  } else if (same(env, type, k.cAny)) {
    Any* v = cAnyValue(env, obj);
    // A CAny peer gives a copy of its native value; a closed peer gives none with code 0.
    if (v != nullptr) *out = new Any(*v);
  } else {
    std::string name = classNameOf(env, obj);
    // The hook gets the class name, so it can dispatch on classes this file does not know.
    if (conversionHooks().complexToC != nullptr)
      return conversionHooks().complexToC(env, obj, out, name.c_str());
    log(_debug_java, kWarning, 0, 0, "Java: toCObject: no conversion for class %s", name.c_str());
    return kErrNoJavaMapping;
  }
  return 0;
}

Any* unmakeObjectFromAny(JNIEnv* env, jobject attribute) {
  log(_debug_java, kDebug, 0, 0, "Java: unmakeObjectFromAny: called, obj = %p",
      static_cast<void*>(attribute));
  if (attribute == nullptr) return nullptr;
  const ValueMembers& c = javaCache(env).values;
  jint type = env->CallIntMethod(attribute, c.attrGetType);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  log(_debug_java, kDebug, 0, 0, "Java: unmakeObjectFromAny: type = %d", type);
  // Type codes outside kAnyNull..kAnyString mean the Attribute carries an object, which getObject
  // returns and toCObject converts.
  if (type < kAnyNull || type > kAnyString) {
    LocalRef<jobject> obj(env, env->CallObjectMethod(attribute, c.attrGetObject));
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
    Any* out = nullptr;
    int error = toCObject(env, obj.get(), &out);
    if (error != 0) {
      log(0, "Java: unmakeObjectFromAny: Unable to convert java object to any, error = %d", error);
      return nullptr;
    }
    return out;
  }
  // The subtype is read before the value and applied last, through withSubtype.
  jint subtype = env->CallIntMethod(attribute, c.attrGetMtsType);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  OwnedAny out;
  switch (type) {
    case kAnyNull:
      out.reset(new Any());
      break;
    case kAnyBool:
      out.reset(new Any(env->CallBooleanMethod(attribute, c.attrGetBoolean) == JNI_TRUE));
      break;
    case kAnyInt32:
      out.reset(new Any(static_cast<int>(env->CallIntMethod(attribute, c.attrGetInt32))));
      break;
    case kAnyInt64:
      out.reset(new Any(static_cast<long long>(env->CallLongMethod(attribute, c.attrGetInt64))));
      break;
    case kAnyFloat:
      out.reset(new Any(static_cast<float>(env->CallFloatMethod(attribute, c.attrGetFloat))));
      break;
    case kAnyDouble:
      out.reset(new Any(static_cast<double>(env->CallDoubleMethod(attribute, c.attrGetDouble))));
      break;
    default: {
      LocalRef<jstring> text(
          env, static_cast<jstring>(env->CallObjectMethod(attribute, c.attrGetString)));
      if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
      std::string utf8;
      bool hasText = javaStringToUtf8(env, text.get(), &utf8);
      if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
      // A Java null string gives a string value with no text.
      out.reset(new Any(hasText ? utf8.c_str() : nullptr));
      // Cleared so that a zero subtype from Java does not leave an earlier one in place, since
      // withSubtype applies only 0..kMtsMax.
      out->setSubtype(0);
      break;
    }
  }
  // The getters above are not checked one by one; an exception from any of them is caught here,
  // and OwnedAny frees the value.
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  return withSubtype(out.release(), subtype);
}

int javaAttributeToAny(JNIEnv* env, jobject attribute, Any** out) {
  *out = nullptr;
  if (attribute == nullptr) return 0;
  jint type = env->CallIntMethod(attribute, javaCache(env).values.attrGetType);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  // Only primitive Attributes are accepted; object-carrying ones are refused with a marshalling
  // error.
  if (type < kAnyNull || type > kAnyString) {
    log(0, "Logic error: javaAttributesToAny was passed a non-primative type");
    return kErrMarshallError;
  }
  *out = unmakeObjectFromAny(env, attribute);
  // unmakeObjectFromAny gives none only on failure or for Java null, both reported as a
  // marshalling error.
  return *out != nullptr ? 0 : kErrMarshallError;
}

Attributes* unmakeAttributes(JNIEnv* env, jobject jmap) {
  log(_debug_java, kDebug, 0, 0, "Java: unmakeAttributes, %p", static_cast<void*>(jmap));
  if (jmap == nullptr) return nullptr;
  const ValueMembers& k = javaCache(env).values;
  LocalRef<jobjectArray> names(
      env, static_cast<jobjectArray>(env->CallObjectMethod(jmap, k.attributesNames)));
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  // A null name array gives an empty map.
  jsize n = names ? env->GetArrayLength(names.get()) : 0;
  std::unique_ptr<Attributes> map(new Attributes());
  for (jsize i = 0; i < n; ++i) {
    LocalRef<jstring> name(env, static_cast<jstring>(env->GetObjectArrayElement(names.get(), i)));
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
    std::string attrName;
    // A name that fails without an exception is asserted on and skipped, so the map lacks that
    // entry.
    if (!javaStringToUtf8(env, name.get(), &attrName)) {
      if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
      _tessary_assert("attrName != NULL", __FILE__, __LINE__);
      continue;
    }
    log(_debug_java, kDebug, 0, 0, "Java: unmakeAttributes: i = %d, field = %s", i,
        attrName.c_str());
    LocalRef<jobject> value(env, env->CallObjectMethod(jmap, k.attributesGet, name.get()));
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
    Any* v = unmakeObjectFromAny(env, value.get());
    // A pending exception discards this entry's value and the whole map, which unique_ptr deletes.
    if (env->ExceptionCheck()) {
      releaseRef(v);
      TES_EXCEPTION_CODE(env);
      return nullptr;
    }
    // Entries are added with hint 0, and a Java null value is added as none.
    map->addAttribute(attrName.c_str(), v, 0);
  }
  return map.release();
}

// ---- value to Java

int toJavaObject(JNIEnv* env, jobject* out, const Any* value) {
  *out = nullptr;
  if (value == nullptr) return 0;
  // An encoded value skips the plain forms and is tried only as a map, array, serialised object or
  // hook.
  if (!value->isEncoded()) {
    switch (value->getType()) {
      case kAnyNull:
      // Null and undefined give Java null with code 0.
      case kAnyUndefined:
        return 0;
      case kAnyBool:
      case kAnyInt32:
      case kAnyInt64:
      case kAnyFloat:
      case kAnyDouble:
        *out = box(env, *value);
        return TES_EXCEPTION_CODE(env);
      case kAnyString:
      // Chars cross as Java strings of their text.
      case kAnyChar:
        *out = newJavaString(env, value->getText());
        return TES_EXCEPTION_CODE(env);
      default:
        break;
    }
  }
  // Maps become Attributes and arrays AttributeArrays, each element wrapped as an Attribute.
  if (Translatable* map = value->getObjectOf(OBJ_ATTRIBUTES_ID)) {
    *out = makeAttributes(env, static_cast<Attributes*>(map));
    return *out != nullptr ? 0 : kErrMarshallError;
  }
  if (Translatable* array = value->getObjectOf(OBJ_ANYARRAY_ID)) {
    *out = makeAttributeArray(env, *static_cast<AnyArray*>(array));
    return *out != nullptr ? 0 : kErrMarshallError;
  }
  if (Translatable* serialised = value->getObjectOf(OBJ_JAVAOBJECT_ID))
    return cToOpaqueJavaObject(env, static_cast<JavaObject*>(serialised), out);
  if (conversionHooks().complexToJava != nullptr)
    return conversionHooks().complexToJava(env, out, value);
  log(_debug_java, kWarning, 0, 0, "Java: toJavaObject: no Java form for a value of type %d",
      value->getType());
  return kErrNoJavaMapping;
}

jobject makeObjectFromAny(JNIEnv* env, const Any* value) {
  // Java null for none and for a plain null value; an encoded null goes on to the object path.
  if (value == nullptr || (value->getType() == kAnyNull && !value->isEncoded())) return nullptr;
  const FrameworkClasses& c = javaCache(env).framework;
  const ValueMembers& k = javaCache(env).values;
  LocalFrame frame(env, 8);
  if (!frame.ok()) return nullptr;
  jobject attribute = nullptr;
  bool typed = !value->isEncoded();
  // Encoded values take the default branch, like object values.
  switch (typed ? value->getType() : kAnyInvalid) {
    case kAnyBool:
      attribute = env->NewObject(c.attribute, k.attrInitZ, value->getBool() ? JNI_TRUE : JNI_FALSE);
      break;
    case kAnyInt32:
      attribute = env->NewObject(c.attribute, k.attrInitI, value->getInt32());
      break;
    case kAnyInt64:
      attribute = env->NewObject(c.attribute, k.attrInitJ, static_cast<jlong>(value->getInt64()));
      break;
    case kAnyFloat:
      attribute = env->NewObject(c.attribute, k.attrInitF, value->getFloat());
      break;
    case kAnyDouble:
      attribute = env->NewObject(c.attribute, k.attrInitD, value->getDouble());
      break;
    case kAnyString:
      attribute = env->NewObject(c.attribute, k.attrInitString,
                                 newJavaString(env, value->getText()));
      break;
    case kAnyArrayType:
      // An array value with no array gives none.
      if (value->getArray() == nullptr) return nullptr;
      attribute = env->NewObject(c.attribute, k.attrInitObject,
                                 makeAttributeArray(env, *value->getArray()));
      break;
    default: {
      jobject obj = nullptr;
      if (toJavaObject(env, &obj, value) != 0) return nullptr;
      attribute = env->NewObject(c.attribute, k.attrInitObject, obj);
      // Object attributes carry no subtype, so the subtype call below is skipped for them.
      typed = false;
      break;
    }
  }
  // NewObject results are checked only here, which also covers a failed string or array argument.
  if (TES_EXCEPTION_CODE(env) != 0 || attribute == nullptr) return nullptr;
  // Only non-zero subtypes are sent, e.g. an int32 with subtype kMtsDate gets setMtsType with that
  // code.
  if (typed && value->getSubtype() != 0) {
    env->CallVoidMethod(attribute, k.attrSetMtsType, value->getSubtype());
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  }
  return frame.pop(attribute);
}

int anyToJavaAttribute(JNIEnv* env, const Any* value, jobject* out) {
  *out = nullptr;
  const PlatformClasses& c = javaCache(env).platform;
  if (value == nullptr || value->isEncoded() || value->getType() < kAnyBool ||
      value->getType() > kAnyString) {
    log(0, "Logic error: anyToJavaAttributes was passed a non-primative type");
    return kErrMarshallError;
  }
  // An int64 marked kMtsDate becomes a java.util.Date of those epoch milliseconds instead of an
  // Attribute.
  if (value->getType() == kAnyInt64 && value->getSubtype() == kMtsDate) {
    *out = env->NewObject(c.date, c.dateInit, static_cast<jlong>(value->getInt64()));
    return TES_EXCEPTION_CODE(env);
  }
  *out = makeObjectFromAny(env, value);
  return *out != nullptr ? 0 : kErrMarshallError;
}

jobject makeAttributes(JNIEnv* env, const Attributes* map) {
  if (map == nullptr) return nullptr;
  const FrameworkClasses& c = javaCache(env).framework;
  const ValueMembers& k = javaCache(env).values;
  // Each entry's name and value references are freed per entry, so sixteen slots serve maps of any
  // size.
  LocalFrame frame(env, 16);
  if (!frame.ok()) return nullptr;
  jobject jmap = env->NewObject(c.attributes, k.attributesInit);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  // A Java map holds one value per name: the newest, as lookups here find it.
  std::unordered_set<std::string> seen;
  for (const Attributes::AttrList* e = map->head(); e != nullptr; e = e->next()) {
    // With a single entry no name can repeat, so the set is skipped; otherwise the first entry met
    // for a name wins, e.g. head a=2 then a=1 gives Java a=2.
    if (map->size() > 1 && !seen.insert(e->name()).second) continue;
    LocalRef<jstring> name(env, newJavaString(env, e->name()));
    LocalRef<jobject> value(env, makeObjectFromAny(env, e->value()));
    // A value that cannot be converted is checked only through the pending exception; without one,
    // Java null is stored.
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
    // Each entry's hint is passed on as the int argument of setAttribute.
    env->CallVoidMethod(jmap, k.attributesSet, name.get(), value.get(), e->hint());
    if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  }
  return frame.pop(jmap);
}

// ---- Java serialisation

int opaqueJavaObjectToC(JNIEnv* env, jobject obj, JavaObject** out) {
  *out = nullptr;
  if (obj == nullptr) return 0;
  const ValueMembers& k = javaCache(env).values;
  LocalFrame frame(env, 8);
  // If the frame cannot be made, the code of the pending exception is returned.
  if (!frame.ok()) return TES_EXCEPTION_CODE(env);
  jobject bytesOut = env->NewObject(k.byteArrayOutputStream, k.baosInit);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  jobject objects = env->NewObject(k.objectOutputStream, k.oosInit, bytesOut);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  env->CallVoidMethod(objects, k.oosWriteObject, obj);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  // Flushed before toByteArray so bytes still buffered in the object stream are included.
  env->CallVoidMethod(objects, k.oosFlush);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(bytesOut, k.baosToByteArray));
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  jsize length = env->GetArrayLength(bytes);
  // At least one byte is allocated, so an empty array still gets a buffer.
  auto* data = static_cast<char*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
  if (data == nullptr) return kErrMarshallError;
  env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(data));
  *out = new JavaObject(data, static_cast<unsigned>(length));
  return 0;
}

int cToOpaqueJavaObject(JNIEnv* env, const JavaObject* obj, jobject* out) {
  *out = nullptr;
  if (obj == nullptr) return 0;
  const ValueMembers& k = javaCache(env).values;
  LocalFrame frame(env, 8);
  if (!frame.ok()) return TES_EXCEPTION_CODE(env);
  auto length = static_cast<jsize>(obj->length());
  jbyteArray bytes = env->NewByteArray(length);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(obj->bytes()));
  // The bytes are read back through SpecialObjectInputStream, reversing opaqueJavaObjectToC.
  jobject bytesIn = env->NewObject(k.byteArrayInputStream, k.baisInit, bytes);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  jobject objects = env->NewObject(k.specialInputStream, k.sisInit, bytesIn);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  jobject result = env->CallObjectMethod(objects, k.sisReadObject);
  if (int code = TES_EXCEPTION_CODE(env)) return code;
  *out = frame.pop(result);
  return 0;
}

// ---- ACLs

jobject makeAclFromText(JNIEnv* env, const char* text) {
  const JavaCache& c = javaCache(env);
  // Null text, or an Acl class without the cached field, gives Java null.
  jfieldID field = text != nullptr ? aclField(env) : nullptr;
  if (field == nullptr) return nullptr;
  LocalFrame frame(env, 4);
  if (!frame.ok()) return nullptr;
  jobject acl = env->NewObject(c.framework.acl, c.values.aclInit);
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  // The field is set directly, bypassing any constructor or setter logic in Acl.
  env->SetObjectField(acl, field, newJavaString(env, text));
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  return frame.pop(acl);
}

char* aclTextFromJava(JNIEnv* env, jobject acl) {
  jfieldID field = acl != nullptr ? aclField(env) : nullptr;
  if (field == nullptr) return nullptr;
  LocalRef<jstring> text(env, static_cast<jstring>(env->GetObjectField(acl, field)));
  if (TES_EXCEPTION_CODE(env) != 0) return nullptr;
  // The returned text is freed with std::free by unmakeAcl.
  char* out = newUtf8FromJava(env, text.get());
  TES_EXCEPTION_CODE(env);
  return out;
}

jobject makeAcl(JNIEnv* env, const Acl* acl) {
  return acl != nullptr ? makeAclFromText(env, acl->getText()) : nullptr;
}

Acl* unmakeAcl(JNIEnv* env, jobject acl) {
  if (acl == nullptr) return nullptr;
  char* text = aclTextFromJava(env, acl);
  // On a pending exception no Acl is made, and the text read so far is freed.
  if (env->ExceptionCheck()) {
    std::free(text);
    return nullptr;
  }
  auto* out = new Acl(text);
  // The text is freed right after the Acl is built from it.
  std::free(text);
  return out;
}

}  // namespace tessary
