// Conversions between Java objects and native values, field by field.
//
// Results that are Java objects are new local references of the caller's
// frame; results that are values are new and owned by the caller. Every
// local reference made on the way is released. Codes are directory error
// codes (0: success).
#ifndef TESSARY_BRIDGE_VALUE_CONVERSION_H_
#define TESSARY_BRIDGE_VALUE_CONVERSION_H_

#include <jni.h>

namespace tessary {

class Acl;
class Any;
class Attributes;
class JavaObject;

// Java object to value: null, the boxes, String, Attributes, AttributeArray,
// the value peers and opaque serialisable objects of class Object; any other
// class through the complex-object hook. A null object gives none.
int toCObject(JNIEnv* env, jobject obj, Any** out);
// Value to Java object: boxes, String, Attributes, AttributeArray; any other
// value through the complex-object hook. None and null give Java null.
int toJavaObject(JNIEnv* env, jobject* out, const Any* value);

// Java Attribute to value (none for Java null or a failed conversion).
Any* unmakeObjectFromAny(JNIEnv* env, jobject attribute);
// Value to Java Attribute (Java null for none or null), subtype included.
jobject makeObjectFromAny(JNIEnv* env, const Any* value);
// The basic types (1 to 7) only; 18 for any other.
int javaAttributeToAny(JNIEnv* env, jobject attribute, Any** out);
int anyToJavaAttribute(JNIEnv* env, const Any* value, jobject* out);

// Java Attributes to a new map (none for Java null or a Java exception), and
// back (Java null for none). Duplicate names: the newest entry's value.
Attributes* unmakeAttributes(JNIEnv* env, jobject map);
jobject makeAttributes(JNIEnv* env, const Attributes* map);

// A serialisable Java object to its serialisation bytes, and back.
int opaqueJavaObjectToC(JNIEnv* env, jobject obj, JavaObject** out);
int cToOpaqueJavaObject(JNIEnv* env, const JavaObject* obj, jobject* out);

// The Java ACL object of an ACL's text (Java null for none), and the text
// of a Java ACL (fresh heap text, none for Java null or no text).
jobject makeAclFromText(JNIEnv* env, const char* text);
char* aclTextFromJava(JNIEnv* env, jobject acl);
// The same for ACL objects: a new Java Acl (Java null for none or no text),
// and a new Acl of a Java one (none for Java null or a failed read).
jobject makeAcl(JNIEnv* env, const Acl* acl);
Acl* unmakeAcl(JNIEnv* env, jobject acl);

// A fresh string made from UTF-8 text that the caller frees here; null for none.
jstring takeJavaString(JNIEnv* env, char* text);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_VALUE_CONVERSION_H_
