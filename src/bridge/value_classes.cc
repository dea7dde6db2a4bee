/*
 * Looks up the Java classes, constructors and methods used by value conversions: Attribute
 * constructors for each primitive, Attributes and AttributeArray members, the boxing valueOf
 * methods, native-pointer fields of the map and CObjRef peers, the serialisation streams and List
 * members. A single std::call_once fills one static instance, so concurrent first callers wait for
 * the same lookup and later calls neither lock nor use their env. JavaLookup collects each lookup,
 * and complete records whether all of them succeeded.
 */
#include "bridge/value_classes.h"

#include <mutex>

#include "bridge/class_cache.h"
#include "bridge/java_lookup.h"

namespace tessary {

namespace {

// Written only inside the call_once in valueClasses, and read afterwards without a lock.
ValueClasses g_classes;

void fill(JNIEnv* env, ValueClasses& v) {
  // The common cache is filled first, because the lookups below read its classes, such as
  // attribute, attributes and the boxed types.
  findCommonClassesAndMethods(env);
  const JavaCache& c = javaCache();
  JavaLookup f(env, "value classes");
  v.attrInitZ = f.method(c.attribute, "<init>", "(Z)V");
  v.attrInitI = f.method(c.attribute, "<init>", "(I)V");
  v.attrInitJ = f.method(c.attribute, "<init>", "(J)V");
  v.attrInitF = f.method(c.attribute, "<init>", "(F)V");
  v.attrInitD = f.method(c.attribute, "<init>", "(D)V");
  v.attrInitString = f.method(c.attribute, "<init>", "(Ljava/lang/String;)V");
  v.attrInitObject = f.method(c.attribute, "<init>", "(Ljava/lang/Object;)V");
  v.attrGetObject = f.method(c.attribute, "getObject", "()Ljava/lang/Object;");

  v.attributesInit = f.method(c.attributes, "<init>", "()V");
  v.attributesSet =
      f.method(c.attributes, "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/Any;I)V");
  v.attributesNames = f.method(c.attributes, "getAttributeNames", "()[Ljava/lang/String;");
  v.attributesGet =
      f.method(c.attributes, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;");

  v.attributeArray = f.globalClass("com/vesk/tessary/AttributeArray");
  v.attributeArrayInit = f.method(v.attributeArray, "<init>", "()V");
  v.attributeArrayAdd = f.method(v.attributeArray, "add", "(Lcom/vesk/tessary/Any;)Z");

  // The static valueOf factories, which may return cached boxes instead of always allocating.
  v.booleanOf = f.staticMethod(c.boolean, "valueOf", "(Z)Ljava/lang/Boolean;");
  v.integerOf = f.staticMethod(c.integer, "valueOf", "(I)Ljava/lang/Integer;");
  v.longOf = f.staticMethod(c.longClass, "valueOf", "(J)Ljava/lang/Long;");
  v.floatOf = f.staticMethod(c.floatClass, "valueOf", "(F)Ljava/lang/Float;");
  v.doubleOf = f.staticMethod(c.doubleClass, "valueOf", "(D)Ljava/lang/Double;");

  // Both peer classes keep their native handle in a long field named _nativePtr and take it in a
  // (J)V constructor.
  v.selMapNativePtr = f.field(c.selMapCImpl, "_nativePtr", "J");
  v.selMapInit = f.method(c.selMapCImpl, "<init>", "(J)V");
  v.cObjRef = f.globalClass("com/vesk/tessary/sel/CObjRef");
  v.cObjRefNativePtr = f.field(v.cObjRef, "_nativePtr", "J");
  v.cObjRefInit = f.method(v.cObjRef, "<init>", "(J)V");

  v.byteArrayOutputStream = f.globalClass("java/io/ByteArrayOutputStream");
  v.objectOutputStream = f.globalClass("java/io/ObjectOutputStream");
  v.byteArrayInputStream = f.globalClass("java/io/ByteArrayInputStream");
  // Reading goes through SpecialObjectInputStream, not ObjectInputStream, so deserialisation uses
  // that class's own rules.
  v.specialInputStream = f.globalClass("com/vesk/tessary/SpecialObjectInputStream");
  v.baosInit = f.method(v.byteArrayOutputStream, "<init>", "()V");
  v.baosToByteArray = f.method(v.byteArrayOutputStream, "toByteArray", "()[B");
  v.oosInit = f.method(v.objectOutputStream, "<init>", "(Ljava/io/OutputStream;)V");
  v.oosWriteObject = f.method(v.objectOutputStream, "writeObject", "(Ljava/lang/Object;)V");
  v.oosFlush = f.method(v.objectOutputStream, "flush", "()V");
  v.baisInit = f.method(v.byteArrayInputStream, "<init>", "([B)V");
  v.sisInit = f.method(v.specialInputStream, "<init>", "(Ljava/io/ByteArrayInputStream;)V");
  v.sisReadObject = f.method(v.specialInputStream, "readObject", "()Ljava/lang/Object;");

  v.abstractList = f.globalClass("java/util/AbstractList");
  v.abstractMap = f.globalClass("java/util/AbstractMap");
  // Class.isArray, called on an object's class to tell object arrays from other objects.
  v.classIsArray = f.method(c.javaClass, "isArray", "()Z");
  // The List interface is looked up only for its size and get methods and is not kept in the
  // struct.
  jclass list = f.globalClass("java/util/List");
  v.listSize = f.method(list, "size", "()I");
  v.listGet = f.method(list, "get", "(I)Ljava/lang/Object;");
  v.aclInit = f.method(c.acl, "<init>", "()V");
  // Read last, so it reflects every lookup made above.
  v.complete = f.complete();
}

}  // namespace

const ValueClasses& valueClasses(JNIEnv* env) {
  static std::once_flag once;
  // Only the env of the first caller is used; a failed lookup is not retried, and complete stays
  // false.
  std::call_once(once, [env] { fill(env, g_classes); });
  return g_classes;
}

}  // namespace tessary
