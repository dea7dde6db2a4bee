// Conversions between Java objects and native values, called directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bridge/jvm_fixture.h"
#include "bridge/native_registry.h"
#include "jvm/jvm_environment.h"
#include "bridge/sel_conversion.h"
#include "bridge/value_conversion.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/java_object.h"
#include "values/obj_ref.h"
#include "bridge/library_entry.h"

namespace tessary::testing {
namespace {

// Conversion functions are called directly from C++, with the library started and the natives
// registered; each test runs in a local frame that TearDown pops.
class ValueConversionTest : public StartedLibraryTest {
 protected:
  static void SetUpTestSuite() {
    StartedLibraryTest::SetUpTestSuite();
    composeLibrary();
    registerNativeMethods(testEnv());  // the natives live in the test program
  }
  void SetUp() override {
    StartedLibraryTest::SetUp();
    ASSERT_EQ(env()->PushLocalFrame(256), 0);
  }
  void TearDown() override {
    env()->PopLocalFrame(nullptr);
    StartedLibraryTest::TearDown();
  }

  // The default ()V builds a no-argument object; for other constructors the JNI-typed arguments
  // follow sig.
  jobject make(const char* className, const char* sig = "()V", ...) {
    jclass c = env()->FindClass(className);
    va_list args;
    va_start(args, sig);
    jobject o = env()->NewObjectV(c, env()->GetMethodID(c, "<init>", sig), args);
    va_end(args);
    env()->ExceptionCheck();
    env()->DeleteLocalRef(c);
    return o;
  }
  std::string textOf(Any* v) {
    char* t = v != nullptr ? v->toString(nullptr) : nullptr;
    std::string out = t != nullptr ? t : "<none>";
    std::free(t);
    return out;
  }
  std::string javaText(jobject o) {
    jclass c = env()->GetObjectClass(o);
    jmethodID m = env()->GetMethodID(c, "toString", "()Ljava/lang/String;");
    auto s = static_cast<jstring>(env()->CallObjectMethod(o, m));
    env()->ExceptionCheck();
    return str(s);
  }
};

// Each Java box must convert to the Any type of its width, and the converted-back object must be
// equals() to the original; the string keeps its two-byte UTF-8 character both ways and is shown
// quoted.
TEST_F(ValueConversionTest, JavaObjectsBecomeValues) {
  struct Case {
    jobject java;
    const char* text;
    int type;
  } cases[] = {
      {make("java/lang/Boolean", "(Z)V", JNI_TRUE), "true", kAnyBool},
      {make("java/lang/Integer", "(I)V", -3), "-3", kAnyInt32},
      {make("java/lang/Long", "(J)V", jlong{1} << 40), "1099511627776", kAnyInt64},
      {make("java/lang/Float", "(F)V", 0.25), "0.25", kAnyFloat},
      {make("java/lang/Double", "(D)V", 1e20), "100000000000000000000.0", kAnyDouble},
      {jstr("caf\xc3\xa9"), "\"caf\xc3\xa9\"", kAnyString},
  };
  for (Case& c : cases) {
    Any* v = nullptr;
    ASSERT_EQ(toCObject(env(), c.java, &v), 0);
    std::unique_ptr<Any> owned(v);
    EXPECT_EQ(textOf(v), c.text);
    EXPECT_EQ(v->getType(), c.type);
    jobject back = nullptr;
    ASSERT_EQ(toJavaObject(env(), &back, v), 0);
    jboolean equal = env()->CallBooleanMethod(
        back, env()->GetMethodID(env()->FindClass("java/lang/Object"), "equals", "(Ljava/lang/Object;)Z"),
        c.java);
    EXPECT_FALSE(threw());
    EXPECT_TRUE(equal) << c.text;
  }
  // Seeded with a non-null pointer so the test sees a null Java object actively set the output to
  // null.
  Any* none = reinterpret_cast<Any*>(1);
  EXPECT_EQ(toCObject(env(), nullptr, &none), 0);
  EXPECT_EQ(none, nullptr);
  // Without the complex-object conversion installed, other classes have no native form.
  EXPECT_EQ(toCObject(env(), make("java/lang/StringBuilder"), &none), 17);
}

TEST_F(ValueConversionTest, JavaMapsAndArraysRoundTrip) {
  // dup is set twice, so the map ends up with four entries: dup, when, list and nested.
  Attributes map;
  map.setAttribute("dup", "old", 0);
  map.setAttribute("dup", "new", 0);
  // 1500 with the date subtype reads back as 1.5 seconds past the epoch, and the subtype survives.
  auto* when = new Any(1500LL);
  when->setSubtype(kMtsDate);
  map.addAttribute("when", when, 2);
  auto* list = new AnyArray();
  list->append(new Any(1));
  // The null element stays null both ways, shown as null in the list text.
  list->append(nullptr);
  list->append(new Any("x"));
  map.addAttribute("list", new Any(kAnyArrayType, list), 0);
  map.addAttribute("nested", new Any(OBJ_ATTRIBUTES_ID, new Attributes()), 0);

  jobject java = makeAttributes(env(), &map);
  ASSERT_NE(java, nullptr);
  EXPECT_EQ(className(java), "com.vesk.tessary.Attributes");
  jobject dup = env()->CallObjectMethod(
      java, env()->GetMethodID(env()->GetObjectClass(java), "getAttribute",
                               "(Ljava/lang/String;)Lcom/vesk/tessary/Any;"),
      jstr("dup"));
  ASSERT_FALSE(threw());
  EXPECT_EQ(javaText(dup), "new");  // the newest, as native lookups find it

  std::unique_ptr<Attributes> back(unmakeAttributes(env(), java));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->size(), 4);
  EXPECT_STREQ(back->getStringAttribute("dup"), "new");
  EXPECT_EQ(textOf(back->getAttribute("when")), "1970-01-01T00:00:01.500Z");
  EXPECT_EQ(back->getAttribute("when")->getSubtype(), kMtsDate);
  EXPECT_EQ(textOf(back->getAttribute("list")), "[ 1, null, \"x\" ]");
  EXPECT_EQ(textOf(back->getAttribute("nested")), "{  }");
  // A null argument gives null in both directions.
  EXPECT_EQ(unmakeAttributes(env(), nullptr), nullptr);
  EXPECT_EQ(makeAttributes(env(), nullptr), nullptr);
}

TEST_F(ValueConversionTest, AttributesOfEachBasicType) {
  struct Case {
    Any* value;
    const char* javaClass;
    int type;
  } cases[] = {
      {new Any(true), "com.vesk.tessary.Attribute", kAnyBool},
      {new Any(5), "com.vesk.tessary.Attribute", kAnyInt32},
      {new Any(1LL << 33), "com.vesk.tessary.Attribute", kAnyInt64},
      {new Any(1.5f), "com.vesk.tessary.Attribute", kAnyFloat},
      {new Any(2.5), "com.vesk.tessary.Attribute", kAnyDouble},
      {new Any("t"), "com.vesk.tessary.Attribute", kAnyString},
  };
  for (Case& c : cases) {
    std::unique_ptr<Any> v(c.value);
    // A nonzero subtype is set so that the round-trip comparison is made with a subtype present.
    v->setSubtype(9);
    jobject attr = nullptr;
    ASSERT_EQ(anyToJavaAttribute(env(), v.get(), &attr), 0);
    EXPECT_EQ(className(attr), c.javaClass);
    Any* back = nullptr;
    ASSERT_EQ(javaAttributeToAny(env(), attr, &back), 0);
    std::unique_ptr<Any> owned(back);
    EXPECT_TRUE(*back == *v) << textOf(v.get()) << " came back as " << textOf(back);
  }
  // A date-subtyped value becomes java.util.Date rather than an Attribute, even for -5, before the
  // epoch.
  Any date(-5LL);
  date.setSubtype(kMtsDate);
  jobject javaDate = nullptr;
  ASSERT_EQ(anyToJavaAttribute(env(), &date, &javaDate), 0);
  EXPECT_EQ(className(javaDate), "java.util.Date");
  Any undefined;
  // An undefined value has no Java attribute form, so the conversion returns nonzero.
  undefined.takeFrom(*std::unique_ptr<Any>(Any::createUndefined()));
  EXPECT_EQ(anyToJavaAttribute(env(), &undefined, &javaDate), 18);
}

TEST_F(ValueConversionTest, SerialisableObjectsTravelAsBytes) {
  jobject list = make("java/util/ArrayList");
  env()->CallBooleanMethod(list, env()->GetMethodID(env()->FindClass("java/util/ArrayList"), "add",
                                                    "(Ljava/lang/Object;)Z"),
                           jstr("item"));
  ASSERT_FALSE(threw());
  JavaObject* bytes = nullptr;
  ASSERT_EQ(opaqueJavaObjectToC(env(), list, &bytes), 0);
  std::unique_ptr<JavaObject> owned(bytes);
  // More than 4 bytes only shows that the serialised list was actually written.
  EXPECT_GT(bytes->length(), 4u);
  jobject back = nullptr;
  ASSERT_EQ(cToOpaqueJavaObject(env(), bytes, &back), 0);
  EXPECT_EQ(javaText(back), "[item]");
  // A value holding the bytes goes back to Java as the object.
  Any held(OBJ_JAVAOBJECT_ID, JavaObject::copyOf(bytes->bytes(), bytes->length()));
  jobject again = nullptr;
  ASSERT_EQ(toJavaObject(env(), &again, &held), 0);
  EXPECT_EQ(javaText(again), "[item]");
  // java.lang.Object is not Serializable, so the conversion fails, and it must leave no Java
  // exception pending.
  EXPECT_NE(opaqueJavaObjectToC(env(), make("java/lang/Object"), &bytes), 0);
  EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(ValueConversionTest, ScriptValuesOfJavaObjects) {
  jclass stringClass = env()->FindClass("java/lang/String");
  // A two-element String array, filled with a and then b, becomes an array value.
  jobjectArray pair = env()->NewObjectArray(2, stringClass, jstr("a"));
  env()->SetObjectArrayElement(pair, 1, jstr("b"));
  std::unique_ptr<Any> v(javaToAnyForSel(env(), pair));
  ASSERT_NE(v, nullptr);
  AnyArray* array = nullptr;
  ASSERT_TRUE(v->convertToArray(&array));
  EXPECT_EQ(textOf(v.get()), "[ \"a\", \"b\" ]");

  jobject date = make("java/util/Date", "(J)V", jlong{1577836800123});
  v.reset(javaToAnyForSel(env(), date));
  jobject back = anyToJavaForSel(env(), v.get());
  EXPECT_EQ(className(back), "java.util.Date");
  jlong millis =
      env()->CallLongMethod(back, env()->GetMethodID(env()->GetObjectClass(back), "getTime", "()J"));
  EXPECT_FALSE(threw());
  // The milliseconds survive the round trip through a script value unchanged.
  EXPECT_EQ(millis, jlong{1577836800123});

  v.reset(javaToAnyForSel(env(), nullptr));
  EXPECT_EQ(v->getType(), kAnyNull);
  // The ObjRef holds one reference; handing it to Java as a CAnyMap takes a second (2), and
  // closing the Java map releases it (back to 1).
  auto* shared = new Attributes();
  Any ref(new ObjRef(shared));
  jobject peer = anyToJavaForSel(env(), &ref);
  EXPECT_EQ(className(peer), "com.vesk.tessary.sel.CAnyMap");
  EXPECT_EQ(shared->refCount(), 2);
  jclass mapClass = env()->GetObjectClass(peer);
  env()->CallVoidMethod(peer, env()->GetMethodID(mapClass, "close", "()V"));
  EXPECT_FALSE(threw());
  EXPECT_EQ(shared->refCount(), 1);
}

TEST_F(ValueConversionTest, AclText) {
  // The text must come back unchanged from both the Java Acl's toString and the native text form;
  // null text gives no Acl, and a default Acl gives no text.
  jobject acl = makeAclFromText(env(), "`owner`group``");
  ASSERT_NE(acl, nullptr) << logText();
  EXPECT_EQ(javaText(acl), "`owner`group``");
  char* text = aclTextFromJava(env(), acl);
  EXPECT_STREQ(text, "`owner`group``");
  std::free(text);
  EXPECT_EQ(makeAclFromText(env(), nullptr), nullptr);
  EXPECT_EQ(aclTextFromJava(env(), make("com/vesk/tessary/Acl")), nullptr);
}

}  // namespace
}  // namespace tessary::testing
