#include "bridge/class_cache.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "bridge/value_classes.h"
#include "bridge/java_lookup.h"
#include "core/log.h"
#include "core/critical_block.h"

namespace tessary {

namespace {

JavaCache g_cache;
bool g_ready = false;

struct DecodeEntry {
  int typeCode;
  std::string className;
  jclass cls;  // looked up on first use
  DecodeEntry* next;
};
DecodeEntry* g_decodeList = nullptr;  // newest first; entries live to process end

CriticalBlock& decodeLock() {
  static auto* lock = new CriticalBlock();
  return *lock;
}

constexpr const char kBadJar[] = "  Bad tessary.jar.";

// Looks the cache up class by class. A missing core class ends the process; a
// missing member of an unchecked class is logged and left null.
class CacheFiller : public JavaLookup {
 public:
  explicit CacheFiller(JNIEnv* env) : JavaLookup(env, "class cache") {}

  // `what` names the class in the message written before the process ends.
  jclass requireClass(const char* name, const char* what, bool describeFirst = false,
                      bool describeAfter = false) {
    jclass cls = findGlobal(name);
    if (cls != nullptr) return cls;
    if (describeFirst) env()->ExceptionDescribe();
    char message[160];
    snprintf(message, sizeof message, "Unable to find %s class.%s", what, kBadJar);
    dieWith(message, describeAfter);
  }

  [[noreturn]] void dieWith(const char* message, bool describeAfter) {
    log(0, "%s", message);
    // No log target may exist yet this early: say it where someone will see it.
    fprintf(stderr, "%s\n", message);
    if (describeAfter) env()->ExceptionDescribe();
    env()->ExceptionClear();
    exit(1);
  }

  jclass optionalClass(const char* name) { return globalClass(name); }
};

void cacheFrameworkCore(CacheFiller& f, JavaCache& c) {
  JNIEnv* env = f.env();
  c.frameworkHelper =
      f.requireClass("com/vesk/tessary/FrameworkHelper", "FrameworkHelper", /*describeFirst=*/true);
  c.acl = f.requireClass("com/vesk/tessary/Acl", "Acl");

  c.timeHelper = f.optionalClass("com/vesk/tessary/TessaryImpl$TimeHelper");
  c.timeHour = f.field(c.timeHelper, "hour", "I");
  c.timeMin = f.field(c.timeHelper, "min", "I");
  c.timeSec = f.field(c.timeHelper, "sec", "I");
  c.timeYear = f.field(c.timeHelper, "year", "I");
  c.timeMon = f.field(c.timeHelper, "mon", "I");
  c.timeDay = f.field(c.timeHelper, "day", "I");
  c.timeDow = f.field(c.timeHelper, "dow", "I");
  c.timeOfs = f.field(c.timeHelper, "ofs", "I");
  c.timeWall = f.field(c.timeHelper, "wall", "Ljava/lang/String;");
  c.timeHelperInit = f.method(c.timeHelper, "<init>", "()V");

  // The Field object of Acl.encodedAcl, taken from the Acl class itself.
  jclass classClass = env->FindClass("java/lang/Class");
  jmethodID getDeclaredField =
      classClass ? env->GetMethodID(classClass, "getDeclaredField",
                                    "(Ljava/lang/String;)Ljava/lang/reflect/Field;")
                 : nullptr;
  if (getDeclaredField != nullptr) {
    jstring fieldName = env->NewStringUTF("encodedAcl");
    jobject fieldObject = env->CallObjectMethod(c.acl, getDeclaredField, fieldName);
    if (env->ExceptionCheck()) {
      env->ExceptionDescribe();
      env->ExceptionClear();
    }
    c.aclEncodedField = f.global(fieldObject);
    env->DeleteLocalRef(fieldName);
  }
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
  }
  if (classClass != nullptr) env->DeleteLocalRef(classClass);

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
  c.tessaryImpl = f.requireClass("com/vesk/tessary/TessaryImpl", "Tessary", false,
                                 /*describeAfter=*/true);
  c.buildTm = f.method(c.tessaryImpl, "buildTm",
                             "(ZLjava/lang/String;J)Lcom/vesk/tessary/TessaryImpl$TimeHelper;");
  c.buildTime = f.method(c.tessaryImpl, "buildTime",
                               "(Ljava/lang/String;Lcom/vesk/tessary/TessaryImpl$TimeHelper;)J");
  c.searchHelper = f.requireClass("com/vesk/tessary/SearchHelper", "SearchHelper");
  c.principal = f.requireClass("com/vesk/tessary/Principal", "Principal");
  c.directorySpi = f.requireClass("com/vesk/tessary/DirectorySPI", "DirectorySPI");
  c.directoryObject = f.requireClass("com/vesk/tessary/DirectoryObject", "DirectoryObject");
  c.alert = f.requireClass("com/vesk/tessary/alert/Alert", "Alert");
  c.alertListener = f.requireClass("com/vesk/tessary/alert/AlertListener", "Alert");
}

void cacheJavaPlatform(CacheFiller& f, JavaCache& c) {
  JNIEnv* env = f.env();
  c.date = f.requireClass("java/util/Date", "Date");
  c.dateGetTime = f.method(c.date, "getTime", "()J");
  c.dateInit = f.method(c.date, "<init>", "(J)V");

  jclass factory = env->FindClass("org/apache/commons/logging/LogFactory");
  if (factory == nullptr) f.dieWith("Unable to find commons logging LogFactory class.", false);
  c.logFactory = static_cast<jclass>(f.global(factory));
  jmethodID getLog = f.staticMethod(c.logFactory, "getLog",
                                    "(Ljava/lang/Class;)Lorg/apache/commons/logging/Log;");
  if (getLog != nullptr) {
    jobject logger = env->CallStaticObjectMethod(c.logFactory, getLog, c.principal);
    if (env->ExceptionCheck()) {
      env->ExceptionDescribe();
      env->ExceptionClear();
    }
    c.javaLogger = f.global(logger);
  }
  c.commonsLog = f.optionalClass("org/apache/commons/logging/Log");
  c.logError = f.method(c.commonsLog, "error", "(Ljava/lang/Object;Ljava/lang/Throwable;)V");

  c.reflectField = f.optionalClass("java/lang/reflect/Field");
  c.reflectModifier = f.optionalClass("java/lang/reflect/Modifier");
  c.object = f.optionalClass("java/lang/Object");
  c.arrayList = f.optionalClass("java/util/ArrayList");
  c.javaClass = f.optionalClass("java/lang/Class");
  c.classGetName = f.method(c.javaClass, "getName", "()Ljava/lang/String;");
  c.fieldSetAccessible = f.method(c.reflectField, "setAccessible", "(Z)V");
  c.modifierTransient = f.staticInt(c.reflectModifier, "TRANSIENT");
  c.modifierFinal = f.staticInt(c.reflectModifier, "FINAL");
  c.modifierStatic = f.staticInt(c.reflectModifier, "STATIC");
  c.fieldGetType = f.method(c.reflectField, "getType", "()Ljava/lang/Class;");
  c.fieldGetModifiers = f.method(c.reflectField, "getModifiers", "()I");
  c.fieldGetInt = f.method(c.reflectField, "getInt", "(Ljava/lang/Object;)I");
  c.fieldGetBoolean = f.method(c.reflectField, "getBoolean", "(Ljava/lang/Object;)Z");
  c.fieldGetLong = f.method(c.reflectField, "getLong", "(Ljava/lang/Object;)J");
  c.fieldGetFloat = f.method(c.reflectField, "getFloat", "(Ljava/lang/Object;)F");
  c.fieldGetDouble = f.method(c.reflectField, "getDouble", "(Ljava/lang/Object;)D");
  c.fieldSetInt = f.method(c.reflectField, "setInt", "(Ljava/lang/Object;I)V");
  c.fieldSetLong = f.method(c.reflectField, "setLong", "(Ljava/lang/Object;J)V");
  c.fieldSetFloat = f.method(c.reflectField, "setFloat", "(Ljava/lang/Object;F)V");
  c.fieldSetDouble = f.method(c.reflectField, "setDouble", "(Ljava/lang/Object;D)V");
  c.fieldSetBoolean = f.method(c.reflectField, "setBoolean", "(Ljava/lang/Object;Z)V");
  c.fieldGet = f.method(c.reflectField, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
  c.fieldSet = f.method(c.reflectField, "set", "(Ljava/lang/Object;Ljava/lang/Object;)V");
  c.classIsPrimitive = f.method(c.javaClass, "isPrimitive", "()Z");
}

void cachePrimitiveTypes(CacheFiller& f, JavaCache& c) {
  JNIEnv* env = f.env();
  jmethodID get = f.staticMethod(c.frameworkHelper, "getPrimitiveTypes", "()[Ljava/lang/Class;");
  if (get == nullptr) return;
  auto types = static_cast<jobjectArray>(env->CallStaticObjectMethod(c.frameworkHelper, get));
  if (env->ExceptionCheck() || types == nullptr || env->GetArrayLength(types) < 4) {
    env->ExceptionClear();
    log(_debug_java, kError, 0, 0, "Java: class cache: no primitive types");
    if (types != nullptr) env->DeleteLocalRef(types);
    return;
  }
  jclass* slots[4] = {&c.primitiveInt, &c.primitiveLong, &c.primitiveFloat, &c.primitiveDouble};
  for (int i = 0; i < 4; ++i)
    *slots[i] = static_cast<jclass>(f.global(env->GetObjectArrayElement(types, i)));
  env->DeleteLocalRef(types);
}

void cacheScriptAndValueClasses(CacheFiller& f, JavaCache& c) {
  c.integer = f.optionalClass("java/lang/Integer");
  c.longClass = f.optionalClass("java/lang/Long");
  c.floatClass = f.optionalClass("java/lang/Float");
  c.doubleClass = f.optionalClass("java/lang/Double");
  c.string = f.optionalClass("java/lang/String");
  c.boolean = f.optionalClass("java/lang/Boolean");

  c.abstractVariableSet = f.optionalClass("com/vesk/tessary/sel/AbstractVariableSet");
  c.cAny = f.optionalClass("com/vesk/tessary/sel/CAny");
  c.cAnyMap = f.optionalClass("com/vesk/tessary/sel/CAnyMap");
  c.cAnyArray = f.optionalClass("com/vesk/tessary/sel/CAnyArray");
  c.typeException = f.optionalClass("com/vesk/tessary/TypeException");

  c.invocationHelper = f.optionalClass("com/vesk/tessary/sel/InvocationHelper");
  c.invocationInvoke =
      f.staticMethod(c.invocationHelper, "invoke",
                     "(Ljava/lang/Object;[Ljava/lang/Object;Ljava/lang/String;)Ljava/lang/Object;");
  c.invocationConstruct = f.staticMethod(c.invocationHelper, "construct",
                                         "(Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;");
  c.classGetDeclaredFields =
      f.method(c.javaClass, "getDeclaredFields", "()[Ljava/lang/reflect/Field;");
  c.futureFireListener = f.method(c.futureResult, "fireListener", "()V");
  c.intValue = f.method(c.integer, "intValue", "()I");
  c.longValue = f.method(c.longClass, "longValue", "()J");
  c.doubleValue = f.method(c.doubleClass, "doubleValue", "()D");
  c.floatValue = f.method(c.floatClass, "floatValue", "()F");
  c.booleanValue = f.method(c.boolean, "booleanValue", "()Z");

  c.assetData = f.optionalClass("com/vesk/tessary/AssetData");

  c.alertFactory = f.optionalClass("com/vesk/tessary/monitor/AlertFactory");
  c.monitorAlert = f.optionalClass("com/vesk/tessary/monitor/Alert");
  c.monitorAlertNativePtr = f.field(c.monitorAlert, "nativePtr", "J");

  c.selResult = f.optionalClass("com/vesk/tessary/sel/Result");
  c.selError = f.optionalClass("com/vesk/tessary/sel/Error");
  c.selParser = f.optionalClass("com/vesk/tessary/sel/Parser");
  c.selLocation = f.optionalClass("com/vesk/tessary/sel/Location");
  c.cVariableSet = f.optionalClass("com/vesk/tessary/sel/CVariableSet");
  c.multiTypeString = f.optionalClass("com/vesk/tessary/MultiTypeString");
  c.selStrings = f.optionalClass("com/vesk/tessary/sel/Strings");
  c.resultInit = f.method(
      c.selResult, "<init>",
      "(ZLcom/vesk/tessary/Any;Lcom/vesk/tessary/sel/Error;Ljava/lang/String;Ljava/lang/String;)V");
  c.parserNativePtr = f.field(c.selParser, "_nativePtr", "J");
  c.parserNativePtrTraceout = f.field(c.selParser, "_nativePtrTraceout", "J");
  c.parserNativePtrStdout = f.field(c.selParser, "_nativePtrStdout", "J");
  c.errorInit =
      f.method(c.selError, "<init>", "(IILjava/lang/String;[Lcom/vesk/tessary/sel/Location;)V");
  c.locationInit =
      f.method(c.selLocation, "<init>", "(Ljava/lang/String;Ljava/lang/String;II)V");
  c.mtsGetType = f.method(c.multiTypeString, "getType", "()I");
  c.mtsGetValue = f.method(c.multiTypeString, "getValue", "()Ljava/lang/String;");

  c.cAnyNativePtr = f.field(c.cAny, "_nativePtr", "J");
  c.cAnyMapNativePtr = f.field(c.cAnyMap, "_nativePtr", "J");
  c.cAnyArrayNativePtr = f.field(c.cAnyArray, "_nativePtr", "J");
  c.cAnyInit = f.method(c.cAny, "<init>", "(J)V");
  c.cAnyMapInit = f.method(c.cAnyMap, "<init>", "(J)V");
  c.cAnyArrayInit = f.method(c.cAnyArray, "<init>", "(J)V");
  c.typeExceptionInit = f.method(c.typeException, "<init>", "()V");
  c.attrGetType = f.method(c.attribute, "getType", "()I");
  c.attrGetMtsType = f.method(c.attribute, "getMtsType", "()I");
  c.attrSetMtsType = f.method(c.attribute, "setMtsType", "(I)V");
  c.attrGetInt32 = f.method(c.attribute, "getInt32", "()I");
  c.attrGetInt64 = f.method(c.attribute, "getInt64", "()J");
  c.attrGetFloat = f.method(c.attribute, "getFloat", "()F");
  c.attrGetDouble = f.method(c.attribute, "getDouble", "()D");
  c.attrGetString = f.method(c.attribute, "getString", "()Ljava/lang/String;");
  c.attrGetBoolean = f.method(c.attribute, "getBoolean", "()Z");

  c.serializable = f.optionalClass("java/io/Serializable");
  c.arrayListInit = f.method(c.arrayList, "<init>", "()V");
  c.arrayListAdd = f.method(c.arrayList, "add", "(Ljava/lang/Object;)Z");
}

}  // namespace

const JavaCache& javaCache() { return g_cache; }
bool javaCacheReady() { return g_ready; }

void addDecodeClass(int typeCode, const char* className) {
  CriticalSection hold(decodeLock());
  g_decodeList = new DecodeEntry{typeCode, className, nullptr, g_decodeList};
}

jclass findDecodeClass(JNIEnv* env, int typeCode) {
  CriticalSection hold(decodeLock());
  for (DecodeEntry* e = g_decodeList; e != nullptr; e = e->next) {
    if (e->typeCode != typeCode) continue;
    if (e->cls == nullptr) e->cls = JavaLookup(env, "decode list").globalClass(e->className.c_str());
    return e->cls;
  }
  return nullptr;
}

}  // namespace tessary

extern "C" void findCommonClassesAndMethods(JNIEnv* env) {
  using namespace tessary;
  if (g_ready) return;
  CacheFiller filler(env);
  cacheFrameworkCore(filler, g_cache);
  cacheJavaPlatform(filler, g_cache);
  cachePrimitiveTypes(filler, g_cache);
  cacheScriptAndValueClasses(filler, g_cache);
  g_ready = true;
  valueClasses(env);  // the value conversions' own classes, on this Java thread
}
