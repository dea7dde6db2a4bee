// The start call, the class cache, thread attachment and native registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "bridge/class_cache.h"
#include "bridge/jni_env.h"
#include "bridge/native_registry.h"
#include "bridge/jvm_fixture.h"
#include "com_vesk_tessary_TesLibrary.h"
#include "jvm/jvm_environment.h"
#include "threads/thread_java_env.h"

namespace tessary::testing {
namespace {

// Adds nothing of its own; all setup and helpers come from StartedLibraryTest.
class JniFrameTest : public StartedLibraryTest {};

TEST_F(JniFrameTest, StartFillsEveryCachedClassAndMember) {
  ASSERT_TRUE(javaCacheReady());
  const JavaCache& c = javaCache();
  const FrameworkClasses& f = c.framework;
  const PlatformClasses& p = c.platform;
  const ScriptClasses& s = c.script;
  const ValueMembers& v = c.values;
  // Every class, method and field the library binds to exists in the Java classes.
  const void* members[] = {
      f.frameworkHelper, f.acl, f.timeHelper, f.attribute, f.selMapCImpl, f.attributes, f.dirName,
      f.dirNameEntry, f.directoryImpl, f.directoryEnumeration, f.classEnumeration,
      f.directoryException, f.futureResult, f.futureResultListener, f.tessaryImpl, f.searchHelper,
      f.principal, f.directorySpi, f.directoryObject, f.alert, f.alertListener, f.assetData,
      f.alertFactory, f.monitorAlert, f.timeHour, f.timeMin, f.timeSec, f.timeYear, f.timeMon,
      f.timeDay, f.timeDow, f.timeOfs, f.timeWall, f.timeHelperInit, f.buildTm, f.buildTime,
      f.aclEncodedField, f.futureFireListener, f.monitorAlertNativePtr,
      p.date, p.logFactory, p.commonsLog, p.reflectField, p.reflectModifier, p.object, p.arrayList,
      p.javaClass, p.integer, p.longClass, p.floatClass, p.doubleClass, p.string, p.boolean,
      p.serializable, p.dateGetTime, p.dateInit, p.javaLogger, p.logError, p.classGetName,
      p.classIsPrimitive, p.classGetDeclaredFields, p.fieldSetAccessible, p.fieldGetType,
      p.fieldGetModifiers, p.fieldGetInt, p.fieldGetBoolean, p.fieldGetLong, p.fieldGetFloat,
      p.fieldGetDouble, p.fieldGet, p.fieldSetInt, p.fieldSetLong, p.fieldSetFloat,
      p.fieldSetDouble, p.fieldSetBoolean, p.fieldSet, p.primitiveInt, p.primitiveLong,
      p.primitiveFloat, p.primitiveDouble, p.intValue, p.longValue, p.doubleValue, p.floatValue,
      p.booleanValue, p.arrayListInit, p.arrayListAdd,
      s.abstractVariableSet, s.invocationHelper, s.selResult, s.selError, s.selParser,
      s.selLocation, s.cVariableSet, s.multiTypeString, s.selStrings, s.invocationInvoke,
      s.invocationConstruct, s.resultInit, s.parserNativePtr, s.parserNativePtrTraceout,
      s.parserNativePtrStdout, s.errorInit, s.locationInit, s.mtsGetType, s.mtsGetValue,
      v.cAny, v.cAnyMap, v.cAnyArray, v.typeException, v.cAnyNativePtr, v.cAnyMapNativePtr,
      v.cAnyArrayNativePtr, v.cAnyInit, v.cAnyMapInit, v.cAnyArrayInit, v.typeExceptionInit,
      v.attrGetType, v.attrGetMtsType, v.attrSetMtsType, v.attrGetInt32, v.attrGetInt64,
      v.attrGetFloat, v.attrGetDouble, v.attrGetString, v.attrGetBoolean,
  };
  // The position in the message names which entry of the list is null.
  for (size_t i = 0; i < std::size(members); ++i) EXPECT_NE(members[i], nullptr) << "member #" << i;
  // These are the java.lang.reflect.Modifier values for static, final and transient, kept as plain
  // numbers for masking field modifiers.
  EXPECT_EQ(p.modifierStatic, 8);
  EXPECT_EQ(p.modifierFinal, 16);
  EXPECT_EQ(p.modifierTransient, 128);
  // The members of every family, checked ones and the rest.
  EXPECT_TRUE(f.complete);
  EXPECT_TRUE(p.complete);
  EXPECT_TRUE(s.complete);
  EXPECT_TRUE(v.complete);
  EXPECT_TRUE(c.names.complete);
  EXPECT_TRUE(c.principal.complete);
  EXPECT_EQ(logText().find("class cache: missing"), std::string::npos) << logText();
}

// aclEncodedField is a reflected Field object, so reflection itself is used to check its name and
// that the cached acl class declares it.
TEST_F(JniFrameTest, AclFieldComesFromTheAclClass) {
  const FrameworkClasses& f = javaCache().framework;
  jclass reflectField = javaCache().platform.reflectField;
  ASSERT_NE(f.aclEncodedField, nullptr);
  jmethodID getName = env()->GetMethodID(reflectField, "getName", "()Ljava/lang/String;");
  jmethodID getDeclaringClass =
      env()->GetMethodID(reflectField, "getDeclaringClass", "()Ljava/lang/Class;");
  EXPECT_EQ(str(static_cast<jstring>(env()->CallObjectMethod(f.aclEncodedField, getName))),
            "encodedAcl");
  jobject declaring = env()->CallObjectMethod(f.aclEncodedField, getDeclaringClass);
  ASSERT_FALSE(threw());
  EXPECT_TRUE(env()->IsSameObject(declaring, f.acl));
}

TEST_F(JniFrameTest, PrimitiveTypesAreIntLongFloatDouble) {
  const PlatformClasses& p = javaCache().platform;
  jclass expected[] = {p.primitiveInt, p.primitiveLong, p.primitiveFloat, p.primitiveDouble};
  const char* names[] = {"int", "long", "float", "double"};
  // The four primitive class objects are checked in order by Class.getName.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(str(static_cast<jstring>(env()->CallObjectMethod(expected[i], p.classGetName))),
              names[i]);
}

// findDecodeClass maps a number to a class: 4000 starts as the asset data class and 4001 has none.
// Registering 4000 again replaces the entry, and a class that cannot be found gives null without
// leaving an exception pending.
TEST_F(JniFrameTest, DecodeListKnowsAssetDataAndNewestRegistrationWins) {
  EXPECT_TRUE(env()->IsSameObject(findDecodeClass(env(), 4000), javaCache().framework.assetData));
  EXPECT_EQ(findDecodeClass(env(), 4001), nullptr);
  addDecodeClass(4000, "com/vesk/tessary/Attributes");
  EXPECT_TRUE(env()->IsSameObject(findDecodeClass(env(), 4000), javaCache().framework.attributes));
  addDecodeClass(4002, "com/vesk/tessary/NoSuchClass");
  EXPECT_EQ(findDecodeClass(env(), 4002), nullptr);
  EXPECT_FALSE(env()->ExceptionCheck());
}

// A second start returns 0 and keeps the logger object made by the first.
TEST_F(JniFrameTest, StartingAgainChangesNothing) {
  jobject loggerBefore = javaCache().platform.javaLogger;
  jclass lib = env()->FindClass("com/vesk/tessary/TesLibrary");
  EXPECT_EQ(Java_com_vesk_tessary_TesLibrary_start(env(), lib), 0);
  EXPECT_EQ(javaCache().platform.javaLogger, loggerBefore);
}

TEST_F(JniFrameTest, ForeignThreadWithoutEnvironmentGetsNull) {
  // Starts as a non-null sentinel, so a null afterwards proves tesJniAttach ran and returned null.
  JNIEnv* seen = reinterpret_cast<JNIEnv*>(1);
  // A bare std::thread, never attached to the VM and holding no ThreadJavaEnv, gets no
  // environment, only a logged warning.
  std::thread([&] { seen = tesJniAttach(); }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_NE(logText().find("WARNING: Caller to tesJniAttach() is not a daemon thread"),
            std::string::npos);
}

// An environment recorded with tesSetEnv is returned as it is, with its pending exception cleared
// first.
TEST_F(JniFrameTest, RecordedEnvironmentIsReturnedWithPendingExceptionCleared) {
  tesSetEnv(env());
  jclass error = env()->FindClass("java/lang/IllegalStateException");
  env()->ThrowNew(error, "pending");
  EXPECT_EQ(tesJniAttach(), env());
  EXPECT_FALSE(env()->ExceptionCheck());
}

// What a library thread sees of itself in Java.
struct AttachedView {
  JNIEnv* first = nullptr;
  JNIEnv* second = nullptr;
  std::string name;
  bool daemon = false;
  // Starts as JNI_OK, so only a GetEnv that reports the thread detached can pass the last check.
  jint afterScope = JNI_OK;
};

// The ThreadJavaEnv lives in the inner block, so GetEnv runs after its destructor and shows
// whether leaving the slot detached the thread.
AttachedView attachAsLibraryThread(const void* owner) {
  AttachedView view;
  {
    ThreadJavaEnv slot(owner);
    view.first = tesJniAttach();
    view.second = tesJniAttach();
    if (view.first != nullptr) {
      JNIEnv* e = view.first;
      jclass threadClass = e->FindClass("java/lang/Thread");
      jmethodID currentThread =
          e->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
      jmethodID getName = e->GetMethodID(threadClass, "getName", "()Ljava/lang/String;");
      jmethodID isDaemon = e->GetMethodID(threadClass, "isDaemon", "()Z");
      jobject self = e->CallStaticObjectMethod(threadClass, currentThread);
      // An exception here returns with the name still empty, so the name check fails.
      if (e->ExceptionCheck()) return view;
      auto name = static_cast<jstring>(e->CallObjectMethod(self, getName));
      if (e->ExceptionCheck()) return view;
      const char* chars = e->GetStringUTFChars(name, nullptr);
      view.name = chars;
      e->ReleaseStringUTFChars(name, chars);
      view.daemon = e->CallBooleanMethod(self, isDaemon);
      if (e->ExceptionCheck()) return view;
      e->DeleteLocalRef(name);
      e->DeleteLocalRef(self);
      e->DeleteLocalRef(threadClass);
    }
  }
  void* env = nullptr;
  view.afterScope = testVm()->GetEnv(&env, JNI_VERSION_1_6);
  return view;
}

// The second attach reuses the first environment, and the Java thread is a daemon named
// DaemonThread- plus the owner's address as %p prints it.
TEST_F(JniFrameTest, LibraryThreadAttachesOnceAsVmDaemonAndDetachesAtTheEnd) {
  int owner = 0;
  AttachedView view;
  std::thread([&] { view = attachAsLibraryThread(&owner); }).join();
  ASSERT_NE(view.first, nullptr);
  EXPECT_EQ(view.second, view.first);
  char expected[64];
  snprintf(expected, sizeof expected, "DaemonThread-%p", static_cast<const void*>(&owner));
  EXPECT_EQ(view.name, expected);
  EXPECT_TRUE(view.daemon);
  EXPECT_EQ(view.afterScope, JNI_EDETACHED);
}

// The log native is reached through the cached implementation class. The null and empty messages
// write nothing, so the three calls leave exactly one newline.
TEST_F(JniFrameTest, RegisteredNativesAreReachableFromJava) {
  registerNativeMethods(env());
  ASSERT_FALSE(env()->ExceptionCheck());
  jclass impl = javaCache().framework.tessaryImpl;
  jobject instance = env()->AllocObject(impl);
  ASSERT_NE(instance, nullptr);
  jmethodID logMethod = env()->GetMethodID(impl, "log", "(Ljava/lang/String;)V");
  env()->CallVoidMethod(instance, logMethod, jstr("through Java"));
  ASSERT_FALSE(threw());
  env()->CallVoidMethod(instance, logMethod, static_cast<jstring>(nullptr));
  ASSERT_FALSE(threw());
  env()->CallVoidMethod(instance, logMethod, jstr(""));
  ASSERT_FALSE(threw());
  std::string text = logText();
  EXPECT_NE(text.find(": through Java\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// Log files are UTF-8 that any reader takes: a character outside the BMP is
// one four-byte sequence (not the VM's pair of three-byte ones), and NUL,
// which a log line cannot hold, shows as U+FFFD.
TEST_F(JniFrameTest, LogTextCrossesAsStandardUtf8) {
  registerNativeMethods(env());
  jobject instance = env()->AllocObject(javaCache().framework.tessaryImpl);
  jmethodID logMethod = env()->GetMethodID(javaCache().framework.tessaryImpl, "log", "(Ljava/lang/String;)V");
  // A surrogate pair, a NUL and a two-byte letter between markers.
  const jchar units[] = {'<', 0xD83D, 0xDE00, 0, 0x00E9, '>'};
  env()->CallVoidMethod(instance, logMethod, env()->NewString(units, 6));
  ASSERT_FALSE(threw());
  std::string text = logText();
  // The pair arrives as one four-byte sequence and the NUL as U+FFFD.
  EXPECT_NE(text.find(": <\xF0\x9F\x98\x80\xEF\xBF\xBD\xC3\xA9>\n"), std::string::npos) << text;
  // No byte pair the VM's modified UTF-8 uses for a high surrogate may appear.
  EXPECT_EQ(text.find("\xED\xA0"), std::string::npos) << text;
}

TEST_F(JniFrameTest, SetLogNativeRedirectsTheLog) {
  jclass lib = env()->FindClass("com/vesk/tessary/TesLibrary");
  // The file gets the name Java itself knows it by (standard UTF-8).
  std::string other = (_dir / "\xF0\x9F\x98\x80.log").string();
  std::u16string name = u"/\U0001F600.log";
  jstring dir = jstr(_dir.c_str());
  jclass stringClass = env()->FindClass("java/lang/String");
  // The path is built in Java by concat, so the native setLog receives the supplementary character
  // as a UTF-16 pair and must turn it into the same standard UTF-8 name.
  jstring path = static_cast<jstring>(env()->CallObjectMethod(
      dir, env()->GetMethodID(stringClass, "concat", "(Ljava/lang/String;)Ljava/lang/String;"),
      env()->NewString(reinterpret_cast<const jchar*>(name.data()), static_cast<jsize>(name.size()))));
  ASSERT_FALSE(threw());
  Java_com_vesk_tessary_TesLibrary_setLog(env(), lib, path);
  registerNativeMethods(env());
  jclass impl = javaCache().framework.tessaryImpl;
  jobject instance = env()->AllocObject(impl);
  jmethodID logMethod = env()->GetMethodID(impl, "log", "(Ljava/lang/String;)V");
  env()->CallVoidMethod(instance, logMethod, jstr("moved"));
  ASSERT_FALSE(threw());
  std::ifstream in(other);
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find(": moved"), std::string::npos) << line;
  // After the redirect the line lands only in the new file, and the fixture's log stays empty.
  EXPECT_EQ(logText(), "");
}

}  // namespace
}  // namespace tessary::testing
