// Conversions between Java objects and the values scripts work with: maps
// and arrays cross as shared peers, other Java objects as references to
// wrappers of them.
#ifndef TESSARY_BRIDGE_SEL_CONVERSION_H_
#define TESSARY_BRIDGE_SEL_CONVERSION_H_

#include <jni.h>

#include "mesg/translatable.h"

namespace tessary {

class Any;

// A Java object a script holds: a global reference with what kind of object
// it is. The reference goes with the wrapper.
class JavaTranslatable : public Translatable {
 public:
  JavaTranslatable(JNIEnv* env, jobject obj);
  JavaTranslatable(const JavaTranslatable&) = delete;
  JavaTranslatable& operator=(const JavaTranslatable&) = delete;
  ~JavaTranslatable() override;

  jobject object() const { return _object; }
  bool isList() const { return _isList; }
  bool isMap() const { return _isMap; }
  bool isArray() const { return _isArray; }
  bool isPrimitive() const { return _isPrimitive; }
  bool isAttributes() const { return _isAttributes; }

  // o[index] = value: put on a map, an element of a list or an object array
  // (index an int or a long); 55 for other objects and indexes, 56 for an
  // index Java refuses as out of bounds. Other Java exceptions stay pending
  // for the Java caller. Takes value.
  int setArrayElement(Parser* parser, const Any* index, Any* value) override;

 private:
  bool _isList = false;
  bool _isMap = false;
  bool _isArray = false;
  bool _isPrimitive = false;
  bool _isAttributes = false;
  jobject _object;
};

JavaTranslatable* makeTranslatable(JNIEnv* env, jobject obj);

// Java to a script value (a new null value for Java null; none when the
// object cannot be converted).
Any* javaToAnyForSel(JNIEnv* env, jobject obj);
// A script value to Java (Java null when it has no Java form).
jobject anyToJavaForSel(JNIEnv* env, const Any* value);
// The same for map members set and read by scripts; codes as toCObject.
int selToCObject(JNIEnv* env, jobject obj, Any** out);
int selToJavaObject(JNIEnv* env, jobject* out, const Any* value);
// The same, with null and undefined values as Java null: for values a script
// stores into Java objects and scopes.
int selToJavaValue(JNIEnv* env, jobject* out, const Any* value);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_SEL_CONVERSION_H_
