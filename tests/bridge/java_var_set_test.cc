// Java scopes seen by scripts: every variable operation of the wrapper goes
// to the Java AbstractVariableSet, on the calling thread's environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "bridge/java_var_set.h"
#include "bridge/script_scope.h"
#include "bridge/sel_bridge_fixture.h"
#include "jvm/jvm_environment.h"
#include "sel/var_set.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary::testing {
namespace {

constexpr const char kObjSig[] = "(Ljava/lang/String;)Ljava/lang/Object;";
constexpr const char kSetSig[] = "(Ljava/lang/String;Ljava/lang/Object;)V";
constexpr const char kSubSetSig[] = "(Ljava/lang/String;Lcom/vesk/tessary/sel/AbstractVariableSet;)V";

// A counted scope, released at the end of the test.
struct Scope {
  explicit Scope(AbstractVarSet* s) : set(s) {}
  ~Scope() { releaseRef(set); }
  AbstractVarSet* operator->() const { return set; }
  AbstractVarSet* set;
};

class JavaVarSetTest : public SelBridgeTest {
 protected:
  void SetUp() override {
    SelBridgeTest::SetUp();
    _javaSet = newMapSet();
    setJava("x", boxed(20));
  }

  void setJava(const char* name, jobject value) {
    call(_javaSet, "setVariable", kSetSig, jstr(name), value);
  }
  jobject getJava(const char* name) { return obj(_javaSet, "getVariable", kObjSig, jstr(name)); }
  AbstractVarSet* wrap(jobject javaSet) { return scopeOf(env(), javaSet).release(); }

  jobject _javaSet = nullptr;
};

TEST_F(JavaVarSetTest, AScriptReadsAndWritesTheJavaScope) {
  Scope scope(wrap(_javaSet));
  EXPECT_EQ("", runScript("var y = x * 2; z = 'hi'; n = null; x = x + 1;", scope.set));
  EXPECT_EQ(40, intOf(getJava("y")));
  EXPECT_EQ("hi", str(static_cast<jstring>(getJava("z"))));
  EXPECT_EQ(21, intOf(getJava("x")));
  EXPECT_EQ(nullptr, getJava("n"));
  EXPECT_TRUE(z(_javaSet, "isDefined", "(Ljava/lang/String;)Z", jstr("n")));
}

// Function and block scopes of a run sit below the Java scope: reads go up
// the chain, assignments of outer names reach Java, local definitions stay.
TEST_F(JavaVarSetTest, ScopesBelowReachTheJavaScopeThroughTheChain) {
  Scope wrapper(wrap(_javaSet));
  auto* child = new VarSet(AbstractVarSet::kFunction, wrapper.set);
  holdRef(child);
  Scope local(child);
  EXPECT_EQ("", runScript("var q = x + 1; x = q * 2; q = q + x;", child));
  EXPECT_EQ(42, intOf(getJava("x")));
  EXPECT_EQ(nullptr, getJava("q"));
  ASSERT_NE(nullptr, child->get("q"));
  EXPECT_EQ(63, child->get("q")->getInt32());
}

TEST_F(JavaVarSetTest, NamesJavaDoesNotHaveAreUndefinedButNullIsAValue) {
  Scope scope(wrap(_javaSet));
  setJava("nothing", nullptr);
  EXPECT_EQ(nullptr, scope->get("never"));
  const Any* null = scope->get("nothing");
  ASSERT_NE(nullptr, null);
  EXPECT_EQ(kAnyNull, null->getType());
  EXPECT_NE("", runScript("r = never + 1;", scope.set));
  EXPECT_EQ("", runScript("r = nothing == null;", scope.set));
  jobject r = getJava("r");
  EXPECT_EQ("java.lang.Boolean", r != nullptr ? className(r) : "<null>");
}

// A value get() handed out stays readable after Java changed the variable
// and it was read again: the evaluator may still hold the first answer.
TEST_F(JavaVarSetTest, ValuesReadEarlierStayValid) {
  Scope scope(wrap(_javaSet));
  const Any* first = scope->get("x");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, scope->get("x")) << "an unchanged value is not made again";
  setJava("x", boxed(5));
  const Any* second = scope->get("x");
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(20, first->getInt32());
  EXPECT_EQ(5, second->getInt32());
}

TEST_F(JavaVarSetTest, SubSetsComeFromJavaButCannotBeStoredThere) {
  jobject native = newSet();
  jobject inner = newMapSet();
  call(inner, "setVariable", kSetSig, jstr("v"), boxed(1));
  call(_javaSet, "defineSubSet", kSubSetSig, jstr("c"), native);
  call(_javaSet, "defineSubSet", kSubSetSig, jstr("m"), inner);
  Scope scope(wrap(_javaSet));

  Scope c(scope->getSubSet("c"));
  EXPECT_EQ(cVariableSetScope(env(), native), c.set) << "a CVariableSet gives its own set";
  Scope m(scope->getSubSet("m"));
  ASSERT_NE(nullptr, JavaAbstractVariableSetWrapper::fromScope(m.set));
  ASSERT_NE(nullptr, m->get("v"));
  EXPECT_EQ(1, m->get("v")->getInt32());
  EXPECT_EQ(nullptr, scope->getSubSet("missing"));
  EXPECT_EQ("", runScript("m.v = m.v + 1;", scope.set));
  EXPECT_EQ(2, intOf(obj(inner, "getVariable", kObjSig, jstr("v"))));

  EXPECT_FALSE(scope->define("d", c.set));
  EXPECT_FALSE(scope->set("d", c.set));
  scope->setReadOnly(true);
  std::string log = logText();
  EXPECT_NE(std::string::npos, log.find("Java: LOGIC ERROR: Cannot defind java varset from C")) << log;
  EXPECT_NE(std::string::npos, log.find(" LOGIC ERROR: Cannot defind java varset from C")) << log;
  EXPECT_NE(std::string::npos,
            log.find("Java: LOGIC ERROR: Cannot modify immutability of java varset from C"))
      << log;
  EXPECT_EQ("", runScript("x = 1;", scope.set)) << "read-only is not the wrapper's to set";
  call(native, "close", "()V");
}

TEST_F(JavaVarSetTest, ClearAndUnsetGoToJavaAndNoNamesAreListed) {
  Scope scope(wrap(_javaSet));
  setJava("y", boxed(1));
  scope->clear("y");
  EXPECT_FALSE(z(_javaSet, "isDefined", "(Ljava/lang/String;)Z", jstr("y")));
  char** names = scope->getLocalVariables();
  ASSERT_NE(nullptr, names);
  EXPECT_EQ(nullptr, names[0]);
  AbstractVarSet::freeVariableNames(names);
  scope->clear();
  EXPECT_FALSE(z(_javaSet, "isDefined", "(Ljava/lang/String;)Z", jstr("x")));
}

// Each operation on a Java scope that throws fails, with the exception
// logged and cleared (the fixture fails a test that leaves one pending).
TEST_F(JavaVarSetTest, JavaExceptionsFailTheOperationAndAreCleared) {
  Scope scope(wrap(make("com/vesk/tessary/sel/ThrowingVariableSet", "()V")));
  ASSERT_EQ("", thrownClass());
  EXPECT_EQ(nullptr, scope->get("x"));
  EXPECT_FALSE(env()->ExceptionCheck());
  EXPECT_FALSE(scope->define("x", new Any(1)));
  EXPECT_FALSE(scope->set("x", new Any(1)));
  EXPECT_EQ(nullptr, scope->getSubSet("s"));
  scope->clear("x");
  scope->clear();
  EXPECT_FALSE(env()->ExceptionCheck());
  EXPECT_NE("", runScript("var y = 1;", scope.set));
  EXPECT_FALSE(env()->ExceptionCheck());
  EXPECT_NE(std::string::npos, logText().find("IllegalStateException"));
}

// Values with no Java form fail the write, and Java is not called.
TEST_F(JavaVarSetTest, AValueWithoutAJavaFormFailsTheDefinition) {
  Scope scope(wrap(_javaSet));
  auto* other = new VarSet(AbstractVarSet::kFunction);
  EXPECT_FALSE(scope->define("scope", new Any(new ObjRef(other))));
  EXPECT_EQ(nullptr, getJava("scope"));
}

// The Java Parser's natives run a script over any Java set through the wrapper.
TEST_F(JavaVarSetTest, JavaParsersRunScriptsOverJavaScopes) {
  jobject parser = make("com/vesk/tessary/sel/Parser",
                        "(Ljava/lang/String;Ljava/lang/String;Lcom/vesk/tessary/sel/AbstractVariableSet;)V",
                        jstr("var y = x + 2; x = 'seen';"), jstr("t.js"), nullptr);
  ASSERT_NE(nullptr, parser);
  call(parser, "open", "(Z)V", JNI_FALSE);
  jobject parsed = obj(parser, "parseScript", "()Lcom/vesk/tessary/sel/Result;");
  ASSERT_NE(nullptr, parsed);
  EXPECT_TRUE(z(parsed, "isSuccess", "()Z"));
  jobject ran = obj(parser, "executeScript",
                    "(Lcom/vesk/tessary/Principal;Lcom/vesk/tessary/sel/AbstractVariableSet;)"
                    "Lcom/vesk/tessary/sel/Result;",
                    nullptr, _javaSet);
  ASSERT_NE(nullptr, ran);
  EXPECT_TRUE(z(ran, "isSuccess", "()Z"));
  EXPECT_EQ(22, intOf(getJava("y")));
  EXPECT_EQ("seen", str(static_cast<jstring>(getJava("x"))));
  call(parser, "close", "()V");
}

// A wrapper made on one thread is used on another: each call must take the
// environment of the thread it runs on (the VM checks).
TEST_F(JavaVarSetTest, EachCallUsesTheCallingThreadsEnvironment) {
  AbstractVarSet* scope = wrap(_javaSet);
  int seen = -1;
  bool stored = false;
  std::thread worker([&] {
    JNIEnv* workerEnv = nullptr;
    if (testVm()->AttachCurrentThread(reinterpret_cast<void**>(&workerEnv), nullptr) != JNI_OK)
      return;
    if (const Any* x = scope->get("x")) seen = x->getInt32();
    stored = scope->define("fromThread", new Any(3));
    releaseRef(scope);
    testVm()->DetachCurrentThread();
  });
  worker.join();
  EXPECT_EQ(20, seen);
  EXPECT_TRUE(stored);
  EXPECT_EQ(3, intOf(getJava("fromThread")));
}

}  // namespace
}  // namespace tessary::testing
