// The process-wide cache of Java classes, methods and fields.
//
// Filled once by the start call on the thread that makes it, before any other
// native runs; read without a lock afterwards. Nothing in it is ever released.
#ifndef TESSARY_BRIDGE_CLASS_CACHE_H_
#define TESSARY_BRIDGE_CLASS_CACHE_H_

#include <jni.h>

#include "bridge/jni_env.h"

namespace tessary {

struct JavaCache {
  // Framework classes (global references).
  jclass frameworkHelper = nullptr;
  jclass acl = nullptr;
  jclass timeHelper = nullptr;
  jclass attribute = nullptr;
  jclass selMapCImpl = nullptr;
  jclass attributes = nullptr;
  jclass dirName = nullptr;
  jclass dirNameEntry = nullptr;
  jclass directoryImpl = nullptr;
  jclass directoryEnumeration = nullptr;
  jclass classEnumeration = nullptr;
  jclass directoryException = nullptr;
  jclass futureResult = nullptr;
  jclass futureResultListener = nullptr;
  jclass tessaryImpl = nullptr;
  jclass searchHelper = nullptr;
  jclass principal = nullptr;
  jclass directorySpi = nullptr;
  jclass directoryObject = nullptr;
  jclass alert = nullptr;
  jclass alertListener = nullptr;
  jclass abstractVariableSet = nullptr;
  jclass cAny = nullptr;
  jclass cAnyMap = nullptr;
  jclass cAnyArray = nullptr;
  jclass typeException = nullptr;
  jclass invocationHelper = nullptr;
  jclass assetData = nullptr;
  jclass alertFactory = nullptr;
  jclass monitorAlert = nullptr;
  jclass selResult = nullptr;
  jclass selError = nullptr;
  jclass selParser = nullptr;
  jclass selLocation = nullptr;
  jclass cVariableSet = nullptr;
  jclass multiTypeString = nullptr;
  jclass selStrings = nullptr;

  // Java platform classes.
  jclass date = nullptr;
  jclass logFactory = nullptr;
  jclass commonsLog = nullptr;
  jclass reflectField = nullptr;
  jclass reflectModifier = nullptr;
  jclass object = nullptr;
  jclass arrayList = nullptr;
  jclass javaClass = nullptr;
  jclass integer = nullptr;
  jclass longClass = nullptr;
  jclass floatClass = nullptr;
  jclass doubleClass = nullptr;
  jclass string = nullptr;
  jclass boolean = nullptr;
  jclass serializable = nullptr;

  // TessaryImpl$TimeHelper fields.
  jfieldID timeHour = nullptr, timeMin = nullptr, timeSec = nullptr, timeYear = nullptr,
           timeMon = nullptr, timeDay = nullptr, timeDow = nullptr, timeOfs = nullptr,
           timeWall = nullptr;
  jmethodID timeHelperInit = nullptr;
  // TessaryImpl.
  jmethodID buildTm = nullptr;
  jmethodID buildTime = nullptr;
  // The java.lang.reflect.Field of Acl.encodedAcl (global reference).
  jobject aclEncodedField = nullptr;

  // java.util.Date.
  jmethodID dateGetTime = nullptr;
  jmethodID dateInit = nullptr;

  // The commons-logging logger that reports exceptions of Java callbacks.
  jobject javaLogger = nullptr;
  jmethodID logError = nullptr;

  // Reflection.
  jmethodID classGetName = nullptr;
  jmethodID classIsPrimitive = nullptr;
  jmethodID classGetDeclaredFields = nullptr;
  jmethodID fieldSetAccessible = nullptr;
  jmethodID fieldGetType = nullptr, fieldGetModifiers = nullptr;
  jmethodID fieldGetInt = nullptr, fieldGetBoolean = nullptr, fieldGetLong = nullptr,
            fieldGetFloat = nullptr, fieldGetDouble = nullptr, fieldGet = nullptr;
  jmethodID fieldSetInt = nullptr, fieldSetLong = nullptr, fieldSetFloat = nullptr,
            fieldSetDouble = nullptr, fieldSetBoolean = nullptr, fieldSet = nullptr;
  jint modifierTransient = 0, modifierFinal = 0, modifierStatic = 0;
  // int, long, float, double (global references).
  jclass primitiveInt = nullptr, primitiveLong = nullptr, primitiveFloat = nullptr,
         primitiveDouble = nullptr;

  // Script bindings.
  jmethodID invocationInvoke = nullptr;
  jmethodID invocationConstruct = nullptr;
  jmethodID futureFireListener = nullptr;
  jmethodID intValue = nullptr, longValue = nullptr, doubleValue = nullptr, floatValue = nullptr,
            booleanValue = nullptr;
  jfieldID monitorAlertNativePtr = nullptr;
  jmethodID resultInit = nullptr;
  jfieldID parserNativePtr = nullptr, parserNativePtrTraceout = nullptr,
           parserNativePtrStdout = nullptr;
  jmethodID errorInit = nullptr;
  jmethodID locationInit = nullptr;
  jmethodID mtsGetType = nullptr, mtsGetValue = nullptr;

  // Value peers.
  jfieldID cAnyNativePtr = nullptr, cAnyMapNativePtr = nullptr, cAnyArrayNativePtr = nullptr;
  jmethodID cAnyInit = nullptr, cAnyMapInit = nullptr, cAnyArrayInit = nullptr;
  jmethodID typeExceptionInit = nullptr;
  jmethodID attrGetType = nullptr, attrGetMtsType = nullptr, attrSetMtsType = nullptr,
            attrGetInt32 = nullptr, attrGetInt64 = nullptr, attrGetFloat = nullptr,
            attrGetDouble = nullptr, attrGetString = nullptr, attrGetBoolean = nullptr;
  jmethodID arrayListInit = nullptr, arrayListAdd = nullptr;
};

// The cache; valid after findCommonClassesAndMethods.
const JavaCache& javaCache();
bool javaCacheReady();

// The Java classes that objects arriving in messages are decoded into, by
// object type code. A registration names the class; it is looked up on first
// use. The newest registration of a code wins.
void addDecodeClass(int typeCode, const char* className);
// The class registered for the code (a global reference owned by the list),
// or null when none is registered or the class cannot be found.
jclass findDecodeClass(JNIEnv* env, int typeCode);

}  // namespace tessary

extern "C" {
// Fills the cache, then starts the Java helper thread. Ends the process when a
// core class is missing.
TESSARY_EXPORT void findCommonClassesAndMethods(JNIEnv* env);
}

#endif  // TESSARY_BRIDGE_CLASS_CACHE_H_
