/*
 * Script member calls on a registered Java class, or on one of its objects, are routed into Java
 * here. callMemberFn picks the target (the class itself, or the object a JavaObjectReference
 * holds), packs the arguments into an Object[] and calls the static callHelper, converting its
 * result back into an Any. A thrown exception is cleared and mapped to an error code by
 * codeOfThrown. registerJavaPrototype enters a JavaPrototype in the PrototypeRegistry under a
 * shortened class name, and JavaObjectReference::toString finds that prototype again by object id
 * to call its toJSON member.
 */
#include "bridge/java_prototype.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/class_cache.h"
#include "bridge/conversion_hooks.h"
#include "bridge/java_exceptions.h"
#include "bridge/java_strings.h"
#include "bridge/jni_env.h"
#include "bridge/jni_refs.h"
#include "bridge/local_frame.h"
#include "bridge/principal_bridge.h"
#include "bridge/sel_conversion.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "sel/parser.h"
#include "sel/prototype_registry.h"
#include "sel/value_ptr.h"
#include "values/any.h"

namespace tessary {

namespace {

// The code is read through the cached directoryErrorCode method; if that call throws in turn, the
// second exception is dropped and kErrUnexpectedJavaException stands in.
int directoryCode(JNIEnv* env, jobject exception) {
  jint code = env->CallIntMethod(exception, javaCache(env).scriptRun.directoryErrorCode);
  if (!env->ExceptionCheck()) return code;
  env->ExceptionClear();
  return kErrUnexpectedJavaException;
}

// The code a Java exception thrown by callHelper stands for. It is cleared
// first: nothing may be left pending for the script that goes on running.
int codeOfThrown(JNIEnv* env, jthrowable thrown) {
  env->ExceptionClear();
  logStackTrace(env, "There was an exception in callHelper", thrown);
  const JavaCache& c = javaCache(env);
  if (env->IsInstanceOf(thrown, c.framework.directoryException)) return directoryCode(env, thrown);
  log(_debug_java, kWarning, 0, 0, "JavaObject: Warning: There was an execution exception");
  // Only an InvocationTargetException is unwrapped, and only one level deep: a DirectoryException
  // wrapped in two of them still gives kErrUnexpectedJavaException.
  if (!env->IsInstanceOf(thrown, c.scriptRun.invocationTarget)) return kErrUnexpectedJavaException;
  LocalRef<jobject> cause(env, env->CallObjectMethod(thrown, c.scriptRun.throwableGetCause));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return kErrUnexpectedJavaException;
  }
  if (cause && env->IsInstanceOf(cause.get(), c.framework.directoryException))
    return directoryCode(env, cause.get());
  return kErrUnexpectedJavaException;
}

// The arguments of a member call as a new Object[] (local reference).
jobjectArray javaArguments(JNIEnv* env, Any** args) {
  // Counts up to the null that ends the list; a null list gives an empty array.
  jsize n = 0;
  while (args != nullptr && args[n] != nullptr) ++n;
  jobjectArray out = env->NewObjectArray(n, javaCache(env).platform.object, nullptr);
  for (jsize i = 0; out != nullptr && i < n; ++i) {
    LocalRef<jobject> arg(env, anyToJavaForSel(env, args[i]));
    env->SetObjectArrayElement(out, i, arg.get());
  }
  return out;
}

}  // namespace

// ---- JavaPrototype

JavaPrototype::JavaPrototype(JNIEnv* env, jclass cls, int objectId)
    : _objectId(objectId), _class(static_cast<jclass>(env->NewGlobalRef(cls))) {}

JavaPrototype::~JavaPrototype() { releaseGlobalRef(_class); }

JavaPrototype* JavaPrototype::fromObject(Translatable* object) {
  return dynamic_cast<JavaPrototype*>(object);
}

int JavaPrototype::callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                                Any** args) {
  *out = nullptr;
  JNIEnv* env = tesJniAttach();
  if (env == nullptr) return kErrUnexpectedJavaException;
  const JavaCache& c = javaCache(env);
  // No call is attempted unless every script-run member was found when the cache was built.
  if (!c.scriptRun.complete) return kErrNotImplemented;
  jobject target = _class;
  // A call on any other object is allowed only when that object wraps a Java object; a call on the
  // prototype itself passes the jclass as the target.
  if (self != this) {
    JavaObjectReference* ref = JavaObjectReference::fromObject(self);
    if (ref == nullptr) return kErrInvalidObject;
    target = ref->object();
  }
  LocalFrame frame(env, 16);
  // When the frame cannot be had, the VM's exception is cleared and the call fails before any Java
  // object is made.
  if (!frame.ok()) {
    env->ExceptionClear();
    return kErrNoResource;
  }
  jobjectArray jargs = javaArguments(env, args);
  jobject principal = makePrincipalShadow(env, parser != nullptr ? parser->principal() : nullptr);
  jstring member = newJavaString(env, name);
  // One check covers all three steps, so a failure in any of them, including an exception left by
  // argument conversion, ends the call before Java runs.
  if (jargs == nullptr || member == nullptr || env->ExceptionCheck()) {
    env->ExceptionClear();
    return kErrMarshallError;
  }
  jobject result =
      env->CallStaticObjectMethod(c.script.selParser, c.scriptRun.callHelper, target, principal,
                                  member, jargs);
  if (jthrowable thrown = env->ExceptionOccurred()) return codeOfThrown(env, thrown);
  *out = javaToAnyForSel(env, result);
  return 0;
}

int JavaPrototype::construct(Parser*, Any**, Translatable** out) const {
  *out = nullptr;
  return kErrNotImplemented;
}

void registerJavaPrototype(JNIEnv* env, jclass cls) {
  jfieldID field = env->GetStaticFieldID(cls, "objectID", "I");
  if (field == nullptr) {
    env->ExceptionClear();
    log(_debug_java, kDebug, 0, 0, "Java: javaToAnyForSel: no objectID field. cannot register");
    return;
  }
  int objectId = env->GetStaticIntField(cls, field);
  LocalRef<jstring> jname(
      env, static_cast<jstring>(env->CallObjectMethod(cls, javaCache(env).platform.classGetName)));
  std::string name;
  if (env->ExceptionCheck() || !javaStringToUtf8(env, jname.get(), &name)) {
    env->ExceptionClear();
    return;
  }
  // The package's first level goes, and an outer class's name with it.
  size_t dot = name.find('.');
  // For example "com.x.Outer$Inner" becomes "x.Outer$Inner" and then "Inner"; a name with a '$'
  // but no '.' loses only its outer part.
  if (dot != std::string::npos) name.erase(0, dot + 1);
  size_t dollar = name.find('$');
  if (dollar != std::string::npos) name.erase(0, dollar + 1);
  auto* prototype = new JavaPrototype(env, cls, objectId);
  // The registry keeps its own count, or nothing when the name is taken.
  holdRef(prototype);
  PrototypeRegistry::instance().registerObject(objectId, name, prototype);
  releaseRef(prototype);
  log(_debug_java, kDebug, 0, 0, "Java: registered prototype %s, object id %d", name.c_str(),
      objectId);
}

// ---- JavaObjectReference

JavaObjectReference::JavaObjectReference(JNIEnv* env, jobject object, int objectId)
    : _objectId(objectId), _object(env->NewGlobalRef(object)) {
  log(_debug_sel, kTrace, 0, 0, "JNI: created object reference, this = %p, for object %p",
      static_cast<void*>(this), static_cast<void*>(_object));
}

JavaObjectReference::~JavaObjectReference() {
  log(_debug_sel, kTrace, 0, 0, "JNI: destroyed object reference, this = %p, for object %p",
      static_cast<void*>(this), static_cast<void*>(_object));
  releaseGlobalRef(_object);
}

JavaObjectReference* JavaObjectReference::fromObject(Translatable* object) {
  return dynamic_cast<JavaObjectReference*>(object);
}

char* JavaObjectReference::toString(Parser* parser) {
  // A null parser gives the fixed text "<ERROR>", still as a strdup copy, so callers free every
  // non-null result the same way.
  if (parser == nullptr) {
    log(0, "JNI: FATAL: parser was null in JavaObjectReference::toString()");
    return strdup("<ERROR>");
  }
  Translatable* prototype = PrototypeRegistry::instance().findPrototypeById(_objectId);
  if (prototype == nullptr) {
    log(_debug_java, kWarning, 0, 0, "Warning: object of type %d has no registered prototype",
        _objectId);
    return nullptr;
  }
  Any* noArgs[] = {nullptr};
  Any* text = nullptr;
  // This reference is passed as self, so callHelper receives the wrapped Java object rather than
  // the class.
  int code = prototype->callMemberFn(parser, &text, this, "toJSON", noArgs);
  // ValuePtr takes over the result, so it is released on every return path after its text has been
  // copied.
  ValuePtr hold(text);
  const char* chars = code == 0 && text != nullptr ? text->getText() : nullptr;
  return chars != nullptr ? strdup(chars) : nullptr;
}

}  // namespace tessary
