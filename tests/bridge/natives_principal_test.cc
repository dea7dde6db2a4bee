// Principal called from Java over a native copy, and ACL objects between
// Java and native form.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/jvm_fixture.h"
#include "bridge/native_registry.h"
#include "bridge/principal_bridge.h"
#include "bridge/value_conversion.h"
#include "principal/principal.h"
#include "values/acl.h"

namespace tessary::testing {
namespace {

using List = std::optional<std::vector<std::string>>;

// 600 characters, so the token check also covers a long value.
const std::string kLongToken(600, 'k');
// Sections are separated by backticks. The tests below read it as: login user ua with groups lg1
// and lg2; Tessary user ta with default group ga@d and groups ga@d and gb@d; then native users
// na@svc (token tok, group nga), mail@X-tes-Mail (token kLongToken) and bare@other (no groups).
const std::string kIdentity = "a,T`ua,x,lg1,lg2`ta,y,ga@d,gb@d`na@svc,tok,nga`mail@X-tes-Mail," +
                              kLongToken + "`bare@other";

// _cls is a local reference made inside the base class's local frame, so it is valid only within
// the test that looked it up.
class PrincipalNativesTest : public StartedLibraryTest {
 protected:
  void SetUp() override {
    StartedLibraryTest::SetUp();
    registerNativeMethods(env());
    ASSERT_FALSE(threw());
    _cls = env()->FindClass("com/vesk/tessary/Principal");
    ASSERT_NE(_cls, nullptr);
  }

  // A missing method fails the test by name, but the null id is still returned to the caller.
  jmethodID method(const char* name, const char* sig) {
    jmethodID id = env()->GetMethodID(_cls, name, sig);
    EXPECT_NE(id, nullptr) << name;
    return id;
  }
  // Calls a no-argument String getter; str maps null to "<null>", which is how the tests spot an
  // absent value.
  std::string string(jobject p, const char* name) {
    auto s = static_cast<jstring>(
        env()->CallObjectMethod(p, method(name, "()Ljava/lang/String;")));
    EXPECT_FALSE(threw()) << name;
    return str(s);
  }
  std::string stringOf(jobject p, const char* name, const char* arg) {
    auto s = static_cast<jstring>(env()->CallObjectMethod(
        p, method(name, "(Ljava/lang/String;)Ljava/lang/String;"), arg ? jstr(arg) : nullptr));
    EXPECT_FALSE(threw()) << name;
    return str(s);
  }
  // withArg picks the (String) overload so that a null argument can still be passed. A null array
  // becomes nullopt, which is distinct from an empty list.
  List list(jobject p, const char* name, const char* arg = nullptr, bool withArg = false) {
    jobjectArray array;
    if (withArg) {
      array = static_cast<jobjectArray>(env()->CallObjectMethod(
          p, method(name, "(Ljava/lang/String;)[Ljava/lang/String;"),
          arg ? jstr(arg) : nullptr));
    } else {
      array = static_cast<jobjectArray>(
          env()->CallObjectMethod(p, method(name, "()[Ljava/lang/String;")));
    }
    EXPECT_FALSE(threw()) << name;
    if (array == nullptr) return std::nullopt;
    std::vector<std::string> out;
    for (jsize i = 0; i < env()->GetArrayLength(array); ++i)
      out.push_back(str(static_cast<jstring>(env()->GetObjectArrayElement(array, i))));
    return out;
  }
  bool group(jobject p, const char* g) {
    jboolean r = env()->CallBooleanMethod(p, method("containsTessaryGroup", "(Ljava/lang/String;)Z"),
                                          g ? jstr(g) : nullptr);
    EXPECT_FALSE(threw());
    return r == JNI_TRUE;
  }
  // Wraps n in a new PrincipalName, or passes null when n is null.
  bool name(jobject p, const char* n) {
    jobject pn = nullptr;
    if (n != nullptr) {
      jclass cls = env()->FindClass("com/vesk/tessary/PrincipalName");
      pn = env()->NewObject(cls, env()->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V"),
                            jstr(n));
      EXPECT_FALSE(threw());
    }
    jboolean r = env()->CallBooleanMethod(
        p, method("containsPrincipalName", "(Lcom/vesk/tessary/PrincipalName;)Z"), pn);
    EXPECT_FALSE(threw());
    return r == JNI_TRUE;
  }
  int session(jobject p) {
    jint r = env()->CallIntMethod(p, method("getSessionId", "()I"));
    EXPECT_FALSE(threw());
    return r;
  }
  void close(jobject p) {
    env()->CallVoidMethod(p, method("close", "()V"));
    EXPECT_FALSE(threw());
  }

  jclass _cls = nullptr;
};

TEST_F(PrincipalNativesTest, JavaReadsItsOwnCopy) {
  auto native = std::make_unique<Principal>(kIdentity.c_str(), "dom", "sig", 31);
  jobject p = makePrincipalShadow(env(), native.get());
  ASSERT_NE(p, nullptr);
  // The Java object holds its own native Principal, at a different address from native, so
  // resetting native below must not affect it.
  Principal* held = getPrincipal(env(), p);
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, native.get());
  native.reset();  // the Java object's copy lives on

  using V = std::vector<std::string>;
  EXPECT_EQ(string(p, "getLoginUserS"), "ua");
  EXPECT_EQ(string(p, "getTessaryUserS"), "ta");
  EXPECT_EQ(string(p, "getTessaryDomain"), "dom");
  EXPECT_EQ(string(p, "getEncodedString"), kIdentity);
  EXPECT_EQ(string(p, "getDefaultGroup"), "ga@d");
  EXPECT_EQ(session(p), 31);
  EXPECT_EQ(list(p, "getLoginGroups"), List(V{"lg1", "lg2"}));
  EXPECT_EQ(list(p, "getTessaryGroups"), List(V{"ga@d", "gb@d"}));
  // Native users come back in the order of their sections in the identity.
  EXPECT_EQ(list(p, "getNativeUsers"), List(V{"na@svc", "mail@X-tes-Mail", "bare@other"}));
  EXPECT_EQ(list(p, "getNativeGroups", "na@svc", true), List(V{"nga"}));
  // A known user with no groups gives an empty array, while an unknown or null user gives null.
  EXPECT_EQ(list(p, "getNativeGroups", "bare@other", true), List(V{}));
  EXPECT_EQ(list(p, "getNativeGroups", "nobody", true), List());
  EXPECT_EQ(list(p, "getNativeGroups", nullptr, true), List());
  // gb is found although the stored group is gb@d; the user name ua is not a group.
  EXPECT_TRUE(group(p, "gb"));
  EXPECT_FALSE(group(p, "ua"));
  EXPECT_FALSE(group(p, nullptr));
  EXPECT_TRUE(name(p, "na@svc"));
  EXPECT_FALSE(name(p, "tok"));
  EXPECT_FALSE(name(p, nullptr));
  // The token of "X-tes-" + service, whole however long; the service in any case.
  EXPECT_EQ(stringOf(p, "getXLoginToken", "mail"), kLongToken);
  EXPECT_EQ(stringOf(p, "getXLoginToken", "other"), "<null>");
  EXPECT_EQ(stringOf(p, "getXLoginToken", nullptr), "<null>");
  // The held copy's asAuthString is the reference text, and its buffer is released with free after
  // the comparison.
  char* auth = held->asAuthString();
  EXPECT_EQ(string(p, "asAuthString"), auth);
  std::free(auth);

  // close frees the held copy and clears the handle, so getPrincipal then finds nothing.
  close(p);
  EXPECT_EQ(getPrincipal(env(), p), nullptr);
  close(p);  // a second close finds nothing to free
}

TEST_F(PrincipalNativesTest, AClosedOrEmptyHandleAnswersNothing) {
  // Built with a zero handle, this object has no native copy. Every accessor answers null, an
  // empty list, false or 0 instead of throwing.
  jobject p = env()->NewObject(_cls, method("<init>", "(JZ)V"), jlong{0}, JNI_FALSE);
  ASSERT_FALSE(threw());
  for (const char* m : {"getLoginUserS", "getTessaryUserS", "getTessaryDomain",
                        "getEncodedString", "getDefaultGroup", "asAuthString"})
    EXPECT_EQ(string(p, m), "<null>") << m;
  for (const char* m : {"getLoginGroups", "getTessaryGroups", "getNativeUsers"})
    EXPECT_EQ(list(p, m), List()) << m;
  EXPECT_EQ(list(p, "getNativeGroups", "na@svc", true), List());
  EXPECT_EQ(stringOf(p, "getXLoginToken", "mail"), "<null>");
  EXPECT_FALSE(group(p, "ga"));
  EXPECT_FALSE(name(p, "ua"));
  EXPECT_EQ(session(p), 0);

  // A principal whose identity has none of the sections.
  Principal bare("flags", nullptr, nullptr, 0);
  // The identity has only a flags section, so each lookup of a missing section gives null.
  jobject q = makePrincipalShadow(env(), &bare);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(string(q, "getLoginUserS"), "<null>");
  EXPECT_EQ(string(q, "getTessaryDomain"), "<null>");
  EXPECT_EQ(string(q, "getDefaultGroup"), "<null>");
  EXPECT_EQ(list(q, "getTessaryGroups"), List());
  close(q);
  EXPECT_EQ(makePrincipalShadow(env(), nullptr), nullptr);
  EXPECT_EQ(getPrincipal(env(), nullptr), nullptr);
}

TEST_F(PrincipalNativesTest, UserLongerThanTheJavaBufferIsNull) {
  // The login user has 79 characters and the Tessary user 80. The first comes back whole and the
  // second as null, so the Java side's limit lies between the two lengths.
  std::string s = "f`" + std::string(79, 'u') + ",x`" + std::string(80, 't') + ",y";
  Principal native(s.c_str(), "dom", nullptr, 1);
  jobject p = makePrincipalShadow(env(), &native);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(string(p, "getLoginUserS"), std::string(79, 'u'));
  EXPECT_EQ(string(p, "getTessaryUserS"), "<null>");
  close(p);
}

TEST_F(PrincipalNativesTest, AclObjectsBetweenJavaAndNative) {
  // Each text, the empty one included, must come back unchanged after makeAcl and then unmakeAcl.
  for (const char* text : {"x`o`g```A,everyone@builtin/,read", ""}) {
    Acl native(text);
    jobject j = makeAcl(env(), &native);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(className(j), "com.vesk.tessary.Acl");
    std::unique_ptr<Acl> back(unmakeAcl(env(), j));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->getText(), text);
  }
  EXPECT_EQ(makeAcl(env(), nullptr), nullptr);
  EXPECT_EQ(unmakeAcl(env(), nullptr), nullptr);
  jclass cls = env()->FindClass("com/vesk/tessary/Acl");
  // An Acl from Java's no-argument constructor still converts to a native Acl, but one whose
  // getText is null.
  jobject empty = env()->NewObject(cls, env()->GetMethodID(cls, "<init>", "()V"));
  ASSERT_FALSE(threw());
  std::unique_ptr<Acl> none(unmakeAcl(env(), empty));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->getText(), nullptr);
}

}  // namespace
}  // namespace tessary::testing
