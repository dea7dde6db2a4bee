/*
 * Fills every family of a JavaCache in one pass on the calling thread. A CacheFiller holds one
 * JavaLookup per family, the helper functions below write each family's classes, methods and
 * fields, and fillJavaCache finally copies each lookup's complete() into that family's flag. The
 * order of the helpers matters: later ones read classes that earlier ones stored, such as
 * Attribute, Principal, FrameworkHelper, Class and the box classes. A class fetched through
 * requireClass, or a missing LogFactory class, ends the process; other lookups only go through a
 * family's JavaLookup.
 */
#include "bridge/class_cache_fill.h"

#include <cstdio>
#include <cstdlib>

#include "bridge/class_cache.h"
#include "bridge/java_lookup.h"
#include "core/log.h"

namespace tessary {

namespace {

// Appended to every requireClass failure message, so a missing Acl class prints as "Unable to find
// Acl class.  Bad tessary.jar."
constexpr const char kBadJar[] = "  Bad tessary.jar.";

// The lookups of one fill: one per family, so that a missing member marks
// only its own family incomplete. A missing class the start checks ends the
// process.
class CacheFiller {
 public:
  // Every lookup gets the same env and the same name, kName. They differ only in which family's
  // results they gather, which is what complete() later reports per family.
  explicit CacheFiller(JNIEnv* env)
      : framework(env, kName), platform(env, kName), script(env, kName), values(env, kName),
        names(env, kName), principal(env, kName), scriptRun(env, kName),
        varSets(env, kName), _env(env) {}

  JNIEnv* env() const { return _env; }

  // `what` names the class in the message written before the process ends.
  jclass requireClass(const char* name, const char* what, bool describeFirst = false,
                      bool describeAfter = false) {
    // Every required class is looked up through the framework lookup, even Date, which is stored
    // in the platform family.
    jclass cls = framework.findGlobal(name);
    if (cls != nullptr) return cls;
    // describeFirst prints the pending exception before the message, and describeAfter prints it
    // after. Only FrameworkHelper and TessaryImpl ask for either.
    if (describeFirst) _env->ExceptionDescribe();
    // The longest name shown here plus the fixed text and kBadJar is well under 160 bytes;
    // snprintf truncates rather than overflows if a name were longer.
    char message[160];
    snprintf(message, sizeof message, "Unable to find %s class.%s", what, kBadJar);
    // dieWith is noreturn, so control never reaches the end of requireClass without a class.
    dieWith(message, describeAfter);
  }

  [[noreturn]] void dieWith(const char* message, bool describeAfter) {
    log(0, "%s", message);
    // No log target may exist yet this early: say it where someone will see it.
    fprintf(stderr, "%s\n", message);
    // ExceptionDescribe has to come before ExceptionClear, since clearing drops the pending
    // exception it would print.
    if (describeAfter) _env->ExceptionDescribe();
    _env->ExceptionClear();
    // Status 1 ends the process here; no caller of requireClass or dieWith sees a return.
    exit(1);
  }

  // Prints and clears a pending exception of a call made while filling.
  void describePending() {
    // Returns at once when nothing is pending, so it can follow any JNI call. JNI allows few calls
    // while an exception is pending, which is why it runs before the next call.
    if (!_env->ExceptionCheck()) return;
    _env->ExceptionDescribe();
    _env->ExceptionClear();
  }

  // Public so the helper functions can take one family's lookup by reference. There is one lookup
  // for each member of JavaCache.
  JavaLookup framework, platform, script, values, names, principal, scriptRun;
  JavaLookup varSets;

 private:
  static constexpr const char* kName = "class cache";
  JNIEnv* _env;
};

// The Field object of Acl.encodedAcl, taken from the Acl class itself.
jobject aclEncodedField(CacheFiller& f, jclass acl) {
  JNIEnv* env = f.env();
  // A reflect Field object is wanted here, not a jfieldID, so the lookup goes through
  // Class.getDeclaredField. That call also reaches non-public fields.
  jclass classClass = env->FindClass("java/lang/Class");
  jmethodID getDeclaredField =
      classClass ? env->GetMethodID(classClass, "getDeclaredField",
                                    "(Ljava/lang/String;)Ljava/lang/reflect/Field;")
                 : nullptr;
  jobject field = nullptr;
  if (getDeclaredField != nullptr) {
    jstring fieldName = env->NewStringUTF("encodedAcl");
    // If the call throws, the pending exception is printed and cleared before the next JNI call.
    jobject fieldObject = env->CallObjectMethod(acl, getDeclaredField, fieldName);
    f.describePending();
    field = f.framework.global(fieldObject);
    env->DeleteLocalRef(fieldName);
  }
  // When FindClass or GetMethodID failed, the call above was skipped and their exception may still
  // be pending; this second check clears it in that case too.
  f.describePending();
  if (classClass != nullptr) env->DeleteLocalRef(classClass);
  return field;
}

void cacheTimeHelper(CacheFiller& f, FrameworkClasses& c) {
  JavaLookup& l = f.framework;
  // TimeHelper goes through the lookup, not requireClass, so a missing class does not end the
  // process. The nested class is named with '$', as JNI class names need.
  c.timeHelper = l.globalClass("com/vesk/tessary/TessaryImpl$TimeHelper");
  c.timeHour = l.field(c.timeHelper, "hour", "I");
  c.timeMin = l.field(c.timeHelper, "min", "I");
  c.timeSec = l.field(c.timeHelper, "sec", "I");
  c.timeYear = l.field(c.timeHelper, "year", "I");
  c.timeMon = l.field(c.timeHelper, "mon", "I");
  c.timeDay = l.field(c.timeHelper, "day", "I");
  c.timeDow = l.field(c.timeHelper, "dow", "I");
  c.timeOfs = l.field(c.timeHelper, "ofs", "I");
  c.timeWall = l.field(c.timeHelper, "wall", "Ljava/lang/String;");
  c.timeHelperInit = l.method(c.timeHelper, "<init>", "()V");
}

void cacheFrameworkCore(CacheFiller& f, FrameworkClasses& c) {
  // FrameworkHelper is the first required class. describeFirst prints the exception from the
  // failed lookup ahead of the message.
  c.frameworkHelper =
      f.requireClass("com/vesk/tessary/FrameworkHelper", "FrameworkHelper", /*describeFirst=*/true);
  c.acl = f.requireClass("com/vesk/tessary/Acl", "Acl");
  cacheTimeHelper(f, c);
  // Has to follow the Acl lookup, since it reads c.acl.
  c.aclEncodedField = aclEncodedField(f, c.acl);

  // The second argument only names the class in the failure message and need not match the Java
  // name: Attribute reports as CAttribute, and Attributes as JavaAttributes.
  c.attribute = f.requireClass("com/vesk/tessary/Attribute", "CAttribute");
  c.selMapCImpl = f.requireClass("com/vesk/tessary/sel/impl/SelMapCImpl", "CAttributes");
  c.attributes = f.requireClass("com/vesk/tessary/Attributes", "JavaAttributes");
  c.dirName = f.requireClass("com/vesk/tessary/DirName", "DirName");
  c.dirNameEntry = f.requireClass("com/vesk/tessary/DirNameEntry", "DirNameEntry");
  c.directoryImpl = f.requireClass("com/vesk/tessary/DirectoryImpl", "Directory");
  c.directoryEnumeration =
      f.requireClass("com/vesk/tessary/DirectoryEnumeration", "DirectoryEnumeration");
  c.classEnumeration = f.requireClass("com/vesk/tessary/ClassEnumeration", "ClassEnumeration");
  c.directoryException =
      f.requireClass("com/vesk/tessary/DirectoryException", "DirectoryException");
  c.futureResult = f.requireClass("com/vesk/tessary/FutureResult", "FutureResult");
  c.futureResultListener =
      f.requireClass("com/vesk/tessary/FutureResultListener", "FutureResultListener");
  // describeAfter prints the pending exception after the message. buildTm and buildTime below need
  // this class, so they come after it.
  c.tessaryImpl = f.requireClass("com/vesk/tessary/TessaryImpl", "Tessary", false,
                                 /*describeAfter=*/true);
  c.buildTm = f.framework.method(c.tessaryImpl, "buildTm",
                                 "(ZLjava/lang/String;J)Lcom/vesk/tessary/TessaryImpl$TimeHelper;");
  c.buildTime = f.framework.method(c.tessaryImpl, "buildTime",
                                   "(Ljava/lang/String;Lcom/vesk/tessary/TessaryImpl$TimeHelper;)J");
  c.searchHelper = f.requireClass("com/vesk/tessary/SearchHelper", "SearchHelper");
  c.principal = f.requireClass("com/vesk/tessary/Principal", "Principal");
  c.directorySpi = f.requireClass("com/vesk/tessary/DirectorySPI", "DirectorySPI");
  c.directoryObject = f.requireClass("com/vesk/tessary/DirectoryObject", "DirectoryObject");
  c.alert = f.requireClass("com/vesk/tessary/alert/Alert", "Alert");
  // Both alert classes report as "Alert" if they are missing.
  c.alertListener = f.requireClass("com/vesk/tessary/alert/AlertListener", "Alert");
}

// The logger that reports exceptions of Java callbacks, named after Principal.
void cacheLogger(CacheFiller& f, PlatformClasses& c, jclass principal) {
  JNIEnv* env = f.env();
  // Found with FindClass rather than requireClass, so its failure message has no kBadJar suffix.
  jclass factory = env->FindClass("org/apache/commons/logging/LogFactory");
  if (factory == nullptr) f.dieWith("Unable to find commons logging LogFactory class.", false);
  c.logFactory = static_cast<jclass>(f.platform.global(factory));
  jmethodID getLog = f.platform.staticMethod(
      c.logFactory, "getLog", "(Ljava/lang/Class;)Lorg/apache/commons/logging/Log;");
  // If getLog is not found, javaLogger stays null and the logger is never asked for.
  if (getLog != nullptr) {
    // LogFactory.getLog(Class) is passed the Principal class, so the logger is named after
    // Principal. This needs cacheFrameworkCore to have run first.
    jobject logger = env->CallStaticObjectMethod(c.logFactory, getLog, principal);
    f.describePending();
    c.javaLogger = f.platform.global(logger);
  }
  c.commonsLog = f.platform.globalClass("org/apache/commons/logging/Log");
  c.logError = f.platform.method(c.commonsLog, "error",
                                 "(Ljava/lang/Object;Ljava/lang/Throwable;)V");
}

void cacheReflection(JavaLookup& l, PlatformClasses& c) {
  c.reflectField = l.globalClass("java/lang/reflect/Field");
  c.reflectModifier = l.globalClass("java/lang/reflect/Modifier");
  c.object = l.globalClass("java/lang/Object");
  c.arrayList = l.globalClass("java/util/ArrayList");
  c.javaClass = l.globalClass("java/lang/Class");
  c.classGetName = l.method(c.javaClass, "getName", "()Ljava/lang/String;");
  c.fieldSetAccessible = l.method(c.reflectField, "setAccessible", "(Z)V");
  // The modifier bit masks are read from Modifier's static fields at run time rather than written
  // into this code.
  c.modifierTransient = l.staticInt(c.reflectModifier, "TRANSIENT");
  c.modifierFinal = l.staticInt(c.reflectModifier, "FINAL");
  c.modifierStatic = l.staticInt(c.reflectModifier, "STATIC");
  c.fieldGetType = l.method(c.reflectField, "getType", "()Ljava/lang/Class;");
  c.fieldGetModifiers = l.method(c.reflectField, "getModifiers", "()I");
  c.fieldGetInt = l.method(c.reflectField, "getInt", "(Ljava/lang/Object;)I");
  c.fieldGetBoolean = l.method(c.reflectField, "getBoolean", "(Ljava/lang/Object;)Z");
  c.fieldGetLong = l.method(c.reflectField, "getLong", "(Ljava/lang/Object;)J");
  c.fieldGetFloat = l.method(c.reflectField, "getFloat", "(Ljava/lang/Object;)F");
  c.fieldGetDouble = l.method(c.reflectField, "getDouble", "(Ljava/lang/Object;)D");
  c.fieldSetInt = l.method(c.reflectField, "setInt", "(Ljava/lang/Object;I)V");
  c.fieldSetLong = l.method(c.reflectField, "setLong", "(Ljava/lang/Object;J)V");
  c.fieldSetFloat = l.method(c.reflectField, "setFloat", "(Ljava/lang/Object;F)V");
  c.fieldSetDouble = l.method(c.reflectField, "setDouble", "(Ljava/lang/Object;D)V");
  c.fieldSetBoolean = l.method(c.reflectField, "setBoolean", "(Ljava/lang/Object;Z)V");
  c.fieldGet = l.method(c.reflectField, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
  c.fieldSet = l.method(c.reflectField, "set", "(Ljava/lang/Object;Ljava/lang/Object;)V");
  c.classIsPrimitive = l.method(c.javaClass, "isPrimitive", "()Z");
}

// Date is required; everything after it is optional. The logger comes before reflection, and both
// write into the platform family.
void cacheJavaPlatform(CacheFiller& f, PlatformClasses& c, jclass principal) {
  c.date = f.requireClass("java/util/Date", "Date");
  c.dateGetTime = f.platform.method(c.date, "getTime", "()J");
  c.dateInit = f.platform.method(c.date, "<init>", "(J)V");
  cacheLogger(f, c, principal);
  cacheReflection(f.platform, c);
}

void cachePrimitiveTypes(CacheFiller& f, PlatformClasses& c, jclass frameworkHelper) {
  JNIEnv* env = f.env();
  // A static FrameworkHelper method supplies the primitive type classes. If it is missing, all
  // four primitive members stay null.
  jmethodID get =
      f.platform.staticMethod(frameworkHelper, "getPrimitiveTypes", "()[Ljava/lang/Class;");
  if (get == nullptr) return;
  auto types = static_cast<jobjectArray>(env->CallStaticObjectMethod(frameworkHelper, get));
  // A pending exception, a null array or fewer than four elements all lead to one log line and
  // leave the four primitives null. Elements past the fourth are ignored.
  if (env->ExceptionCheck() || types == nullptr || env->GetArrayLength(types) < 4) {
    env->ExceptionClear();
    log(_debug_java, kError, 0, 0, "Java: class cache: no primitive types");
    if (types != nullptr) env->DeleteLocalRef(types);
    return;
  }
  // Filled by position: element 0 is stored as int, 1 as long, 2 as float and 3 as double.
  jclass* slots[4] = {&c.primitiveInt, &c.primitiveLong, &c.primitiveFloat, &c.primitiveDouble};
  for (int i = 0; i < 4; ++i)
    *slots[i] = static_cast<jclass>(f.platform.global(env->GetObjectArrayElement(types, i)));
  env->DeleteLocalRef(types);
}

void cacheBoxClasses(JavaLookup& l, PlatformClasses& c) {
  c.integer = l.globalClass("java/lang/Integer");
  c.longClass = l.globalClass("java/lang/Long");
  c.floatClass = l.globalClass("java/lang/Float");
  c.doubleClass = l.globalClass("java/lang/Double");
  c.string = l.globalClass("java/lang/String");
  c.boolean = l.globalClass("java/lang/Boolean");
}

// Stores the peer classes ahead of their members, so that cachePeerMembers can read them later.
// AbstractVariableSet goes into the script family.
void cachePeerClasses(CacheFiller& f, JavaCache& c) {
  c.script.abstractVariableSet = f.script.globalClass("com/vesk/tessary/sel/AbstractVariableSet");
  ValueMembers& v = c.values;
  v.cAny = f.values.globalClass("com/vesk/tessary/sel/CAny");
  v.cAnyMap = f.values.globalClass("com/vesk/tessary/sel/CAnyMap");
  v.cAnyArray = f.values.globalClass("com/vesk/tessary/sel/CAnyArray");
  v.typeException = f.values.globalClass("com/vesk/tessary/TypeException");
}

// Writes script, platform and framework members, each through its own family's lookup. It relies
// on javaClass from cacheReflection, on the box classes from cacheBoxClasses and on futureResult
// from cacheFrameworkCore.
void cacheInvocation(CacheFiller& f, JavaCache& c) {
  ScriptClasses& s = c.script;
  s.invocationHelper = f.script.globalClass("com/vesk/tessary/sel/InvocationHelper");
  s.invocationInvoke = f.script.staticMethod(
      s.invocationHelper, "invoke",
      "(Ljava/lang/Object;[Ljava/lang/Object;Ljava/lang/String;)Ljava/lang/Object;");
  s.invocationConstruct =
      f.script.staticMethod(s.invocationHelper, "construct",
                            "(Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;");
  PlatformClasses& p = c.platform;
  p.classGetDeclaredFields =
      f.platform.method(p.javaClass, "getDeclaredFields", "()[Ljava/lang/reflect/Field;");
  c.framework.futureFireListener =
      f.framework.method(c.framework.futureResult, "fireListener", "()V");
  p.intValue = f.platform.method(p.integer, "intValue", "()I");
  p.longValue = f.platform.method(p.longClass, "longValue", "()J");
  p.doubleValue = f.platform.method(p.doubleClass, "doubleValue", "()D");
  p.floatValue = f.platform.method(p.floatClass, "floatValue", "()F");
  p.booleanValue = f.platform.method(p.boolean, "booleanValue", "()Z");
}

// The monitor classes go through the framework lookup, not requireClass, so they are optional.
void cacheMonitor(JavaLookup& l, FrameworkClasses& c) {
  c.assetData = l.globalClass("com/vesk/tessary/AssetData");
  c.alertFactory = l.globalClass("com/vesk/tessary/monitor/AlertFactory");
  c.monitorAlert = l.globalClass("com/vesk/tessary/monitor/Alert");
  c.monitorAlertNativePtr = l.field(c.monitorAlert, "nativePtr", "J");
}

void cacheScript(JavaLookup& l, ScriptClasses& c) {
  c.selResult = l.globalClass("com/vesk/tessary/sel/Result");
  c.selError = l.globalClass("com/vesk/tessary/sel/Error");
  c.selParser = l.globalClass("com/vesk/tessary/sel/Parser");
  c.selLocation = l.globalClass("com/vesk/tessary/sel/Location");
  c.cVariableSet = l.globalClass("com/vesk/tessary/sel/CVariableSet");
  c.multiTypeString = l.globalClass("com/vesk/tessary/MultiTypeString");
  c.selStrings = l.globalClass("com/vesk/tessary/sel/Strings");
  c.resultInit = l.method(
      c.selResult, "<init>",
      "(ZLcom/vesk/tessary/Any;Lcom/vesk/tessary/sel/Error;Ljava/lang/String;Ljava/lang/String;)V");
  // Parser has three native pointer fields, all Java long ("J").
  c.parserNativePtr = l.field(c.selParser, "_nativePtr", "J");
  c.parserNativePtrTraceout = l.field(c.selParser, "_nativePtrTraceout", "J");
  c.parserNativePtrStdout = l.field(c.selParser, "_nativePtrStdout", "J");
  c.errorInit =
      l.method(c.selError, "<init>", "(IILjava/lang/String;[Lcom/vesk/tessary/sel/Location;)V");
  c.locationInit = l.method(c.selLocation, "<init>", "(Ljava/lang/String;Ljava/lang/String;II)V");
  c.mtsGetType = l.method(c.multiTypeString, "getType", "()I");
  c.mtsGetValue = l.method(c.multiTypeString, "getValue", "()Ljava/lang/String;");
}

// Reads cAny, cAnyMap, cAnyArray and typeException as cachePeerClasses stored them, so it must run
// after that helper.
void cachePeerMembers(JavaLookup& l, ValueMembers& c, jclass attribute) {
  c.cAnyNativePtr = l.field(c.cAny, "_nativePtr", "J");
  c.cAnyMapNativePtr = l.field(c.cAnyMap, "_nativePtr", "J");
  c.cAnyArrayNativePtr = l.field(c.cAnyArray, "_nativePtr", "J");
  c.cAnyInit = l.method(c.cAny, "<init>", "(J)V");
  c.cAnyMapInit = l.method(c.cAnyMap, "<init>", "(J)V");
  c.cAnyArrayInit = l.method(c.cAnyArray, "<init>", "(J)V");
  c.typeExceptionInit = l.method(c.typeException, "<init>", "()V");
  c.attrGetType = l.method(attribute, "getType", "()I");
  c.attrGetMtsType = l.method(attribute, "getMtsType", "()I");
  c.attrSetMtsType = l.method(attribute, "setMtsType", "(I)V");
  c.attrGetInt32 = l.method(attribute, "getInt32", "()I");
  c.attrGetInt64 = l.method(attribute, "getInt64", "()J");
  c.attrGetFloat = l.method(attribute, "getFloat", "()F");
  c.attrGetDouble = l.method(attribute, "getDouble", "()D");
  c.attrGetString = l.method(attribute, "getString", "()Ljava/lang/String;");
  c.attrGetBoolean = l.method(attribute, "getBoolean", "()Z");
}

// arrayList was stored by cacheReflection; only its members are looked up here.
void cacheCollections(JavaLookup& l, PlatformClasses& c) {
  c.serializable = l.globalClass("java/io/Serializable");
  c.arrayListInit = l.method(c.arrayList, "<init>", "()V");
  c.arrayListAdd = l.method(c.arrayList, "add", "(Ljava/lang/Object;)Z");
}

// The classes the start checks and the members that come with them, in the
// order the start has always looked them up.
void cacheStartClasses(CacheFiller& f, JavaCache& c) {
  cacheFrameworkCore(f, c.framework);
  cacheJavaPlatform(f, c.platform, c.framework.principal);
  cachePrimitiveTypes(f, c.platform, c.framework.frameworkHelper);
  cacheBoxClasses(f.platform, c.platform);
  cachePeerClasses(f, c);
  cacheInvocation(f, c);
  cacheMonitor(f.framework, c.framework);
  cacheScript(f.script, c.script);
  cachePeerMembers(f.values, c.values, c.framework.attribute);
  cacheCollections(f.platform, c.platform);
}

void cacheAttributeMembers(JavaLookup& l, ValueMembers& v, const FrameworkClasses& c) {
  v.attrInitZ = l.method(c.attribute, "<init>", "(Z)V");
  v.attrInitI = l.method(c.attribute, "<init>", "(I)V");
  v.attrInitJ = l.method(c.attribute, "<init>", "(J)V");
  v.attrInitF = l.method(c.attribute, "<init>", "(F)V");
  v.attrInitD = l.method(c.attribute, "<init>", "(D)V");
  v.attrInitString = l.method(c.attribute, "<init>", "(Ljava/lang/String;)V");
  v.attrInitObject = l.method(c.attribute, "<init>", "(Ljava/lang/Object;)V");
  v.attrGetObject = l.method(c.attribute, "getObject", "()Ljava/lang/Object;");

  v.attributesInit = l.method(c.attributes, "<init>", "()V");
  v.attributesSet =
      l.method(c.attributes, "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/Any;I)V");
  // Both attributes members use the Attributes class that cacheFrameworkCore required.
  v.attributesNames = l.method(c.attributes, "getAttributeNames", "()[Ljava/lang/String;");
  v.attributesGet =
      l.method(c.attributes, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;");

  v.attributeArray = l.globalClass("com/vesk/tessary/AttributeArray");
  v.attributeArrayInit = l.method(v.attributeArray, "<init>", "()V");
  v.attributeArrayAdd = l.method(v.attributeArray, "add", "(Lcom/vesk/tessary/Any;)Z");
}

// The static valueOf factories of the box classes stored by cacheBoxClasses.
void cacheBoxing(JavaLookup& l, ValueMembers& v, const PlatformClasses& p) {
  v.booleanOf = l.staticMethod(p.boolean, "valueOf", "(Z)Ljava/lang/Boolean;");
  v.integerOf = l.staticMethod(p.integer, "valueOf", "(I)Ljava/lang/Integer;");
  v.longOf = l.staticMethod(p.longClass, "valueOf", "(J)Ljava/lang/Long;");
  v.floatOf = l.staticMethod(p.floatClass, "valueOf", "(F)Ljava/lang/Float;");
  v.doubleOf = l.staticMethod(p.doubleClass, "valueOf", "(D)Ljava/lang/Double;");
}

void cacheOtherPeers(JavaLookup& l, ValueMembers& v, jclass selMapCImpl) {
  // selMapCImpl is a required class from cacheFrameworkCore, passed in from the framework family.
  v.selMapNativePtr = l.field(selMapCImpl, "_nativePtr", "J");
  v.selMapInit = l.method(selMapCImpl, "<init>", "(J)V");
  v.cObjRef = l.globalClass("com/vesk/tessary/sel/CObjRef");
  v.cObjRefNativePtr = l.field(v.cObjRef, "_nativePtr", "J");
  v.cObjRefInit = l.method(v.cObjRef, "<init>", "(J)V");
}

void cacheSerialisation(JavaLookup& l, ValueMembers& v) {
  v.byteArrayOutputStream = l.globalClass("java/io/ByteArrayOutputStream");
  v.objectOutputStream = l.globalClass("java/io/ObjectOutputStream");
  v.byteArrayInputStream = l.globalClass("java/io/ByteArrayInputStream");
  v.specialInputStream = l.globalClass("com/vesk/tessary/SpecialObjectInputStream");
  v.baosInit = l.method(v.byteArrayOutputStream, "<init>", "()V");
  v.baosToByteArray = l.method(v.byteArrayOutputStream, "toByteArray", "()[B");
  v.oosInit = l.method(v.objectOutputStream, "<init>", "(Ljava/io/OutputStream;)V");
  v.oosWriteObject = l.method(v.objectOutputStream, "writeObject", "(Ljava/lang/Object;)V");
  v.oosFlush = l.method(v.objectOutputStream, "flush", "()V");
  v.baisInit = l.method(v.byteArrayInputStream, "<init>", "([B)V");
  // The constructor's signature takes a ByteArrayInputStream specifically, not just any
  // InputStream.
  v.sisInit = l.method(v.specialInputStream, "<init>", "(Ljava/io/ByteArrayInputStream;)V");
  v.sisReadObject = l.method(v.specialInputStream, "readObject", "()Ljava/lang/Object;");
}

void cacheObjectKinds(JavaLookup& l, ValueMembers& v, const JavaCache& c) {
  v.abstractList = l.globalClass("java/util/AbstractList");
  v.abstractMap = l.globalClass("java/util/AbstractMap");
  v.classIsArray = l.method(c.platform.javaClass, "isArray", "()Z");
  // The List class is not stored in the cache; only its size and get methods are kept.
  jclass list = l.globalClass("java/util/List");
  v.listSize = l.method(list, "size", "()I");
  v.listGet = l.method(list, "get", "(I)Ljava/lang/Object;");
  // Uses the Acl class that cacheFrameworkCore required.
  v.aclInit = l.method(c.framework.acl, "<init>", "()V");
}

// Every value helper shares the values lookup, so a miss in any of them shows in values.complete.
void cacheValueMembers(JavaLookup& l, JavaCache& c) {
  cacheAttributeMembers(l, c.values, c.framework);
  cacheBoxing(l, c.values, c.platform);
  cacheOtherPeers(l, c.values, c.framework.selMapCImpl);
  cacheSerialisation(l, c.values);
  cacheObjectKinds(l, c.values, c);
}

void cacheNameMembers(JavaLookup& l, NameMembers& k, const FrameworkClasses& c) {
  // The name and entry members use dirName and dirNameEntry from cacheFrameworkCore.
  k.nameInit = l.method(c.dirName, "<init>", "()V");
  k.nameSetLeadingSlash = l.method(c.dirName, "setLeadingSlash", "(Z)V");
  k.nameSetDomainLeadingSlash = l.method(c.dirName, "setDomainLeadingSlash", "(Z)V");
  k.nameAppend = l.method(c.dirName, "append", "(Lcom/vesk/tessary/DirNameEntry;)V");
  k.nameToString = l.method(c.dirName, "toString", "()Ljava/lang/String;");
  k.entryInit = l.method(c.dirNameEntry, "<init>", "()V");
  k.entrySetClassname = l.method(c.dirNameEntry, "setClassname", "(Ljava/lang/String;)V");
  k.entrySetClassnameExpression =
      l.method(c.dirNameEntry, "setClassnameExpression", "(Ljava/lang/String;)V");
  k.entrySetAttribute = l.method(c.dirNameEntry, "setAttribute",
                                 "(Ljava/lang/String;Lcom/vesk/tessary/Attribute;)V");
  k.entrySetAttributeExpression = l.method(c.dirNameEntry, "setAttributeExpression",
                                           "(Ljava/lang/String;Ljava/lang/String;)V");
  k.entryGetClassname = l.method(c.dirNameEntry, "getClassname", "()Ljava/lang/String;");
  k.entryIsClassExpression = l.method(c.dirNameEntry, "isClassExpression", "()Z");
  k.entryGetAttributeNames =
      l.method(c.dirNameEntry, "getAttributeNames", "()[Ljava/lang/String;");
  k.entryIsAttributeExpression =
      l.method(c.dirNameEntry, "isAttributeExpression", "(Ljava/lang/String;)Z");
  k.entryGetStringAttribute =
      l.method(c.dirNameEntry, "getStringAttribute", "(Ljava/lang/String;)Ljava/lang/String;");
  k.entryGetAttribute = l.method(c.dirNameEntry, "getAttribute",
                                 "(Ljava/lang/String;)Lcom/vesk/tessary/Attribute;");
}

// ---- scopes, patterns and element assignment

void cacheVarSetMembers(JavaLookup& l, VarSetMembers& k, const JavaCache& c) {
  // abstractVariableSet comes from cachePeerClasses. mapPut and listSet read abstractMap and
  // abstractList from cacheObjectKinds, so this must run after cacheValueMembers.
  jclass avs = c.script.abstractVariableSet;
  k.isDefined = l.method(avs, "isDefined", "(Ljava/lang/String;)Z");
  k.getVariable = l.method(avs, "getVariable", "(Ljava/lang/String;)Ljava/lang/Object;");
  k.defineVariable =
      l.method(avs, "defineVariable", "(Ljava/lang/String;Ljava/lang/Object;)V");
  k.setVariable = l.method(avs, "setVariable", "(Ljava/lang/String;Ljava/lang/Object;)V");
  k.getSubSet = l.method(avs, "getSubSet",
                         "(Ljava/lang/String;)Lcom/vesk/tessary/sel/AbstractVariableSet;");
  k.unsetVariable = l.method(avs, "unsetVariable", "(Ljava/lang/String;)V");
  k.clear = l.method(avs, "clear", "()V");
  k.veskPattern = l.globalClass("com/vesk/tessary/regex/VeskPattern");
  k.veskPatternNativePtr = l.field(k.veskPattern, "_nativePtr", "J");
  k.veskPatternInit = l.method(k.veskPattern, "<init>", "(J)V");
  k.mapPut = l.method(c.values.abstractMap, "put",
                      "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
  k.listSet = l.method(c.values.abstractList, "set", "(ILjava/lang/Object;)Ljava/lang/Object;");
  // The array descriptor form, which FindClass accepts for array classes.
  k.objectArray = l.globalClass("[Ljava/lang/Object;");
  k.indexOutOfBounds = l.globalClass("java/lang/IndexOutOfBoundsException");
}

void cachePrincipalMembers(JavaLookup& l, PrincipalMembers& k, const JavaCache& c) {
  k.nativePtr = l.field(c.framework.principal, "nativePtr", "J");
  // The (JZ)V constructor takes a long and a boolean.
  k.init = l.method(c.framework.principal, "<init>", "(JZ)V");
  // Looked up on Object, but a JNI Call<Type>Method dispatches virtually, so Principal's own
  // toString runs if it has one.
  k.toString = l.method(c.platform.object, "toString", "()Ljava/lang/String;");
}

void cacheScriptRunMembers(JavaLookup& l, ScriptRunMembers& k, const JavaCache& c) {
  const ScriptClasses& s = c.script;
  // A static method, so it is called on the class and not on a Parser object.
  k.callHelper = l.staticMethod(s.selParser, "callHelper",
                                "(Ljava/lang/Object;Lcom/vesk/tessary/Principal;Ljava/lang/String;"
                                "[Ljava/lang/Object;)Ljava/lang/Object;");
  k.directoryErrorCode = l.method(c.framework.directoryException, "getErrorCode", "()I");
  k.invocationTarget = l.globalClass("java/lang/reflect/InvocationTargetException");
  // Throwable is kept only long enough to find getCause; the cache does not store it.
  jclass throwable = l.globalClass("java/lang/Throwable");
  k.throwableGetCause = l.method(throwable, "getCause", "()Ljava/lang/Throwable;");
  k.cVariableSetInit = l.method(s.cVariableSet, "<init>", "(J)V");
  k.cVariableSetNativePtr = l.field(s.cVariableSet, "_nativePtr", "J");
  k.parserCode = l.field(s.selParser, "code", "Ljava/lang/String;");
  k.parserSource = l.field(s.selParser, "source", "Ljava/lang/String;");
  k.parserVs = l.field(s.selParser, "vs", "Lcom/vesk/tessary/sel/AbstractVariableSet;");
}

}  // namespace

// Runs on the caller's thread with no lock. The shown caller, javaCache(env), runs it at most
// once.
void fillJavaCache(JNIEnv* env, JavaCache* cache) {
  CacheFiller f(env);
  // The start classes come first because every later group reads classes they store.
  cacheStartClasses(f, *cache);
  cacheValueMembers(f.values, *cache);
  cacheNameMembers(f.names, cache->names, cache->framework);
  cachePrincipalMembers(f.principal, cache->principal, *cache);
  cacheScriptRunMembers(f.scriptRun, cache->scriptRun, *cache);
  cacheVarSetMembers(f.varSets, cache->varSets, *cache);
  // The flags are set only after every lookup has run. Each flag therefore covers all members of
  // its family, including those that helpers of other groups wrote, such as the values members set
  // in cacheStartClasses.
  cache->framework.complete = f.framework.complete();
  cache->platform.complete = f.platform.complete();
  cache->script.complete = f.script.complete();
  cache->values.complete = f.values.complete();
  cache->names.complete = f.names.complete();
  cache->principal.complete = f.principal.complete();
  cache->scriptRun.complete = f.scriptRun.complete();
  cache->varSets.complete = f.varSets.complete();
}

}  // namespace tessary
