// The process-wide cache of Java classes, methods and fields.
//
// Filled once, by one function on the first Java thread that asks for it
// (the start call, or a native that runs before it), and read without a lock
// afterwards. Class members are global references; nothing is ever released.
// Each family says whether every one of its members was found: a missing
// optional member disables the family that needs it and nothing else.
#ifndef TESSARY_BRIDGE_CLASS_CACHE_H_
#define TESSARY_BRIDGE_CLASS_CACHE_H_

#include <jni.h>

#include "bridge/jni_env.h"

namespace tessary {

// The framework's own classes. Those the start checks end the process when
// missing; the rest are optional.
struct FrameworkClasses {
  jclass frameworkHelper = nullptr;
  jclass acl = nullptr;
  jclass timeHelper = nullptr;  // TessaryImpl$TimeHelper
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
  jclass assetData = nullptr;
  jclass alertFactory = nullptr;
  jclass monitorAlert = nullptr;

  // TessaryImpl$TimeHelper.
  jfieldID timeHour = nullptr, timeMin = nullptr, timeSec = nullptr, timeYear = nullptr,
           timeMon = nullptr, timeDay = nullptr, timeDow = nullptr, timeOfs = nullptr,
           timeWall = nullptr;
  jmethodID timeHelperInit = nullptr;
  // TessaryImpl.
  jmethodID buildTm = nullptr;
  jmethodID buildTime = nullptr;
  // The java.lang.reflect.Field of Acl.encodedAcl (global reference).
  jobject aclEncodedField = nullptr;
  jmethodID futureFireListener = nullptr;
  jfieldID monitorAlertNativePtr = nullptr;
  bool complete = false;
};

// Java platform classes: dates, the logger, reflection and the boxes.
struct PlatformClasses {
  jclass date = nullptr;
  jmethodID dateGetTime = nullptr;
  jmethodID dateInit = nullptr;

  // The commons-logging logger that reports exceptions of Java callbacks.
  jclass logFactory = nullptr;
  jclass commonsLog = nullptr;
  jobject javaLogger = nullptr;
  jmethodID logError = nullptr;

  // Reflection.
  jclass reflectField = nullptr;
  jclass reflectModifier = nullptr;
  jclass object = nullptr;
  jclass javaClass = nullptr;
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

  // Boxes and strings.
  jclass integer = nullptr;
  jclass longClass = nullptr;
  jclass floatClass = nullptr;
  jclass doubleClass = nullptr;
  jclass string = nullptr;
  jclass boolean = nullptr;
  jmethodID intValue = nullptr, longValue = nullptr, doubleValue = nullptr, floatValue = nullptr,
            booleanValue = nullptr;

  jclass serializable = nullptr;
  jclass arrayList = nullptr;
  jmethodID arrayListInit = nullptr, arrayListAdd = nullptr;
  bool complete = false;
};

// The expression language's Java bindings.
struct ScriptClasses {
  jclass abstractVariableSet = nullptr;
  jclass invocationHelper = nullptr;
  jmethodID invocationInvoke = nullptr;
  jmethodID invocationConstruct = nullptr;
  jclass selResult = nullptr;
  jclass selError = nullptr;
  jclass selParser = nullptr;
  jclass selLocation = nullptr;
  jclass cVariableSet = nullptr;
  jclass multiTypeString = nullptr;
  jclass selStrings = nullptr;
  jmethodID resultInit = nullptr;
  jfieldID parserNativePtr = nullptr, parserNativePtrTraceout = nullptr,
           parserNativePtrStdout = nullptr;
  jmethodID errorInit = nullptr;
  jmethodID locationInit = nullptr;
  jmethodID mtsGetType = nullptr, mtsGetValue = nullptr;
  bool complete = false;
};

// What the value conversions and the value peers' natives use.
struct ValueMembers {
  // The peers: CAny, CAnyMap, CAnyArray, SelMapCImpl and CObjRef.
  jclass cAny = nullptr, cAnyMap = nullptr, cAnyArray = nullptr;
  jfieldID cAnyNativePtr = nullptr, cAnyMapNativePtr = nullptr, cAnyArrayNativePtr = nullptr;
  jmethodID cAnyInit = nullptr, cAnyMapInit = nullptr, cAnyArrayInit = nullptr;
  jfieldID selMapNativePtr = nullptr;
  jmethodID selMapInit = nullptr;
  jclass cObjRef = nullptr;
  jfieldID cObjRefNativePtr = nullptr;
  jmethodID cObjRefInit = nullptr;
  jclass typeException = nullptr;
  jmethodID typeExceptionInit = nullptr;

  // com.vesk.tessary.Attribute.
  jmethodID attrGetType = nullptr, attrGetMtsType = nullptr, attrSetMtsType = nullptr,
            attrGetInt32 = nullptr, attrGetInt64 = nullptr, attrGetFloat = nullptr,
            attrGetDouble = nullptr, attrGetString = nullptr, attrGetBoolean = nullptr;
  jmethodID attrInitZ = nullptr, attrInitI = nullptr, attrInitJ = nullptr, attrInitF = nullptr,
            attrInitD = nullptr, attrInitString = nullptr, attrInitObject = nullptr;
  jmethodID attrGetObject = nullptr;
  // com.vesk.tessary.Attributes.
  jmethodID attributesInit = nullptr, attributesSet = nullptr, attributesNames = nullptr,
            attributesGet = nullptr;
  // com.vesk.tessary.AttributeArray.
  jclass attributeArray = nullptr;
  jmethodID attributeArrayInit = nullptr, attributeArrayAdd = nullptr;
  // com.vesk.tessary.Acl.
  jmethodID aclInit = nullptr;
  // Boxing.
  jmethodID booleanOf = nullptr, integerOf = nullptr, longOf = nullptr, floatOf = nullptr,
            doubleOf = nullptr;
  // Java serialisation.
  jclass byteArrayOutputStream = nullptr, objectOutputStream = nullptr,
         byteArrayInputStream = nullptr, specialInputStream = nullptr;
  jmethodID baosInit = nullptr, baosToByteArray = nullptr, oosInit = nullptr,
            oosWriteObject = nullptr, oosFlush = nullptr, baisInit = nullptr, sisInit = nullptr,
            sisReadObject = nullptr;
  // Kinds of Java objects.
  jclass abstractList = nullptr, abstractMap = nullptr;
  jmethodID listSize = nullptr, listGet = nullptr;  // java.util.List
  jmethodID classIsArray = nullptr;
  bool complete = false;
};

// DirName and DirNameEntry.
struct NameMembers {
  jmethodID nameInit = nullptr, nameSetLeadingSlash = nullptr,
            nameSetDomainLeadingSlash = nullptr, nameAppend = nullptr, nameToString = nullptr;
  jmethodID entryInit = nullptr, entrySetClassname = nullptr,
            entrySetClassnameExpression = nullptr, entrySetAttribute = nullptr,
            entrySetAttributeExpression = nullptr, entryGetClassname = nullptr,
            entryIsClassExpression = nullptr, entryGetAttributeNames = nullptr,
            entryIsAttributeExpression = nullptr, entryGetStringAttribute = nullptr,
            entryGetAttribute = nullptr;
  bool complete = false;
};

// Principal.
struct PrincipalMembers {
  jfieldID nativePtr = nullptr;  // long
  jmethodID init = nullptr;      // (JZ)V
  jmethodID toString = nullptr;  // java.lang.Object.toString
  bool complete = false;
};

// What the Parser and Strings natives and the Java-backed prototypes call:
// Parser.callHelper, the exceptions it may throw, and the CVariableSet peer
// that buildRootVarSet makes.
struct ScriptRunMembers {
  jmethodID callHelper = nullptr;  // static Parser.callHelper
  jmethodID directoryErrorCode = nullptr;  // DirectoryException.getErrorCode
  jclass invocationTarget = nullptr;  // java.lang.reflect.InvocationTargetException
  jmethodID throwableGetCause = nullptr;
  jmethodID cVariableSetInit = nullptr;  // (J)V
  jfieldID cVariableSetNativePtr = nullptr;
  jfieldID parserCode = nullptr, parserSource = nullptr, parserVs = nullptr;
  bool complete = false;
};

// Scopes and patterns that Java holds natively, the Java scopes scripts use,
// and what element assignment calls on Java collections.
struct VarSetMembers {
  // com.vesk.tessary.sel.AbstractVariableSet.
  jmethodID isDefined = nullptr, getVariable = nullptr, defineVariable = nullptr,
            setVariable = nullptr, getSubSet = nullptr, unsetVariable = nullptr, clear = nullptr;
  // com.vesk.tessary.regex.VeskPattern.
  jclass veskPattern = nullptr;
  jfieldID veskPatternNativePtr = nullptr;
  jmethodID veskPatternInit = nullptr;
  // java.util.AbstractMap.put, java.util.AbstractList.set.
  jmethodID mapPut = nullptr, listSet = nullptr;
  jclass objectArray = nullptr;  // Object[]: arrays whose elements are objects
  jclass indexOutOfBounds = nullptr;
  bool complete = false;
};

struct JavaCache {
  FrameworkClasses framework;
  PlatformClasses platform;
  ScriptClasses script;
  ValueMembers values;
  NameMembers names;
  PrincipalMembers principal;
  ScriptRunMembers scriptRun;
  VarSetMembers varSets;
};

// The cache, filled first on env's thread when nothing has filled it yet.
// Natives reach the cache through this: one that runs before the start then
// works as it does after it.
const JavaCache& javaCache(JNIEnv* env);
// The cache for code that runs after the start (or after a javaCache(env));
// every member is null before.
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
// Fills the cache unless it is filled already. Ends the process when a class
// the start checks is missing.
TESSARY_EXPORT void findCommonClassesAndMethods(JNIEnv* env);
}

#endif  // TESSARY_BRIDGE_CLASS_CACHE_H_
