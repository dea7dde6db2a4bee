// The Java classes and members that value conversions and value natives use
// beyond the start-up cache. Looked up once, on the first call (the start
// call makes it), and read without a lock afterwards.
#ifndef TESSARY_BRIDGE_VALUE_CLASSES_H_
#define TESSARY_BRIDGE_VALUE_CLASSES_H_

#include <jni.h>

namespace tessary {

struct ValueClasses {
  // com.vesk.tessary.Attribute constructors and getObject.
  jmethodID attrInitZ, attrInitI, attrInitJ, attrInitF, attrInitD, attrInitString, attrInitObject;
  jmethodID attrGetObject;
  // com.vesk.tessary.Attributes.
  jmethodID attributesInit, attributesSet, attributesNames, attributesGet;
  // com.vesk.tessary.AttributeArray.
  jclass attributeArray;
  jmethodID attributeArrayInit, attributeArrayAdd;
  // Boxes.
  jmethodID booleanOf, integerOf, longOf, floatOf, doubleOf;
  // Peers.
  jfieldID selMapNativePtr;
  jmethodID selMapInit;
  jclass cObjRef;
  jfieldID cObjRefNativePtr;
  jmethodID cObjRefInit;
  // Java serialisation.
  jclass byteArrayOutputStream, objectOutputStream, byteArrayInputStream, specialInputStream;
  jmethodID baosInit, baosToByteArray, oosInit, oosWriteObject, oosFlush, baisInit, sisInit,
      sisReadObject;
  // Kinds of Java objects.
  jclass abstractList, abstractMap;
  jmethodID listSize, listGet;  // java.util.List
  jmethodID classIsArray;
  // com.vesk.tessary.Acl.
  jmethodID aclInit;
  // Whether every member above was found.
  bool complete;
};

// The classes, looked up with env on first use.
const ValueClasses& valueClasses(JNIEnv* env);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_VALUE_CLASSES_H_
