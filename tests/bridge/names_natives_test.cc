// Directory names across the Java boundary: the converters, and the two
// parsing natives called from Java.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <string>

#include "bridge/jvm_fixture.h"
#include "bridge/name_conversion.h"
#include "bridge/native_registry.h"
#include "com_vesk_tessary_DirName.h"
#include "com_vesk_tessary_DirNameEntry.h"
#include "jvm/jvm_environment.h"
#include "values/any.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"
#include "bridge/library_entry.h"

namespace tessary::testing {
namespace {

// Once per suite, composes the library, registers its natives and binds the two createFromString
// natives by hand. Each test also gets a second local frame, nested inside the base class's one.
class NameNativesTest : public StartedLibraryTest {
 protected:
  static void SetUpTestSuite() {
    StartedLibraryTest::SetUpTestSuite();
    composeLibrary();
    registerNativeMethods(testEnv());
    // The VM finds these by their exported names in the library; the test
    // program is not a library it searches, so they are bound here.
    JNIEnv* env = testEnv();
    // Each table has a single entry, matching the count 1 given to RegisterNatives. The signature
    // must equal the Java declaration, or RegisterNatives returns nonzero and the suite stops.
    JNINativeMethod name[] = {
        {const_cast<char*>("createFromString"),
         const_cast<char*>("(Ljava/lang/String;)Lcom/vesk/tessary/DirName;"),
         reinterpret_cast<void*>(Java_com_vesk_tessary_DirName_createFromString)}};
    JNINativeMethod entry[] = {
        {const_cast<char*>("createFromString"),
         const_cast<char*>("(Ljava/lang/String;)Lcom/vesk/tessary/DirNameEntry;"),
         reinterpret_cast<void*>(Java_com_vesk_tessary_DirNameEntry_createFromString)}};
    jclass n = env->FindClass("com/vesk/tessary/DirName");
    jclass e = env->FindClass("com/vesk/tessary/DirNameEntry");
    ASSERT_EQ(env->RegisterNatives(n, name, 1), 0);
    ASSERT_EQ(env->RegisterNatives(e, entry, 1), 0);
    env->DeleteLocalRef(n);
    env->DeleteLocalRef(e);
  }
  void SetUp() override {
    StartedLibraryTest::SetUp();
    // This 256-slot frame nests inside the base's 64-slot one. TearDown pops it before the base
    // pops its own, so pushes and pops stay paired.
    ASSERT_EQ(env()->PushLocalFrame(256), 0);
  }
  void TearDown() override {
    env()->PopLocalFrame(nullptr);
    StartedLibraryTest::TearDown();
  }

  // Goes through the object's own virtual toString. A null object gives "<null>", and str also
  // turns a thrown exception into "<null>".
  std::string javaText(jobject o) {
    if (o == nullptr) return "<null>";
    jclass c = env()->GetObjectClass(o);
    jmethodID m = env()->GetMethodID(c, "toString", "()Ljava/lang/String;");
    auto s = static_cast<jstring>(env()->CallObjectMethod(o, m));
    return str(s);
  }
  // The text is copied into a std::string before the buffer returned by toString is released with
  // free.
  std::string nativeText(Translatable* t) {
    char* s = t->toString(nullptr);
    std::string out = s;
    std::free(s);
    return out;
  }
  // Calls Class.createFromString(text); the result, or null with the thrown
  // exception's class, code and message in *thrown.
  jobject parseInJava(const char* cls, const char* sig, const char* text, std::string* thrown) {
    jclass c = env()->FindClass(cls);
    jmethodID m = env()->GetStaticMethodID(c, "createFromString", sig);
    // A null text is passed as a null jstring, so the native sees null rather than an empty
    // string.
    jobject out = env()->CallStaticObjectMethod(c, m, text != nullptr ? jstr(text) : nullptr);
    // thrown is cleared only after the call, so an empty thrown afterwards means nothing was
    // thrown.
    thrown->clear();
    if (jthrowable t = env()->ExceptionOccurred()) {
      // The exception is cleared before any further JNI work, because most JNI functions must not
      // be called while one is pending.
      env()->ExceptionClear();
      jclass dirEx = env()->FindClass("com/vesk/tessary/DirectoryException");
      // -1 marks a throwable that is not a DirectoryException, since only that class is asked for
      // getErrorCode.
      jint code = -1;
      if (env()->IsInstanceOf(t, dirEx))
        code = env()->CallIntMethod(t, env()->GetMethodID(dirEx, "getErrorCode", "()I"));
      // Fails the test if getErrorCode itself threw; threw() also clears that exception before
      // getMessage is called.
      EXPECT_FALSE(threw());
      // For the text "host" this builds "com.vesk.tessary.NameFormatException 4 Missing colon":
      // class name, code and message, joined by spaces.
      jclass throwable = env()->FindClass("java/lang/Throwable");
      auto message = static_cast<jstring>(env()->CallObjectMethod(
          t, env()->GetMethodID(throwable, "getMessage", "()Ljava/lang/String;")));
      *thrown = className(t) + " " + std::to_string(code) + " " + str(message);
    }
    return out;
  }
  // Forwards the variadic arguments unchanged to the constructor of signature sig, so each one
  // must already be the JNI type that sig names, such as a jstring for each String.
  jobject newObject(const char* cls, const char* sig, ...) {
    jclass c = env()->FindClass(cls);
    va_list args;
    va_start(args, sig);
    jobject o = env()->NewObjectV(c, env()->GetMethodID(c, "<init>", sig), args);
    va_end(args);
    EXPECT_FALSE(threw());
    return o;
  }
  // Forwards arguments the same way as newObject, to a void method looked up on the object's
  // runtime class.
  void call(jobject o, const char* method, const char* sig, ...) {
    jclass c = env()->GetObjectClass(o);
    va_list args;
    va_start(args, sig);
    env()->CallVoidMethodV(o, env()->GetMethodID(c, method, sig), args);
    va_end(args);
    EXPECT_FALSE(threw());
  }
};

// The same signatures the two natives are bound with in SetUpTestSuite.
constexpr const char* kNameSig = "(Ljava/lang/String;)Lcom/vesk/tessary/DirName;";
constexpr const char* kEntrySig = "(Ljava/lang/String;)Lcom/vesk/tessary/DirNameEntry;";

// Native name → Java DirName → its toString() → native parse: the same name.
TEST_F(NameNativesTest, NamesSurviveTheTripThroughJava) {
  // Covers the empty name, the root, a domain reference starting with //, and entries with no
  // attributes. It also covers expression class names and values in angle brackets, and quoted
  // values holding commas, colons, slashes, equal signs and doubled quotes, which must be quoted
  // again when printed.
  const char* texts[] = {
      "",
      "/",
      "//domain:name=d/host:name=box1/endpoint:name=ssh,port=22",
      "/a:/b:",
      "<kind>:name=<x+1>",
      "f:path=\"/etc/x\",list=\"a,b\",t=\"a:b\",q=a=b",
      "\"a:b/c\":\"x=y\"=\"<v>\"",
      "f:v=\"say \"\"hi\"\"\"",
      "f:v=<\"g(a,b)\">/<\"a:b\">:",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    int err = -1;
    // Each text must parse natively; the round trip is then tested on the parsed name.
    std::unique_ptr<DirName> name(DirName::createFromString(text, &err));
    ASSERT_NE(name, nullptr);
    jobject java = makeDirName(env(), name.get());
    ASSERT_NE(java, nullptr);
    EXPECT_EQ(className(java), "com.vesk.tessary.DirName");
    std::unique_ptr<DirName> back(unmakeDirName(env(), java, &err));
    ASSERT_NE(back, nullptr) << javaText(java) << " err " << err;
    EXPECT_EQ(err, 0);
    // Equality is checked in both directions in case operator== is not symmetric.
    EXPECT_TRUE(*back == *name) << javaText(java);
    EXPECT_TRUE(*name == *back) << javaText(java);
    EXPECT_EQ(back->isRooted(), name->isRooted());
    EXPECT_EQ(back->isDomainReference(), name->isDomainReference());
    // The class-is-expression flag of every entry must also survive the trip.
    for (int i = 0; i < name->count(); ++i)
      EXPECT_EQ(back->get(i)->classIsExpression(), name->get(i)->classIsExpression());
  }
  // A null Java object gives a null name and error 24, the code the parsing test below pairs with
  // "Illegal Argument".
  int err = 0;
  EXPECT_EQ(unmakeDirName(env(), nullptr, &err), nullptr);
  EXPECT_EQ(err, 24);
}

TEST_F(NameNativesTest, EntriesKeepTypesAndExpressionsAcrossTheBoundary) {
  // Attributes are added in order, so the expression x sits at index 3. n and on are typed values
  // natively, yet they print quoted in Java, as the expected toString shows.
  DirNameEntry e("host");
  e.setClassName("kind", true);
  e.setAttribute("name", "box1");
  e.setAttribute("n", 5LL);
  e.setAttribute("on", true);
  e.setAttributeExpression("x", "a+1");
  jobject java = makeDirNameEntry(env(), &e);
  ASSERT_NE(java, nullptr);
  EXPECT_EQ(javaText(java), "<kind>:name=\"box1\",n=\"5\",on=\"true\",x=<a+1>");
  std::unique_ptr<DirNameEntry> back(unmakeDirNameEntry(env(), java));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->getClassName(), "kind");
  EXPECT_TRUE(back->classIsExpression());
  // Coming back, n is again an int64 and on a bool, so typed values cross the boundary as more
  // than their printed text.
  EXPECT_EQ(back->getAttributeValue("n")->getType(), kAnyInt64);
  EXPECT_EQ(back->getAttributeValue("n")->getInt64(), 5);
  EXPECT_EQ(back->getAttributeValue("on")->getType(), kAnyBool);
  EXPECT_TRUE(back->attribute(3)->isExpression());
  EXPECT_STREQ(back->getStringAttributeValue("x"), "a+1");
  EXPECT_TRUE(*back == e);
  EXPECT_TRUE(e == *back);
  // Null converts to null in both directions.
  EXPECT_EQ(makeDirNameEntry(env(), nullptr), nullptr);
  EXPECT_EQ(unmakeDirNameEntry(env(), nullptr), nullptr);
}

// A name built by Java code, with characters the parser treats as
// delimiters, reaches the native side intact through its toString().
TEST_F(NameNativesTest, JavaBuiltNamesParseNatively) {
  // The three-string constructor takes the class name, one attribute name and that attribute's
  // value, as the getClassName, getAttributeName(0) and value checks below confirm.
  jobject entry = newObject("com/vesk/tessary/DirNameEntry",
                            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                            jstr("f:/<"), jstr("p=a,th"), jstr("say \"x\", /a:b=<c>"));
  call(entry, "setAttributeExpression", "(Ljava/lang/String;Ljava/lang/String;)V", jstr("e"),
       jstr("g(1,\"/\")"));
  jobject name = newObject("com/vesk/tessary/DirName", "()V");
  // setLeadingSlash(true) is what makes the name rooted natively.
  call(name, "setLeadingSlash", "(Z)V", JNI_TRUE);
  call(name, "append", "(Lcom/vesk/tessary/DirNameEntry;)V", entry);
  int err = -1;
  std::unique_ptr<DirName> native(unmakeDirName(env(), name, &err));
  ASSERT_NE(native, nullptr) << javaText(name) << " err " << err;
  EXPECT_TRUE(native->isRooted());
  ASSERT_EQ(native->count(), 1);
  const DirNameEntry* e = native->get(0);
  EXPECT_STREQ(e->getClassName(), "f:/<");
  EXPECT_STREQ(e->getAttributeName(0), "p=a,th");
  EXPECT_STREQ(e->getStringAttributeValue("p=a,th"), "say \"x\", /a:b=<c>");
  // The expression attribute is appended after the constructor's one, so it sits at index 1.
  EXPECT_TRUE(e->attribute(1)->isExpression());
  EXPECT_STREQ(e->getStringAttributeValue("e"), "g(1,\"/\")");
}

TEST_F(NameNativesTest, ParsingNativesAnswerJava) {
  // A case with printed set expects that toString and an empty thrown. A case with printed null
  // expects a null result and exactly thrown. The long case is "a:x=" (4 characters) plus 252
  // digits, 256 in all, and it fails with DirectoryException code 3 rather than a format error.
  // Failures from DirNameEntry carry the "Unable to create DirNameEntry" prefix before the reason.
  struct Case {
    const char* cls;
    const char* sig;
    const char* text;
    const char* printed;  // the Java result's toString
    const char* thrown;   // class, code and message
  } cases[] = {
      {"com/vesk/tessary/DirName", kNameSig, "//domain:name=d/host:name=box1", 
       "//domain:name=\"d\"/host:name=\"box1\"", ""},
      {"com/vesk/tessary/DirName", kNameSig, "host", nullptr,
       "com.vesk.tessary.NameFormatException 4 Missing colon"},
      {"com/vesk/tessary/DirName", kNameSig, "a:x=\"1", nullptr,
       "com.vesk.tessary.NameFormatException 1 Unmatched quote"},
      {"com/vesk/tessary/DirName", kNameSig, "<a:", nullptr,
       "com.vesk.tessary.NameFormatException 8 Unmatched '<'"},
      {"com/vesk/tessary/DirName", kNameSig,
       "a:x=12345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
       "123456789012",  // 256 characters
       nullptr, "com.vesk.tessary.DirectoryException 3 Missing or buffer too small"},
      {"com/vesk/tessary/DirName", kNameSig, nullptr, nullptr,
       "com.vesk.tessary.DirectoryException 24 Illegal Argument"},
      {"com/vesk/tessary/DirNameEntry", kEntrySig, "<kind>:n=<x+1>,s=\"a,b\"",
       "<kind>:n=<x+1>,s=\"a,b\"", ""},
      {"com/vesk/tessary/DirNameEntry", kEntrySig, "host:name", nullptr,
       "com.vesk.tessary.NameFormatException 5 Unable to create DirNameEntry Missing equal sign"},
      {"com/vesk/tessary/DirNameEntry", kEntrySig, "host", nullptr,
       "com.vesk.tessary.NameFormatException 4 Unable to create DirNameEntry Missing colon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    std::string thrown;
    jobject out = parseInJava(c.cls, c.sig, c.text, &thrown);
    EXPECT_EQ(thrown, c.thrown);
    if (c.printed != nullptr) {
      EXPECT_EQ(javaText(out), c.printed);
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
}

}  // namespace
}  // namespace tessary::testing
