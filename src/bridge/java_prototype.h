// Java classes and objects inside the expression language.
//
// A Java class registered as a prototype answers the member calls of
// scripts through the static Java method Parser.callHelper; a Java object of
// such a class travels inside values as a JavaObjectReference. Both keep
// global references, never a JNIEnv: script code may run on any Java
// thread, and each call into Java takes the calling thread's environment.
#ifndef TESSARY_BRIDGE_JAVA_PROTOTYPE_H_
#define TESSARY_BRIDGE_JAVA_PROTOTYPE_H_

#include <jni.h>

#include "mesg/translatable.h"

namespace tessary {

class JavaPrototype : public Translatable {
 public:
  JavaPrototype(JNIEnv* env, jclass cls, int objectId);
  JavaPrototype(const JavaPrototype&) = delete;
  JavaPrototype& operator=(const JavaPrototype&) = delete;
  ~JavaPrototype() override;

  static JavaPrototype* fromObject(Translatable* object);

  // Calls Parser.callHelper(target, principal, name, args): the target is
  // the Java class for a call on the prototype, else the Java object of
  // self. A Java exception becomes its DirectoryException code (also when
  // it is the cause of an InvocationTargetException), else 25; it is logged
  // and never left pending.
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
  bool isPrototype() const override { return true; }
  int construct(Parser* parser, Any** args, Translatable** out) const override;
  int getObjectID() const override { return _objectId; }

  jclass javaClass() const { return _class; }

 private:
  int _objectId;
  jclass _class;  // global
};

class JavaObjectReference : public Translatable {
 public:
  JavaObjectReference(JNIEnv* env, jobject object, int objectId);
  JavaObjectReference(const JavaObjectReference&) = delete;
  JavaObjectReference& operator=(const JavaObjectReference&) = delete;
  ~JavaObjectReference() override;

  static JavaObjectReference* fromObject(Translatable* object);

  // The text the prototype's toJSON member gives; none when there is no
  // prototype or the member gives no string.
  char* toString(Parser* parser) override;
  int getObjectID() const override { return _objectId; }

  jobject object() const { return _object; }

 private:
  int _objectId;
  jobject _object;  // global
};

// Registers cls under its name when it has a static int "objectID" (logged
// and skipped otherwise). The name is cut after its first '.', and after a
// '$' in the rest.
void registerJavaPrototype(JNIEnv* env, jclass cls);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_JAVA_PROTOTYPE_H_
