// Runs expression-language text for tests: the outcome as text.
#ifndef TESSARY_TESTS_SEL_SCRIPT_RUNNER_H_
#define TESSARY_TESTS_SEL_SCRIPT_RUNNER_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bridge/library_entry.h"
#include "sel/parser.h"
#include "sel/script_output.h"
#include "sel/var_set.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary::testing {

struct Outcome {
  bool ok = false;
  std::string value;   // a text as it is, anything else its text form; "" for none
  std::string kind;    // "int", "long", "float", "double", or the typeof name
  std::string error;   // the error's text form
  int code = 0;        // the error's code
  std::string output;  // script output

  std::string errorType() const { return error.substr(0, error.find(':')); }
};

inline void describe(Outcome& o, Parser& parser, Any* value) {
  if (value == nullptr) return;
  switch (value->getType()) {
    case kAnyInt32: o.kind = "int"; break;
    case kAnyInt64: o.kind = value->getSubtype() == kMtsDate ? "date" : "long"; break;
    case kAnyFloat: o.kind = "float"; break;
    case kAnyDouble: o.kind = "double"; break;
    default: o.kind = value->getTypeOf(&parser);
  }
  if (value->getType() == kAnyString || value->getType() == kAnyChar) {
    o.value = value->getText();
  } else if (char* text = value->toString(&parser)) {
    o.value = text;
    std::free(text);
  }
}

inline void recordError(Outcome& o, const Parser& parser) {
  if (const Error* error = parser.errorObject()) {
    o.error = error->text();
    o.code = error->code();
  }
}

// Runs a script in a new root scope (or scope); the value of its last return.
// The library's layers are wired first, as the library does when it loads.
inline Outcome runScript(const std::string& text, AbstractVarSet* scope = nullptr) {
  composeLibrary();
  Outcome o;
  Parser parser("test", text, 1, 0, false);
  StringOutput output;
  parser.setOutput(&output);
  if (!parser.parseScript()) {
    recordError(o, parser);
    return o;
  }
  AbstractVarSet* root = scope != nullptr ? scope : Parser::buildRootVarSet();
  o.ok = parser.executeScript(nullptr, root);
  ValuePtr result(parser.getReturnValue());
  describe(o, parser, result.get());
  if (!o.ok) recordError(o, parser);
  o.output = output.take();
  if (scope == nullptr) releaseRef(root);
  return o;
}

// Evaluates one expression in a new root scope.
inline Outcome evalExpr(const std::string& text) {
  composeLibrary();
  Outcome o;
  Parser parser("test", text, 1, 0, false);
  if (!parser.parse()) {
    recordError(o, parser);
    return o;
  }
  AbstractVarSet* root = Parser::buildRootVarSet();
  ValuePtr result;
  o.ok = parser.executeExpression(nullptr, root, result);
  if (o.ok) describe(o, parser, result.get());
  else recordError(o, parser);
  releaseRef(root);
  return o;
}

// Table rows for scripts: what the last return gives (kind optional), or the
// error a run fails with (type optional).
struct ScriptCase {
  const char* name;
  const char* script;
  const char* value;
  const char* kind = nullptr;
};

struct FailureCase {
  const char* name;
  const char* script;
  int code;
  const char* type = nullptr;
};

inline void expectReturns(const ScriptCase& c) {
  Outcome o = runScript(c.script);
  ASSERT_TRUE(o.ok) << c.script << "\n" << o.error;
  EXPECT_EQ(c.value, o.value) << c.script;
  if (c.kind != nullptr) {
    EXPECT_EQ(c.kind, o.kind) << c.script;
  }
}

inline void expectFails(const FailureCase& c) {
  Outcome o = runScript(c.script);
  ASSERT_FALSE(o.ok) << c.script << " gave " << o.value;
  EXPECT_EQ(c.code, o.code) << c.script << "\n" << o.error;
  if (c.type != nullptr) {
    EXPECT_EQ(c.type, o.errorType()) << c.script << "\n" << o.error;
  }
}

// Names parameterised tests after their rows.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SEL_SCRIPT_RUNNER_H_
