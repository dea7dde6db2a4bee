// CVariableSet and CObjRef from Java: scopes held natively, their chains and
// sub-sets, with the VM checking every JNI call.
#include <gtest/gtest.h>

#include "bridge/class_cache.h"
#include "bridge/java_var_set.h"
#include "bridge/script_scope.h"
#include "bridge/sel_bridge_fixture.h"
#include "bridge/value_peers.h"
#include "sel/var_set.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/obj_ref.h"

namespace tessary::testing {
namespace {

// These are the JNI signatures the helpers and tests share: a getter by name, a setter of a name
// to a value, and the sub-set setter and getter.
constexpr const char kObjSig[] = "(Ljava/lang/String;)Ljava/lang/Object;";
constexpr const char kSetSig[] = "(Ljava/lang/String;Ljava/lang/Object;)V";
constexpr const char kSubSetSig[] = "(Ljava/lang/String;Lcom/vesk/tessary/sel/AbstractVariableSet;)V";
constexpr const char kGetSubSetSig[] = "(Ljava/lang/String;)Lcom/vesk/tessary/sel/AbstractVariableSet;";

class VarSetNativesTest : public SelBridgeTest {
 protected:
  jobject get(jobject set, const char* name) { return obj(set, "getVariable", kObjSig, jstr(name)); }
  // define and setLocal take the same signature but call different Java methods: defineVariable
  // assigns the nearest existing variable in the chain, while setVariable writes a local one.
  void define(jobject set, const char* name, jobject value) {
    call(set, "defineVariable", kSetSig, jstr(name), value);
  }
  void setLocal(jobject set, const char* name, jobject value) {
    call(set, "setVariable", kSetSig, jstr(name), value);
  }
  bool defined(jobject set, const char* name) {
    return z(set, "isDefined", "(Ljava/lang/String;)Z", jstr(name)) == JNI_TRUE;
  }
  // Returns the names of this scope's own variables as a vector, so a test can compare them in
  // order.
  std::vector<std::string> locals(jobject set) {
    return strings(obj(set, "getLocalVariables", "()[Ljava/lang/String;"));
  }
  // Returns null when no sub-set of that name is found.
  jobject subSet(jobject set, const char* name) {
    return obj(set, "getSubSet", kGetSubSetSig, jstr(name));
  }
  void close(jobject peer) { call(peer, "close", "()V"); }
};

using Names = std::vector<std::string>;

TEST_F(VarSetNativesTest, DefineAssignsTheNearestVariableWhileSetAddsALocalOne) {
  jobject parent = newSet();
  jobject child = newSet(parent);
  setLocal(parent, "x", boxed(1));

  // The parent already has x, so define writes there and the child gains no local variable.
  define(child, "x", boxed(2));
  EXPECT_EQ(2, intOf(get(parent, "x")));
  EXPECT_EQ(Names{}, locals(child));

  // setVariable gives the child its own x, which shadows the parent's 2.
  setLocal(child, "x", boxed(3));
  EXPECT_EQ(3, intOf(get(child, "x")));
  EXPECT_EQ(2, intOf(get(parent, "x")));
  EXPECT_EQ(Names{"x"}, locals(child));

  // With a local x, define changes that one, not the parent's.
  define(child, "x", boxed(4));
  EXPECT_EQ(4, intOf(get(child, "x")));
  EXPECT_EQ(2, intOf(get(parent, "x")));

  // A name no scope of the chain has is defined where it is asked for.
  define(child, "y", boxed(5));
  // Local names are listed newest first, since y was added after x.
  EXPECT_EQ(Names({"y", "x"}), locals(child));
  EXPECT_FALSE(defined(parent, "y"));
  close(child);
  close(parent);
}

TEST_F(VarSetNativesTest, LocalNamesComeNewestFirstAndUnsetRemovesOnlyLocalOnes) {
  jobject parent = newSet();
  jobject set = newSet(parent);
  setLocal(parent, "p", boxed(0));
  // a, b and c are set in that order and n after them, so newest first gives n, c, b, a.
  for (const char* name : {"a", "b", "c"}) setLocal(set, name, boxed(1));
  call(set, "defineVariable", "(Ljava/lang/String;)V", jstr("n"));
  EXPECT_EQ(Names({"n", "c", "b", "a"}), locals(set));

  // A variable defined without a value is defined, and reads as null.
  EXPECT_TRUE(defined(set, "n"));
  EXPECT_EQ(nullptr, get(set, "n"));

  call(set, "unsetVariable", "(Ljava/lang/String;)V", jstr("b"));
  // p belongs to the parent, so unsetting it through the child changes nothing.
  call(set, "unsetVariable", "(Ljava/lang/String;)V", jstr("p"));
  EXPECT_EQ(Names({"n", "c", "a"}), locals(set));
  EXPECT_FALSE(defined(set, "b"));
  EXPECT_TRUE(defined(set, "p")) << "a parent's variable is not the child's to remove";
  EXPECT_FALSE(defined(set, "never"));
  EXPECT_EQ(nullptr, get(set, "never"));

  // clear empties only the child's locals; the parent's p is still visible through the chain.
  call(set, "clear", "()V");
  EXPECT_EQ(Names{}, locals(set));
  EXPECT_TRUE(defined(set, "p"));
  close(set);
  close(parent);
}

TEST_F(VarSetNativesTest, ValuesCrossInTheirJavaForms) {
  jobject set = newSet();
  setLocal(set, "i", boxed(7));
  setLocal(set, "s", jstr("text"));
  // A null value still defines the name, and reading it gives null.
  setLocal(set, "nothing", nullptr);
  jobject map = make("com/vesk/tessary/sel/CAnyMap", "()V");
  call(map, "setAttribute", "(Ljava/lang/String;II)V", jstr("k"), 1, 0);
  setLocal(set, "m", map);

  // Boxed values come back as Java Integers and Strings, not as peers.
  EXPECT_EQ(7, intOf(get(set, "i")));
  EXPECT_EQ("text", str(static_cast<jstring>(get(set, "s"))));
  EXPECT_TRUE(defined(set, "nothing"));
  EXPECT_EQ(nullptr, get(set, "nothing"));
  // The map is shared, not copied: a change through the scope shows in Java.
  jobject again = get(set, "m");
  ASSERT_NE(nullptr, again);
  EXPECT_EQ("com.vesk.tessary.sel.CAnyMap", className(again));
  call(again, "setAttribute", "(Ljava/lang/String;II)V", jstr("k2"), 2, 0);
  // Both peers point at one native map.
  EXPECT_EQ(cAnyMapValue(env(), map), cAnyMapValue(env(), again));
  close(set);
}

// A CAny may hold an array directly; scripts can only use it behind a
// reference, so it enters the scope as one, sharing the array.
TEST_F(VarSetNativesTest, ContainersHeldDirectlyEnterAsReferences) {
  auto* array = new AnyArray();
  array->append(new Any(5));
  jobject peer = makeCAny(env(), new Any(OBJ_ANYARRAY_ID, array));
  ASSERT_NE(nullptr, peer);
  jobject set = newSet();
  setLocal(set, "a", peer);

  // The stored value is a reference whose target is the same array object.
  const Any* stored = cVariableSetScope(env(), set)->get("a");
  ASSERT_NE(nullptr, stored);
  EXPECT_EQ(kAnyReference, stored->getType());
  EXPECT_EQ(array, stored->getRefTarget());
  // The script doubles element 0 in the array the test holds, so 5 becomes 10.
  EXPECT_EQ("", runScript("a[0] = a[0] * 2;", cVariableSetScope(env(), set)));
  ASSERT_NE(nullptr, array->get(0));
  EXPECT_EQ(10, array->get(0)->getInt32());
  close(set);
  close(peer);
}

TEST_F(VarSetNativesTest, ANullNameIsLoggedAndIgnored) {
  jobject set = newSet();
  // All three setters and the getter receive a null name; nothing is stored, and get answers null.
  call(set, "defineVariable", "(Ljava/lang/String;)V", nullptr);
  define(set, nullptr, boxed(1));
  setLocal(set, nullptr, boxed(1));
  EXPECT_EQ(nullptr, get(set, nullptr));
  EXPECT_EQ(Names{}, locals(set));
  std::string log = logText();
  // The mangled name of the one-argument overload is a prefix of the two-argument one, so the
  // first expected line ends with "\n" to match only the one-argument overload.
  EXPECT_NE(std::string::npos,
            log.find("LogicError: key is null in "
                     "Java_com_vesk_tessary_sel_CVariableSet_defineVariable__Ljava_lang_String_2\n"))
      << log;
  EXPECT_NE(std::string::npos,
            log.find("LogicError: key is null in Java_com_vesk_tessary_sel_CVariableSet_"
                     "defineVariable__Ljava_lang_String_2Ljava_lang_Object_2"))
      << log;
  close(set);
}

TEST_F(VarSetNativesTest, NativeSubSetsAreSharedWithTheScope) {
  jobject set = newSet();
  jobject sub = newSet();
  setLocal(sub, "y", boxed(7));
  // defineSubSet stores the native scope of sub itself; found is a new peer over that same native
  // scope.
  call(set, "defineSubSet", kSubSetSig, jstr("s"), sub);

  jobject found = subSet(set, "s");
  ASSERT_NE(nullptr, found);
  EXPECT_EQ("com.vesk.tessary.sel.CVariableSet", className(found));
  EXPECT_EQ(cVariableSetScope(env(), sub), cVariableSetScope(env(), found));
  EXPECT_EQ(7, intOf(get(found, "y")));
  // Found through a child, too; and a script reaches it as a member.
  jobject child = newSet(set);
  EXPECT_NE(nullptr, subSet(child, "s"));
  // The script runs in the child and reaches s through its parent by member access; the change
  // shows through sub.
  EXPECT_EQ("", runScript("s.y = s.y + 1;", cVariableSetScope(env(), child)));
  EXPECT_EQ(8, intOf(get(sub, "y")));

  // setSubSet replaces an existing sub-set, and nothing else.
  jobject other = newSet();
  // setSubSet called on the child replaces the parent's "s", because that is where "s" is found;
  // for "t", which no scope has, nothing is created.
  call(child, "setSubSet", kSubSetSig, jstr("s"), other);
  EXPECT_EQ(cVariableSetScope(env(), other), cVariableSetScope(env(), subSet(set, "s")));
  call(child, "setSubSet", kSubSetSig, jstr("t"), other);
  EXPECT_EQ(nullptr, subSet(child, "t"));
  EXPECT_EQ(nullptr, subSet(child, "missing"));

  // The scope keeps its count: the sub-set outlives its Java peer.
  AbstractVarSet* native = cVariableSetScope(env(), other);
  // Closing the peer of other does not free the native set, because the scope still holds a count
  // on it.
  close(other);
  EXPECT_EQ(native, cVariableSetScope(env(), subSet(set, "s")));
  for (jobject peer : {child, found, sub, set}) close(peer);
}

TEST_F(VarSetNativesTest, JavaSubSetsComeBackAsThemselves) {
  jobject set = newSet();
  jobject javaSet = newMapSet();
  call(javaSet, "setVariable", kSetSig, jstr("v"), boxed(3));
  call(set, "defineSubSet", kSubSetSig, jstr("j"), javaSet);

  jobject found = subSet(set, "j");
  // A Java-implemented set comes back as the same Java object, not wrapped in a new peer.
  EXPECT_TRUE(env()->IsSameObject(found, javaSet));
  // The script multiplies 3 by 5, and the resulting 15 shows in the Java set.
  EXPECT_EQ("", runScript("j.v = j.v * 5;", cVariableSetScope(env(), set)));
  EXPECT_EQ(15, intOf(obj(javaSet, "getVariable", kObjSig, jstr("v"))));
  close(set);
}

TEST_F(VarSetNativesTest, AClosedSetAnswersNothing) {
  jobject parent = newSet();
  close(parent);
  close(parent);  // twice is harmless
  EXPECT_FALSE(defined(parent, "x"));
  EXPECT_EQ(nullptr, get(parent, "x"));
  // Setting a variable on a closed set stores nothing.
  setLocal(parent, "x", boxed(1));
  EXPECT_EQ(nullptr, obj(parent, "getLocalVariables", "()[Ljava/lang/String;"));
  EXPECT_EQ(nullptr, subSet(parent, "s"));
  // A closed parent is no parent.
  jobject child = newSet(parent);
  // The child's native scope is created without a parent.
  EXPECT_EQ(nullptr, cVariableSetScope(env(), child)->parent());
  close(child);
}

TEST_F(VarSetNativesTest, ChildrenKeepTheirParentAlive) {
  jobject parent = newSet();
  setLocal(parent, "x", boxed(9));
  jobject child = newSet(parent);
  // Closing the parent's peer leaves the native parent alive, held by the child, so x still reads
  // as 9.
  close(parent);
  EXPECT_EQ(9, intOf(get(child, "x")));
  close(child);
}

// What the Parser and Strings natives run scripts in for a Java set.
TEST_F(VarSetNativesTest, ScopeOfTakesACountOnTheSetItReturns) {
  jobject set = newSet();
  AbstractVarSet* native = cVariableSetScope(env(), set);
  int before = native->refCount();
  {
    // The ScopePtr holds one extra count while it lives and releases it when the block ends.
    ScopePtr scope = scopeOf(env(), set);
    EXPECT_EQ(native, scope.get());
    EXPECT_EQ(before + 1, native->refCount());
  }
  EXPECT_EQ(before, native->refCount());

  // A Java set is wrapped; the wrapper is new and held only by this ScopePtr, so its count is 1.
  ScopePtr wrapper = scopeOf(env(), newMapSet());
  ASSERT_NE(nullptr, JavaAbstractVariableSetWrapper::fromScope(wrapper.get()));
  EXPECT_EQ(1, wrapper->refCount());
  ScopePtr root = scopeOf(env(), nullptr);
  ASSERT_NE(nullptr, root);
  EXPECT_NE(nullptr, root->get("Infinity")) << "null gives a root scope with the built-ins";

  // As a sub-set, null and a closed set are nothing.
  EXPECT_EQ(nullptr, subSetScopeOf(env(), nullptr));
  close(set);
  EXPECT_EQ(nullptr, subSetScopeOf(env(), set));
}

TEST_F(VarSetNativesTest, ObjectReferencesAreReleasedByClose) {
  // A handle as scripts hand native objects to Java.
  auto* array = new AnyArray();
  // keep holds the first count on the array.
  ObjRef keep(array);
  const ValueMembers& k = javaCache(env()).values;
  // The CObjRef peer is built around a new ObjRef passed as a jlong, which takes the second count.
  jobject ref = env()->NewObject(k.cObjRef, k.cObjRefInit,
                                 static_cast<jlong>(reinterpret_cast<intptr_t>(new ObjRef(array))));
  ASSERT_NE(nullptr, ref);
  EXPECT_EQ(2, array->refCount());
  // The first close releases the peer's count; a second close must not release the count that keep
  // holds.
  close(ref);
  EXPECT_EQ(1, array->refCount());
  close(ref);
  EXPECT_EQ(1, array->refCount());
}

}  // namespace
}  // namespace tessary::testing
