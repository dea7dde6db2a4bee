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

class JniFrameTest : public StartedLibraryTest {};

TEST_F(JniFrameTest, StartFillsEveryCachedClassAndMember) {
  ASSERT_TRUE(javaCacheReady());
  const JavaCache& c = javaCache();
  // Every class, method and field the library binds to exists in the Java classes.
  const void* members[] = {
      c.frameworkHelper, c.acl, c.timeHelper, c.attribute, c.selMapCImpl, c.attributes,
      c.dirName, c.dirNameEntry, c.directoryImpl, c.directoryEnumeration, c.classEnumeration,
      c.directoryException, c.futureResult, c.futureResultListener, c.tessaryImpl,
      c.searchHelper, c.principal, c.directorySpi, c.directoryObject, c.alert, c.alertListener,
      c.abstractVariableSet, c.cAny, c.cAnyMap, c.cAnyArray, c.typeException,
      c.invocationHelper, c.assetData, c.alertFactory, c.monitorAlert, c.selResult, c.selError,
      c.selParser, c.selLocation, c.cVariableSet, c.multiTypeString, c.selStrings, c.date,
      c.logFactory, c.commonsLog, c.reflectField, c.reflectModifier, c.object, c.arrayList,
      c.javaClass, c.integer, c.longClass, c.floatClass, c.doubleClass, c.string, c.boolean,
      c.serializable, c.timeHour, c.timeMin, c.timeSec, c.timeYear, c.timeMon, c.timeDay,
      c.timeDow, c.timeOfs, c.timeWall, c.timeHelperInit, c.buildTm, c.buildTime,
      c.aclEncodedField, c.dateGetTime, c.dateInit, c.javaLogger, c.logError, c.classGetName,
      c.classIsPrimitive, c.classGetDeclaredFields, c.fieldSetAccessible, c.fieldGetType,
      c.fieldGetModifiers, c.fieldGetInt, c.fieldGetBoolean, c.fieldGetLong, c.fieldGetFloat,
      c.fieldGetDouble, c.fieldGet, c.fieldSetInt, c.fieldSetLong, c.fieldSetFloat,
      c.fieldSetDouble, c.fieldSetBoolean, c.fieldSet, c.primitiveInt, c.primitiveLong,
      c.primitiveFloat, c.primitiveDouble, c.invocationInvoke, c.invocationConstruct,
      c.futureFireListener, c.intValue, c.longValue, c.doubleValue, c.floatValue,
      c.booleanValue, c.monitorAlertNativePtr, c.resultInit, c.parserNativePtr,
      c.parserNativePtrTraceout, c.parserNativePtrStdout, c.errorInit, c.locationInit,
      c.mtsGetType, c.mtsGetValue, c.cAnyNativePtr, c.cAnyMapNativePtr, c.cAnyArrayNativePtr,
      c.cAnyInit, c.cAnyMapInit, c.cAnyArrayInit, c.typeExceptionInit, c.attrGetType,
      c.attrGetMtsType, c.attrSetMtsType, c.attrGetInt32, c.attrGetInt64, c.attrGetFloat,
      c.attrGetDouble, c.attrGetString, c.attrGetBoolean, c.arrayListInit, c.arrayListAdd,
  };
  for (size_t i = 0; i < std::size(members); ++i) EXPECT_NE(members[i], nullptr) << "member #" << i;
  EXPECT_EQ(c.modifierStatic, 8);
  EXPECT_EQ(c.modifierFinal, 16);
  EXPECT_EQ(c.modifierTransient, 128);
  EXPECT_EQ(logText().find("class cache: missing"), std::string::npos) << logText();
}

TEST_F(JniFrameTest, AclFieldComesFromTheAclClass) {
  const JavaCache& c = javaCache();
  ASSERT_NE(c.aclEncodedField, nullptr);
  jmethodID getName = env()->GetMethodID(c.reflectField, "getName", "()Ljava/lang/String;");
  jmethodID getDeclaringClass =
      env()->GetMethodID(c.reflectField, "getDeclaringClass", "()Ljava/lang/Class;");
  EXPECT_EQ(str(static_cast<jstring>(env()->CallObjectMethod(c.aclEncodedField, getName))),
            "encodedAcl");
  jobject declaring = env()->CallObjectMethod(c.aclEncodedField, getDeclaringClass);
  ASSERT_FALSE(threw());
  EXPECT_TRUE(env()->IsSameObject(declaring, c.acl));
}

TEST_F(JniFrameTest, PrimitiveTypesAreIntLongFloatDouble) {
  const JavaCache& c = javaCache();
  jclass expected[] = {c.primitiveInt, c.primitiveLong, c.primitiveFloat, c.primitiveDouble};
  const char* names[] = {"int", "long", "float", "double"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(str(static_cast<jstring>(env()->CallObjectMethod(expected[i], c.classGetName))),
              names[i]);
}

TEST_F(JniFrameTest, DecodeListKnowsAssetDataAndNewestRegistrationWins) {
  EXPECT_TRUE(env()->IsSameObject(findDecodeClass(env(), 4000), javaCache().assetData));
  EXPECT_EQ(findDecodeClass(env(), 4001), nullptr);
  addDecodeClass(4000, "com/vesk/tessary/Attributes");
  EXPECT_TRUE(env()->IsSameObject(findDecodeClass(env(), 4000), javaCache().attributes));
  addDecodeClass(4002, "com/vesk/tessary/NoSuchClass");
  EXPECT_EQ(findDecodeClass(env(), 4002), nullptr);
  EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JniFrameTest, StartingAgainChangesNothing) {
  jobject loggerBefore = javaCache().javaLogger;
  jclass lib = env()->FindClass("com/vesk/tessary/TesLibrary");
  EXPECT_EQ(Java_com_vesk_tessary_TesLibrary_start(env(), lib), 0);
  EXPECT_EQ(javaCache().javaLogger, loggerBefore);
}

TEST_F(JniFrameTest, ForeignThreadWithoutEnvironmentGetsNull) {
  JNIEnv* seen = reinterpret_cast<JNIEnv*>(1);
  std::thread([&] { seen = tesJniAttach(); }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_NE(logText().find("WARNING: Caller to tesJniAttach() is not a daemon thread"),
            std::string::npos);
}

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
  jint afterScope = JNI_OK;
};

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

TEST_F(JniFrameTest, RegisteredNativesAreReachableFromJava) {
  registerNativeMethods(env());
  ASSERT_FALSE(env()->ExceptionCheck());
  jclass impl = javaCache().tessaryImpl;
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
  jobject instance = env()->AllocObject(javaCache().tessaryImpl);
  jmethodID logMethod = env()->GetMethodID(javaCache().tessaryImpl, "log", "(Ljava/lang/String;)V");
  const jchar units[] = {'<', 0xD83D, 0xDE00, 0, 0x00E9, '>'};
  env()->CallVoidMethod(instance, logMethod, env()->NewString(units, 6));
  ASSERT_FALSE(threw());
  std::string text = logText();
  EXPECT_NE(text.find(": <\xF0\x9F\x98\x80\xEF\xBF\xBD\xC3\xA9>\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xED\xA0"), std::string::npos) << text;
}

TEST_F(JniFrameTest, SetLogNativeRedirectsTheLog) {
  jclass lib = env()->FindClass("com/vesk/tessary/TesLibrary");
  // The file gets the name Java itself knows it by (standard UTF-8).
  std::string other = (_dir / "\xF0\x9F\x98\x80.log").string();
  std::u16string name = u"/\U0001F600.log";
  jstring dir = jstr(_dir.c_str());
  jclass stringClass = env()->FindClass("java/lang/String");
  jstring path = static_cast<jstring>(env()->CallObjectMethod(
      dir, env()->GetMethodID(stringClass, "concat", "(Ljava/lang/String;)Ljava/lang/String;"),
      env()->NewString(reinterpret_cast<const jchar*>(name.data()), static_cast<jsize>(name.size()))));
  ASSERT_FALSE(threw());
  Java_com_vesk_tessary_TesLibrary_setLog(env(), lib, path);
  registerNativeMethods(env());
  jobject instance = env()->AllocObject(javaCache().tessaryImpl);
  jmethodID logMethod = env()->GetMethodID(javaCache().tessaryImpl, "log", "(Ljava/lang/String;)V");
  env()->CallVoidMethod(instance, logMethod, jstr("moved"));
  ASSERT_FALSE(threw());
  std::ifstream in(other);
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find(": moved"), std::string::npos) << line;
  EXPECT_EQ(logText(), "");
}

}  // namespace
}  // namespace tessary::testing
