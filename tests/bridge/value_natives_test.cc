// The value peers from Java: CAny, CAnyMap, CAnyArray and SelMapCImpl
// through their Java methods, with the VM checking every JNI call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "bridge/class_cache.h"
#include "bridge/jvm_fixture.h"
#include "bridge/native_registry.h"
#include "bridge/value_peers.h"
#include "jvm/jvm_environment.h"
#include "support/json_check.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"
#include "bridge/library_entry.h"

namespace tessary::testing {
namespace {

// Natives live in the test program, not in a library the VM loaded.
class ValueNativesTest : public StartedLibraryTest {
 protected:
  static void SetUpTestSuite() {
    StartedLibraryTest::SetUpTestSuite();
    composeLibrary();
    registerNativeMethods(testEnv());
  }
  // Every local reference a test makes lands in this frame and is freed by the PopLocalFrame in
  // TearDown, which is why the tests rarely delete their own local refs; a nonzero result means
  // the VM could not reserve the 512 slots.
  void SetUp() override {
    StartedLibraryTest::SetUp();
    ASSERT_EQ(env()->PushLocalFrame(512), 0);
  }
  void TearDown() override {
    // Pops the frame pushed in SetUp before the base teardown runs, discarding all of the test's
    // local references at once.
    env()->PopLocalFrame(nullptr);
    StartedLibraryTest::TearDown();
  }

  jclass cls(const char* name) { return env()->FindClass(name); }

  // Looks the method up on the object's runtime class, so an override in a subclass is found; the
  // class reference is dropped right away, and a missing method fails the test with its name and
  // signature while null is returned.
  jmethodID method(jobject obj, const char* name, const char* sig) {
    jclass c = env()->GetObjectClass(obj);
    jmethodID m = env()->GetMethodID(c, name, sig);
    env()->DeleteLocalRef(c);
    EXPECT_NE(m, nullptr) << name << sig;
    return m;
  }

  // Calls into Java; a thrown exception stays pending for thrown() to see.
  template <class T>
  T checked(T result) {
    // The result is not used: the check follows each call that can throw, as the VM's JNI checking
    // expects, and leaves the exception pending so thrown() can read and clear it.
    env()->ExceptionCheck();
    return result;
  }
  // There is one wrapper per JNI return type, because JNI has a separate Call*Method for each; the
  // arguments are passed through unchanged as C varargs.
  template <class... A>
  jobject obj(jobject o, const char* name, const char* sig, A... args) {
    return checked(env()->CallObjectMethod(o, method(o, name, sig), args...));
  }
  template <class... A>
  jint i32(jobject o, const char* name, const char* sig, A... args) {
    return checked(env()->CallIntMethod(o, method(o, name, sig), args...));
  }
  template <class... A>
  jboolean z(jobject o, const char* name, const char* sig, A... args) {
    return checked(env()->CallBooleanMethod(o, method(o, name, sig), args...));
  }
  template <class... A>
  void call(jobject o, const char* name, const char* sig, A... args) {
    env()->CallVoidMethod(o, method(o, name, sig), args...);
    env()->ExceptionCheck();
  }

  // Finds the constructor with the given signature and passes the remaining arguments to
  // NewObjectV as a va_list, so they must match that signature's types in order; when construction
  // throws, the result is null and the exception stays pending.
  jobject make(const char* className, const char* sig = "()V", ...) {
    jclass c = cls(className);
    va_list args;
    va_start(args, sig);
    jobject o = env()->NewObjectV(c, env()->GetMethodID(c, "<init>", sig), args);
    va_end(args);
    env()->DeleteLocalRef(c);
    return checked(o);
  }
  jobject newMap() { return make("com/vesk/tessary/sel/CAnyMap"); }
  jobject newArray() { return make("com/vesk/tessary/sel/CAnyArray"); }

  // The class of the pending exception, cleared; "" when none.
  std::string thrown() {
    // ExceptionOccurred returns a new local reference to the pending throwable, which is deleted
    // once its class name is read; the exception is cleared before className runs because most JNI
    // calls are not allowed while an exception is pending.
    jthrowable t = env()->ExceptionOccurred();
    if (t == nullptr) return "";
    env()->ExceptionClear();
    std::string name = className(t);
    env()->DeleteLocalRef(t);
    return name;
  }

  std::string text(jobject s) { return str(static_cast<jstring>(s)); }
  // toJSON of a peer; the test fails when a strict JSON parser refuses it.
  std::string jsonOf(jobject peer) {
    // A strict parse failure is recorded, but the text is still returned so that the caller's
    // exact comparison also reports what came back.
    std::string out = text(obj(peer, "toJSON", "()Ljava/lang/String;"));
    EXPECT_TRUE(isJson(out));
    return out;
  }
  // A Java string of exactly these UTF-16 units, and the units of one.
  jstring jtext(const std::u16string& units) {
    // NewString takes a count of UTF-16 units, not a terminator, so an embedded U+0000 or a
    // surrogate pair goes in unchanged.
    return env()->NewString(reinterpret_cast<const jchar*>(units.data()),
                            static_cast<jsize>(units.size()));
  }
  std::u16string units(jobject s) {
    // A null string becomes the marker "<null>", so an expectation fails with a readable value
    // instead of dereferencing null.
    if (s == nullptr) return u"<null>";
    auto text = static_cast<jstring>(s);
    // The buffer is sized from the Java length and then filled in place by GetStringRegion, so
    // embedded U+0000 units are kept.
    std::u16string out(static_cast<size_t>(env()->GetStringLength(text)), u'\0');
    env()->GetStringRegion(text, 0, static_cast<jsize>(out.size()), reinterpret_cast<jchar*>(out.data()));
    return out;
  }
  // Calls the static factory CAny.createString; the class reference it looks up is left for the
  // test's frame to free.
  jobject createString(jstring text) {
    jclass c = cls("com/vesk/tessary/sel/CAny");
    return checked(env()->CallStaticObjectMethod(
        c, env()->GetStaticMethodID(c, "createString", "(Ljava/lang/String;)Lcom/vesk/tessary/sel/CAny;"),
        text));
  }
  void close(jobject peer) { call(peer, "close", "()V"); }

  // Adds the three native live counters; tests take this sum before and after, so an equal result
  // means every native value, map and array the peers made was released.
  static int live() { return Any::liveValues() + Attributes::liveMaps() + AnyArray::liveArrays(); }
};

TEST_F(ValueNativesTest, EachGetterAnswersOnlyForItsType) {
  jobject map = newMap();
  call(map, "setAttribute", "(Ljava/lang/String;Z)V", jstr("bool"), JNI_TRUE);
  call(map, "setAttribute", "(Ljava/lang/String;II)V", jstr("int32"), 7, 0);
  call(map, "setAttribute", "(Ljava/lang/String;JI)V", jstr("int64"), jlong{1} << 40, 0);
  call(map, "setAttribute", "(Ljava/lang/String;FI)V", jstr("float"), 1.5f, 0);
  call(map, "setAttribute", "(Ljava/lang/String;DI)V", jstr("double"), -2.25, 0);
  call(map, "setAttribute", "(Ljava/lang/String;Ljava/lang/String;I)V", jstr("string"), jstr("s"), 0);
  // A null Java string stores a null value rather than a string, which is why "null" has no
  // matching getter below.
  call(map, "setAttribute", "(Ljava/lang/String;Ljava/lang/String;I)V", jstr("null"), nullptr, 0);
  ASSERT_EQ(thrown(), "");

  // names and getters share an index for the first six kinds, so getter g should succeed only when
  // n == g; "null" at index 6 has no getter, so every getter on it must throw.
  const char* names[] = {"bool", "int32", "int64", "float", "double", "string", "null"};
  const char* getters[] = {"getBoolean", "getInt32", "getInt64", "getFloat", "getDouble", "getString"};
  const char* sigs[] = {"()Z", "()I", "()J", "()F", "()D", "()Ljava/lang/String;"};
  for (int n = 0; n < 7; ++n) {
    jobject any = obj(map, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jstr(names[n]));
    ASSERT_NE(any, nullptr) << names[n];
    // Type codes follow the name order starting at 2, and a null value reports 1: "bool" (n = 0)
    // expects 2, "string" (n = 5) expects 7, and for "null" (n = 6) n + 2 is 8, which is past 7,
    // so the expected code is 1.
    EXPECT_EQ(i32(any, "getType", "()I"), n + 2 <= 7 ? n + 2 : 1) << names[n];
    EXPECT_EQ(z(any, "isNull", "()Z"), n == 6 ? JNI_TRUE : JNI_FALSE);
    for (int g = 0; g < 6; ++g) {
      // Each case below calls this ID through the JNI function that matches the getter's return
      // type.
      jmethodID m = method(any, getters[g], sigs[g]);
      switch (g) {
        case 0: {
          // The result is read even when an exception is pending, and it is compared only when n
          // == g; a mismatched getter's return is ignored.
          jboolean v = checked(env()->CallBooleanMethod(any, m));
          if (n == g) {
            EXPECT_EQ(v, JNI_TRUE);
          }
          break;
        }
        case 1: {
          jint v = checked(env()->CallIntMethod(any, m));
          if (n == g) {
            EXPECT_EQ(v, 7);
          }
          break;
        }
        case 2: {
          jlong v = checked(env()->CallLongMethod(any, m));
          if (n == g) {
            EXPECT_EQ(v, jlong{1} << 40);
          }
          break;
        }
        case 3: {
          jfloat v = checked(env()->CallFloatMethod(any, m));
          if (n == g) {
            EXPECT_EQ(v, 1.5f);
          }
          break;
        }
        case 4: {
          jdouble v = checked(env()->CallDoubleMethod(any, m));
          if (n == g) {
            EXPECT_EQ(v, -2.25);
          }
          break;
        }
        default: {
          jobject v = checked(env()->CallObjectMethod(any, m));
          if (n == g) {
            EXPECT_EQ(text(v), "s");
          }
          break;
        }
      }
      // Every mismatched getter must raise TypeException, and thrown() also clears it, so the next
      // getter starts clean.
      EXPECT_EQ(thrown(), n == g ? "" : "com.vesk.tessary.TypeException")
          << getters[g] << " on " << names[n];
    }
    // Each getAttribute result is a peer of its own and is closed before the next one is fetched.
    close(any);
  }
  close(map);
}

TEST_F(ValueNativesTest, SubtypesTravelThroughAttributes) {
  jobject map = newMap();
  // An Attribute built from the text "22", with subtype 6, is stored under the display hint 3;
  // both the subtype and the hint are carried into the native map along with the text.
  jobject port = make("com/vesk/tessary/Attribute", "(Ljava/lang/String;)V", jstr("22"));
  call(port, "setMtsType", "(I)V", 6);
  call(map, "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/Any;I)V", jstr("port"), port, 3);
  // A date value one millisecond before the epoch; with subtype 13 it serialises as a quoted ISO
  // time, not as a number.
  jobject when = make("com/vesk/tessary/Attribute", "(J)V", jlong{-1});
  call(when, "setMtsType", "(I)V", 13);
  call(map, "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/Any;I)V", jstr("when"), when, 0);
  ASSERT_EQ(thrown(), "");
  // The attribute set last comes first, and each subtyped attribute adds a companion key with the
  // "_mts" suffix that holds its subtype.
  EXPECT_EQ(jsonOf(map),
            "{ \"when\" : \"1969-12-31T23:59:59.999Z\", \"when_mts\" : 13, "
            "\"port\" : \"22\", \"port_mts\" : 6 }");
  EXPECT_EQ(i32(map, "getDisplayHint", "(Ljava/lang/String;)I", jstr("port")), 3);

  jobject any = obj(map, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jstr("port"));
  EXPECT_EQ(i32(any, "getMtsType", "()I"), 6);
  EXPECT_EQ(text(obj(any, "getString", "()Ljava/lang/String;")), "22");  // any subtype
  // 65535 is refused with TypeException, while 65534 is accepted and stored below.
  call(any, "setMtsType", "(I)V", 65535);
  EXPECT_EQ(thrown(), "com.vesk.tessary.TypeException");
  EXPECT_EQ(i32(any, "getMtsType", "()I"), 6);  // nothing stored
  call(any, "setMtsType", "(I)V", 65534);
  EXPECT_EQ(i32(any, "getMtsType", "()I"), 65534);
  close(any);
  close(map);
}

TEST_F(ValueNativesTest, DatesKeepTheirMilliseconds) {
  jobject map = newMap();
  // Milliseconds on both sides of the epoch and at large magnitudes; -1 must come back as -1, not
  // as a neighbouring whole second.
  for (jlong millis : {jlong{1577836800123}, jlong{-1}, jlong{-62135596800000}, jlong{253402300799999}}) {
    jobject attr = make("com/vesk/tessary/Attribute", "(J)V", millis);
    call(attr, "setMtsType", "(I)V", 13);
    // Reusing the name "d" replaces the previous round's value, so the map holds one attribute
    // throughout the loop.
    call(map, "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/Any;I)V", jstr("d"), attr, 0);
    jobject any = obj(map, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jstr("d"));
    // Subtype 13 makes the value report the class name "date", and getObject return a
    // java.util.Date whose getTime must equal the original milliseconds.
    EXPECT_EQ(text(obj(any, "getClassName", "()Ljava/lang/String;")), "date");
    jobject date = obj(any, "getObject", "()Ljava/lang/Object;");
    ASSERT_EQ(thrown(), "");
    ASSERT_EQ(className(date), "java.util.Date");
    jlong back = checked(env()->CallLongMethod(date, method(date, "getTime", "()J")));
    EXPECT_EQ(back, millis);
    close(any);
  }
  close(map);
}

TEST_F(ValueNativesTest, TextOutsideTheBmpCrossesBothWays) {
  // These are four UTF-16 units: 'a', a surrogate pair forming one character outside the Basic
  // Multilingual Plane, and 'b'.
  const jchar grin[] = {'a', 0xD83D, 0xDE00, 'b'};
  jstring javaText = env()->NewString(grin, 4);
  jobject map = newMap();
  // The same Java string serves as both name and value, so both conversions are checked at once.
  call(map, "setAttribute", "(Ljava/lang/String;Ljava/lang/String;I)V", javaText, javaText, 0);
  Attributes* native = cAnyMapValue(env(), map);
  ASSERT_NE(native, nullptr);
  // Natively the pair becomes one four-byte UTF-8 sequence, not two separately encoded surrogates,
  // in both the name and the stored value.
  EXPECT_STREQ(native->head()->name(), "a\xF0\x9F\x98\x80" "b");
  EXPECT_STREQ(native->getStringAttribute("a\xF0\x9F\x98\x80" "b"), "a\xF0\x9F\x98\x80" "b");

  // The name is read back from getAttributeNames rather than reused, so the native-to-Java
  // conversion of names is the one checked.
  auto names = static_cast<jobjectArray>(obj(map, "getAttributeNames", "()[Ljava/lang/String;"));
  auto name = static_cast<jstring>(env()->GetObjectArrayElement(names, 0));
  jobject any = obj(map, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", name);
  auto value = static_cast<jstring>(obj(any, "getString", "()Ljava/lang/String;"));
  for (jstring s : {name, value}) {
    // Back in Java, both strings must again be four units equal to the originals, which shows the
    // pair was rebuilt.
    ASSERT_EQ(env()->GetStringLength(s), 4);
    jchar units[4];
    env()->GetStringRegion(s, 0, 4, units);
    EXPECT_TRUE(std::equal(units, units + 4, grin));
  }
  jstring query = static_cast<jstring>(obj(map, "toHTTPQuery", "()Ljava/lang/String;"));
  // The query percent-encodes each UTF-8 byte of the name and the value in lowercase hex.
  EXPECT_EQ(text(query), "a%f0%9f%98%80b=a%f0%9f%98%80b");
  close(any);
  close(map);
}

// U+0000 in Java text is neither cut nor lost on its way into a value and
// back, through every door a Java string comes in by; inside, it is C0 80.
TEST_F(ValueNativesTest, NulInJavaTextSurvivesTheRoundTrip) {
  const std::u16string nul(u"a\0b", 3);
  const std::string inside = "a\xC0\x80" "b";

  jobject any = createString(jtext(nul));
  ASSERT_EQ(thrown(), "");
  Any* value = cAnyValue(env(), any);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(value->getText()), inside);
  EXPECT_EQ(units(obj(any, "getString", "()Ljava/lang/String;")), nul);
  EXPECT_EQ(jsonOf(any), "\"a\\u0000b\"");
  close(any);

  // The second way in is a map attribute whose name and value both contain U+0000; the name is
  // read back through getAttributeNames.
  jobject map = newMap();
  call(map, "setAttribute", "(Ljava/lang/String;Ljava/lang/String;I)V", jtext(nul), jtext(nul), 0);
  auto names = static_cast<jobjectArray>(obj(map, "getAttributeNames", "()[Ljava/lang/String;"));
  jobject name = env()->GetObjectArrayElement(names, 0);
  EXPECT_EQ(units(name), nul);
  jobject got = obj(map, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", name);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(units(obj(got, "getString", "()Ljava/lang/String;")), nul);
  close(got);
  close(map);

  // The third way in is the factory's script map, through put, get and getStringAttribute; its
  // toString must still parse as JSON.
  jobject tessary = make("com/vesk/tessary/TessaryImpl");
  jobject sel = obj(tessary, "createAttributes", "()Lcom/vesk/tessary/Attributes;");
  obj(sel, "put", "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/Object;", jtext(u"k"), jtext(nul));
  EXPECT_EQ(units(obj(sel, "get", "(Ljava/lang/Object;)Ljava/lang/Object;", jtext(u"k"))), nul);
  EXPECT_EQ(units(obj(sel, "getStringAttribute", "(Ljava/lang/String;)Ljava/lang/String;", jtext(u"k"))),
            nul);
  EXPECT_TRUE(isJson(text(obj(sel, "toString", "()Ljava/lang/String;"))));
  close(sel);
  EXPECT_EQ(thrown(), "");
}

// Text that a peer sent with C0 80 reaches Java with U+0000 in its place;
// other text from peers is unchanged.
TEST_F(ValueNativesTest, PeerTextWithTheTwoByteNulReachesJavaAsNul) {
  // The map is filled natively, so its text arrives already in the native form, with C0 80
  // standing for U+0000.
  auto* map = new Attributes();
  map->setAttribute("p", "x\xC0\x80y", 0);
  // "q" holds ordinary two-byte and four-byte UTF-8, which must convert as standard UTF-8 with
  // nothing replaced.
  map->setAttribute("q", "caf\xC3\xA9\xF0\x9F\x98\x80", 0);
  jobject peer = makeCAnyMap(env(), map);
  ASSERT_NE(peer, nullptr);
  // Java sees "x", U+0000 and "y": three units, not a string cut short at the NUL.
  jobject p = obj(peer, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jtext(u"p"));
  EXPECT_EQ(units(obj(p, "getString", "()Ljava/lang/String;")), std::u16string(u"x\0y", 3));
  jobject q = obj(peer, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jtext(u"q"));
  EXPECT_EQ(units(obj(q, "getString", "()Ljava/lang/String;")), u"caf\u00E9\U0001F600");
  // Each attribute peer was made separately from the map's peer, so all three are closed.
  for (jobject o : {p, q, peer}) close(o);
  EXPECT_EQ(thrown(), "");
}

// What Java gets from toJSON is JSON that keeps the value: quoted dates,
// doubles in full, no undefined and no bare NaN, from all three peers.
TEST_F(ValueNativesTest, ToJsonGivesJsonThatKeepsTheValue) {
  jobject map = newMap();
  // 1/3 must round-trip exactly through JSON, which needs the double printed at full precision
  // rather than in a short fixed form.
  call(map, "setAttribute", "(Ljava/lang/String;DI)V", jstr("third"), 1.0 / 3, 0);
  call(map, "setAttribute", "(Ljava/lang/String;DI)V", jstr("tiny"), 1e-7, 0);
  // The float is widened for JSON; casting the parsed double back to float must give 0.1f again.
  call(map, "setAttribute", "(Ljava/lang/String;FI)V", jstr("f"), 0.1f, 0);
  // NaN has no JSON form, so it must come out as null; a bare NaN would be refused by a strict
  // parser.
  call(map, "setAttribute", "(Ljava/lang/String;DI)V", jstr("nan"), std::nan(""), 0);
  // Epoch zero with subtype 13 is written as a quoted ISO date, plus the "v_mts" companion key
  // checked below.
  jobject when = make("com/vesk/tessary/Attribute", "(J)V", jlong{0});
  call(when, "setMtsType", "(I)V", 13);
  call(map, "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/Any;I)V", jstr("v"), when, 0);
  ASSERT_EQ(thrown(), "");
  rapidjson::Document doc = parseJson(jsonOf(map));
  ASSERT_TRUE(doc.IsObject());
  EXPECT_EQ(doc["third"].GetDouble(), 1.0 / 3);
  EXPECT_EQ(doc["tiny"].GetDouble(), 1e-7);
  EXPECT_EQ(static_cast<float>(doc["f"].GetDouble()), 0.1f);
  EXPECT_TRUE(doc["nan"].IsNull());
  EXPECT_STREQ(doc["v"].GetString(), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(doc["v_mts"].GetInt(), 13);

  // Single values serialise on their own as well: a date as a quoted string, and 1e-7 in exponent
  // form.
  jobject v = obj(map, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jstr("v"));
  EXPECT_EQ(jsonOf(v), "\"1970-01-01T00:00:00.000Z\"");
  jobject tiny = obj(map, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jstr("tiny"));
  EXPECT_EQ(jsonOf(tiny), "1e-07");

  // The array peer takes the same two values and must print them in the order they were added.
  jobject array = newArray();
  call(array, "add", "(Lcom/vesk/tessary/Any;)Z", v);
  call(array, "add", "(Lcom/vesk/tessary/Any;)Z", tiny);
  EXPECT_EQ(jsonOf(array), "[ \"1970-01-01T00:00:00.000Z\", 1e-07 ]");
  // The script map's toString stays the text form.
  jobject tessary = make("com/vesk/tessary/TessaryImpl");
  jobject sel = obj(tessary, "createAttributes", "()Lcom/vesk/tessary/Attributes;");
  call(sel, "setAttribute", "(Ljava/lang/String;D)V", jstr("tiny"), 1e-7);
  EXPECT_EQ(text(obj(sel, "toString", "()Ljava/lang/String;")), "{ \"tiny\" : 0.0 }");
  // Each of the five peers was made separately, so all are closed in one pass.
  for (jobject o : {sel, array, tiny, v, map}) close(o);
  EXPECT_EQ(thrown(), "");
}

TEST_F(ValueNativesTest, PeersShareTheValuesTheyReach) {
  // The count is taken before any peer exists, so the final check shows that every native value,
  // map and array created here was freed.
  int before = live();
  jobject map = newMap();
  call(map, "setAttribute", "(Ljava/lang/String;II)V", jstr("n"), 5, 0);
  jobject any = obj(map, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jstr("n"));
  // Clearing the value through the attribute's peer empties the map's own entry, which shows that
  // the peer shares the value rather than copying it.
  call(any, "clear", "()V");
  EXPECT_EQ(jsonOf(map), "{ \"n\" : null }");
  // Closing the map releases only the map's hold on the value; the value stays alive while its own
  // peer holds it.
  close(map);
  EXPECT_EQ(z(any, "isNull", "()Z"), JNI_TRUE);  // the value outlives the map
  close(any);

  jobject array = newArray();
  jobject first = checked(env()->CallStaticObjectMethod(
      cls("com/vesk/tessary/sel/CAny"),
      env()->GetStaticMethodID(cls("com/vesk/tessary/sel/CAny"), "createString",
                               "(Ljava/lang/String;)Lcom/vesk/tessary/sel/CAny;"),
      jstr("first")));
  EXPECT_EQ(z(array, "add", "(Lcom/vesk/tessary/Any;)Z", first), JNI_TRUE);
  jobject second = make("com/vesk/tessary/Attribute", "(I)V", 2);
  // set replaces index 0 and returns the previous value as a new peer; both that peer and first
  // must still read "first" after the array itself is closed.
  jobject old = obj(array, "set", "(ILcom/vesk/tessary/Any;)Lcom/vesk/tessary/Any;", 0, second);
  ASSERT_NE(old, nullptr);
  close(array);
  EXPECT_EQ(text(obj(old, "getString", "()Ljava/lang/String;")), "first");
  EXPECT_EQ(jsonOf(first), "\"first\"");
  close(old);
  close(first);

  jobject nested = newMap();
  jobject inner = newArray();
  // The inner array goes into the map before the null is added to it, so the null showing in the
  // map's JSON proves that the map holds the same array.
  call(nested, "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/sel/CAnyArray;)V", jstr("a"), inner);
  call(inner, "add", "(Lcom/vesk/tessary/sel/CAnyArray;)V", nullptr);
  EXPECT_EQ(jsonOf(nested), "{ \"a\" : [ null ] }");
  jobject ref = obj(nested, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jstr("a"));
  // Reading the attribute back gives a reference whose getArray must equal the original inner
  // peer, and must not equal a map or a string.
  jobject shared = obj(ref, "getArray", "()Lcom/vesk/tessary/AnyArray;");
  EXPECT_EQ(z(shared, "equals", "(Ljava/lang/Object;)Z", inner), JNI_TRUE);
  EXPECT_EQ(z(shared, "equals", "(Ljava/lang/Object;)Z", nested), JNI_FALSE);
  EXPECT_EQ(z(nested, "equals", "(Ljava/lang/Object;)Z", jstr("x")), JNI_FALSE);
  // A reference to an array cannot be read as a map, so this raises TypeException.
  obj(ref, "getMap", "()Lcom/vesk/tessary/AnyMap;");
  EXPECT_EQ(thrown(), "com.vesk.tessary.TypeException");
  for (jobject peer : {shared, ref, inner, nested}) close(peer);

  jclass any0 = cls("com/vesk/tessary/sel/CAny");
  // The static close with a zero handle must do nothing and throw nothing.
  env()->CallStaticVoidMethod(any0, env()->GetStaticMethodID(any0, "close", "(J)V"), jlong{0});
  env()->ExceptionCheck();
  EXPECT_EQ(thrown(), "");
  EXPECT_EQ(live(), before);
}

TEST_F(ValueNativesTest, ArraysRefuseIndexesOutsideThem) {
  jobject array = newArray();
  // There is one element, so 0 is the only valid index.
  call(array, "add", "(Lcom/vesk/tessary/Any;)Z", nullptr);
  // The indexes tried are one below the start, one just past the end, and one far past it.
  for (jint index : {-1, 1, 1 << 30}) {
    // Out-of-range get and set both answer null without raising, and set stores nothing: the size
    // stays 1 and the element stays null.
    EXPECT_EQ(obj(array, "get", "(I)Lcom/vesk/tessary/Any;", index), nullptr);
    EXPECT_EQ(obj(array, "set", "(ILcom/vesk/tessary/Any;)Lcom/vesk/tessary/Any;", index, nullptr),
              nullptr);
    EXPECT_EQ(thrown(), "");
  }
  EXPECT_EQ(i32(array, "size", "()I"), 1);
  EXPECT_EQ(jsonOf(array), "[ null ]");
  close(array);
}

TEST_F(ValueNativesTest, NoLeakNoDoubleFreeOverManyCyclesAndThreads) {
  // Both the native value counts and the ObjRef handle count are recorded, to be compared after
  // the other thread has finished.
  int before = live();
  int handles = ObjRef::liveHandles();
  jobject keep = newMap();
  jobject kept = nullptr;
  std::vector<jobject> others;
  for (int i = 0; i < 400; ++i) {
    // Each round gets its own small frame, so 400 rounds do not use up the 512 slots of the test's
    // frame.
    ASSERT_EQ(env()->PushLocalFrame(16), 0);
    jobject map = newMap();
    call(map, "setAttribute", "(Ljava/lang/String;II)V", jstr("i"), i, 0);
    // Putting each new map under "m" replaces the previous round's map, so keep ends up holding
    // only the last one.
    call(keep, "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/sel/CAnyMap;)V", jstr("m"), map);
    jobject any = obj(map, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jstr("i"));
    // The clone and the map peer are both closed at once; the value taken by getAttribute lives on
    // past its map.
    jobject copy = obj(any, "clone", "()Ljava/lang/Object;");
    close(map);
    close(copy);
    // Every other value is closed from another thread while the map still shares it.
    others.push_back(env()->NewGlobalRef(any));
    // Popping the frame deletes the round's local references, which is why the value is held by a
    // global reference for the other thread.
    env()->PopLocalFrame(nullptr);
  }
  // The closer attaches itself to the VM to get its own JNIEnv, since a JNIEnv belongs to one
  // thread; an exception from a close is cleared so that the loop goes on, each global reference
  // is deleted, and the thread detaches before it ends.
  std::thread closer([&] {
    JNIEnv* e = nullptr;
    ASSERT_EQ(testVm()->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr), JNI_OK);
    jclass c = e->FindClass("com/vesk/tessary/sel/CAny");
    // The method is looked up once on the CAny class and used for every value.
    jmethodID closeMethod = e->GetMethodID(c, "close", "()V");
    for (jobject o : others) {
      e->CallVoidMethod(o, closeMethod);
      if (e->ExceptionCheck()) e->ExceptionClear();
      e->DeleteGlobalRef(o);
    }
    e->DeleteLocalRef(c);
    testVm()->DetachCurrentThread();
  });
  closer.join();
  // Only the last round's map survives in keep, with i = 399, the final loop index.
  EXPECT_EQ(jsonOf(keep), "{ \"m\" : { \"i\" : 399 } }");
  close(keep);
  (void)kept;
  EXPECT_EQ(live(), before);
  EXPECT_EQ(ObjRef::liveHandles(), handles);
}

TEST_F(ValueNativesTest, MapsCopyCompareClearAndQuery) {
  jobject map = newMap();
  call(map, "setAttribute", "(Ljava/lang/String;Ljava/lang/String;I)V", jstr("q"), jstr("a b"), 0);
  call(map, "setAttribute", "(Ljava/lang/String;II)V", jstr("n"), 5, 0);
  // The query lists n before q and encodes the space as '+'.
  EXPECT_EQ(text(obj(map, "toHTTPQuery", "()Ljava/lang/String;")), "n=5&q=a+b");
  jobject copy = obj(map, "clone", "()Ljava/lang/Object;");
  // The copy's JSON lists q before n, the reverse of the query's order; both orders are pinned
  // here.
  EXPECT_EQ(jsonOf(copy), "{ \"q\" : \"a b\", \"n\" : 5 }");
  // A separate copy with the same attributes compares equal, and null does not.
  EXPECT_EQ(z(map, "equals", "(Ljava/lang/Object;)Z", copy), JNI_TRUE);
  EXPECT_EQ(z(map, "equals", "(Ljava/lang/Object;)Z", nullptr), JNI_FALSE);
  // Clearing the copy leaves the original's two attributes in place, and the query of an empty map
  // is null rather than an empty string.
  call(copy, "clear", "()V");
  EXPECT_EQ(i32(copy, "size", "()I"), 0);
  EXPECT_EQ(obj(copy, "toHTTPQuery", "()Ljava/lang/String;"), nullptr);
  EXPECT_EQ(i32(map, "size", "()I"), 2);
  close(copy);
  close(map);
}

TEST_F(ValueNativesTest, ScriptMapFromTheFactory) {
  jobject tessary = make("com/vesk/tessary/TessaryImpl");
  jobject map = obj(tessary, "createAttributes", "()Lcom/vesk/tessary/Attributes;");
  // The factory returns the native-backed script map class.
  ASSERT_EQ(className(map), "com.vesk.tessary.sel.impl.SelMapCImpl");
  EXPECT_EQ(i32(map, "size", "()I"), 0);
  jobject seven = make("java/lang/Integer", "(I)V", 7);
  // put returns the value it was given, the very same Integer object.
  EXPECT_TRUE(env()->IsSameObject(
      obj(map, "put", "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/Object;", jstr("n"), seven), seven));
  call(map, "setAttribute", "(Ljava/lang/String;Ljava/lang/String;)V", jstr("s"), jstr("x"));
  call(map, "setAttribute", "(Ljava/lang/String;JI)V", jstr("l"), jlong{9}, 4);
  EXPECT_EQ(i32(map, "size", "()I"), 3);
  EXPECT_EQ(z(map, "containsKey", "(Ljava/lang/Object;)Z", jstr("n")), JNI_TRUE);
  // Only string keys are found, so an Integer key is not.
  EXPECT_EQ(z(map, "containsKey", "(Ljava/lang/Object;)Z", seven), JNI_FALSE);
  EXPECT_EQ(i32(map, "getIntAttribute", "(Ljava/lang/String;)I", jstr("n")), 7);
  EXPECT_EQ(i32(map, "getDisplayHint", "(Ljava/lang/String;)I", jstr("l")), 4);
  // A stored int comes back from get as a boxed java.lang.Integer.
  jobject n = obj(map, "get", "(Ljava/lang/Object;)Ljava/lang/Object;", jstr("n"));
  EXPECT_EQ(className(n), "java.lang.Integer");

  struct {
    const char* getter;
    const char* sig;
    const char* name;
  } refused[] = {
      {"getLongAttribute", "(Ljava/lang/String;)J", "n"},
      {"getStringAttribute", "(Ljava/lang/String;)Ljava/lang/String;", "missing"},
      {"getIntAttribute", "(Ljava/lang/String;)I", "s"},
      {"getAnyArrayAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/AnyArray;", "s"},
  };
  // Each of these must raise NotFoundException, whether the name is missing or the stored kind
  // does not fit the getter: a long read of an int, an int read of a string, an array read of a
  // string.
  for (auto& r : refused) {
    jmethodID m = method(map, r.getter, r.sig);
    env()->CallObjectMethod(map, m, jstr(r.name));
    env()->ExceptionCheck();
    EXPECT_EQ(thrown(), "com.vesk.tessary.NotFoundException") << r.getter << " " << r.name;
  }
  // get with a missing key also throws rather than returning null.
  obj(map, "get", "(Ljava/lang/Object;)Ljava/lang/Object;", jstr("missing"));
  EXPECT_EQ(thrown(), "com.vesk.tessary.NotFoundException");

  // A Java map put into the native one comes back equal.
  jobject javaMap = make("com/vesk/tessary/Attributes");
  // A Java Attributes holding k = 0.5 goes into the native map and must come back as a Java
  // Attributes with the same double.
  call(javaMap, "setAttribute", "(Ljava/lang/String;Lcom/vesk/tessary/Any;I)V", jstr("k"),
       make("com/vesk/tessary/Attribute", "(D)V", 0.5), 0);
  obj(map, "put", "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/Object;", jstr("j"), javaMap);
  jobject back = obj(map, "get", "(Ljava/lang/Object;)Ljava/lang/Object;", jstr("j"));
  ASSERT_EQ(thrown(), "");
  EXPECT_EQ(className(back), "com.vesk.tessary.Attributes");
  jobject k = obj(back, "getAttribute", "(Ljava/lang/String;)Lcom/vesk/tessary/Any;", jstr("k"));
  EXPECT_EQ(checked(env()->CallDoubleMethod(k, method(k, "getDouble", "()D"))), 0.5);

  // toString lists the attributes newest first, with the Java map nested as an object.
  EXPECT_EQ(text(obj(map, "toString", "()Ljava/lang/String;")),
            "{ \"j\" : { \"k\" : 0.5 }, \"l\" : 9, \"s\" : \"x\", \"n\" : 7 }");
  call(map, "clear", "()V");
  EXPECT_EQ(i32(map, "size", "()I"), 0);
  close(map);
  EXPECT_EQ(thrown(), "");
}

}  // namespace
}  // namespace tessary::testing
