// A started library whose natives are registered (they live in the test
// program), with helpers to call Java from the tests of the expression
// language's bindings.
#ifndef TESSARY_TESTS_BRIDGE_SEL_BRIDGE_FIXTURE_H_
#define TESSARY_TESTS_BRIDGE_SEL_BRIDGE_FIXTURE_H_

#include <jni.h>

#include <string>
#include <vector>

#include "bridge/jvm_fixture.h"

namespace tessary {
class AbstractVarSet;
}

namespace tessary::testing {

class SelBridgeTest : public StartedLibraryTest {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Instance calls by name and signature; an exception stays pending.
  jmethodID method(jobject obj, const char* name, const char* sig) const;
  jobject obj(jobject o, const char* name, const char* sig, ...) const;
  jboolean z(jobject o, const char* name, const char* sig, ...) const;
  void call(jobject o, const char* name, const char* sig, ...) const;
  // new className(args) of the constructor signature.
  jobject make(const char* className, const char* sig, ...) const;

  // A new CVariableSet, empty, under parent (a CVariableSet, or null).
  jobject newSet(jobject parent = nullptr) const;
  jobject newMapSet() const { return make("com/vesk/tessary/sel/MapVariableSet", "()V"); }
  jobject boxed(int value) const;
  // The int of an Integer; -999999 for anything else (the class name is reported).
  int intOf(jobject value) const;
  std::vector<std::string> strings(jobject array) const;

  // The class name of the pending exception, cleared; "" when none.
  std::string thrownClass() const;

  // Runs a script with scope as its root; the error text when it fails, ""
  // when it succeeds.
  static std::string runScript(const char* code, AbstractVarSet* scope);
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_BRIDGE_SEL_BRIDGE_FIXTURE_H_
