/*
 * Implements the SelBridgeTest helpers. Suite setup starts the library and registers the natives
 * that the test program itself holds. Each test then runs inside a local frame that TearDown pops,
 * so helpers may leave local references behind. The call helpers look each method up on the
 * object's runtime class and pass their variadic arguments to the JNI V-call forms. After a call
 * they touch ExceptionCheck but leave any exception pending for thrownClass() to read and clear.
 * runScript skips Java entirely and drives a native Parser over the scope it is given.
 */
#include "bridge/sel_bridge_fixture.h"

#include <cstdarg>

#include "bridge/library_entry.h"
#include "bridge/native_registry.h"
#include "jvm/jvm_environment.h"
#include "sel/parser.h"

namespace tessary::testing {

// The base start comes first; the composed library and its natives follow, since the tests call
// them through Java.
void SelBridgeTest::SetUpTestSuite() {
  StartedLibraryTest::SetUpTestSuite();
  composeLibrary();
  registerNativeMethods(testEnv());
}

void SelBridgeTest::SetUp() {
  StartedLibraryTest::SetUp();
  // Helpers leave local references undeleted; TearDown's PopLocalFrame frees them all.
  ASSERT_EQ(env()->PushLocalFrame(256), 0);
}

void SelBridgeTest::TearDown() {
  env()->PopLocalFrame(nullptr);
  StartedLibraryTest::TearDown();
}

jmethodID SelBridgeTest::method(jobject o, const char* name, const char* sig) const {
  jclass c = env()->GetObjectClass(o);
  jmethodID m = env()->GetMethodID(c, name, sig);
  env()->DeleteLocalRef(c);
  EXPECT_NE(m, nullptr) << name << sig;
  return m;
}

// The V form takes the va_list directly, so callers pass JNI-typed arguments as they would to
// CallObjectMethod; the list is ended before the exception check.
jobject SelBridgeTest::obj(jobject o, const char* name, const char* sig, ...) const {
  va_list args;
  va_start(args, sig);
  jobject out = env()->CallObjectMethodV(o, method(o, name, sig), args);
  va_end(args);
  env()->ExceptionCheck();  // the caller looks; the VM wants it seen
  return out;
}

jboolean SelBridgeTest::z(jobject o, const char* name, const char* sig, ...) const {
  va_list args;
  va_start(args, sig);
  jboolean out = env()->CallBooleanMethodV(o, method(o, name, sig), args);
  va_end(args);
  env()->ExceptionCheck();  // the caller looks; the VM wants it seen
  return out;
}

void SelBridgeTest::call(jobject o, const char* name, const char* sig, ...) const {
  va_list args;
  va_start(args, sig);
  env()->CallVoidMethodV(o, method(o, name, sig), args);
  va_end(args);
  env()->ExceptionCheck();
}

// A class that fails to load records a failure and returns null before va_start, so no argument
// list is opened.
jobject SelBridgeTest::make(const char* className, const char* sig, ...) const {
  jclass c = env()->FindClass(className);
  EXPECT_NE(c, nullptr) << className;
  if (c == nullptr) return nullptr;
  va_list args;
  va_start(args, sig);
  jobject o = env()->NewObjectV(c, env()->GetMethodID(c, "<init>", sig), args);
  va_end(args);
  env()->ExceptionCheck();
  env()->DeleteLocalRef(c);
  return o;
}

jobject SelBridgeTest::newSet(jobject parent) const {
  return make("com/vesk/tessary/sel/CVariableSet", "(Lcom/vesk/tessary/sel/CVariableSet;)V",
              parent);
}

jobject SelBridgeTest::boxed(int value) const {
  jclass c = env()->FindClass("java/lang/Integer");
  jobject out = env()->CallStaticObjectMethod(
      c, env()->GetStaticMethodID(c, "valueOf", "(I)Ljava/lang/Integer;"), value);
  env()->ExceptionCheck();
  env()->DeleteLocalRef(c);
  return out;
}

// The class name is checked first so that intValue is never called on an object that is not an
// Integer.
int SelBridgeTest::intOf(jobject value) const {
  if (value == nullptr) {
    ADD_FAILURE() << "null where an Integer was expected";
    return -999999;
  }
  std::string name = className(value);
  if (name != "java.lang.Integer") {
    ADD_FAILURE() << name << " where an Integer was expected";
    return -999999;
  }
  jclass c = env()->FindClass("java/lang/Integer");
  int out = env()->CallIntMethod(value, env()->GetMethodID(c, "intValue", "()I"));
  env()->ExceptionCheck();
  env()->DeleteLocalRef(c);
  return out;
}

std::vector<std::string> SelBridgeTest::strings(jobject array) const {
  std::vector<std::string> out;
  // A null array gives one marker element rather than an empty list, so a comparison with expected
  // strings fails visibly.
  if (array == nullptr) return {"<null array>"};
  auto a = static_cast<jobjectArray>(array);
  for (jsize i = 0; i < env()->GetArrayLength(a); ++i) {
    auto s = static_cast<jstring>(env()->GetObjectArrayElement(a, i));
    out.push_back(str(s));
    env()->DeleteLocalRef(s);
  }
  return out;
}

std::string SelBridgeTest::thrownClass() const {
  jthrowable t = env()->ExceptionOccurred();
  if (t == nullptr) return "";
  // Cleared before className runs, because that makes JNI calls that may not run while an
  // exception is pending.
  env()->ExceptionClear();
  std::string name = className(t);
  env()->DeleteLocalRef(t);
  return name;
}

std::string SelBridgeTest::runScript(const char* code, AbstractVarSet* scope) {
  Parser parser("test", code, 1, 1, false);
  // A parse failure skips the run; either failure reports the parser's error text, or a fixed
  // message when the parser holds no Error.
  if (!parser.parseScript() || !parser.executeScript(nullptr, scope)) {
    const Error* error = parser.errorObject();
    return error != nullptr ? error->text() : "failed without an error";
  }
  return "";
}

}  // namespace tessary::testing
