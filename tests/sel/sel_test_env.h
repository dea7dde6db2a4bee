// What the tests that run scripts need of the library's start: the wiring of
// the expression language that the composition root does in the shared
// library, without the Java side.
#ifndef TESSARY_TESTS_SEL_SEL_TEST_ENV_H_
#define TESSARY_TESTS_SEL_SEL_TEST_ENV_H_

#include "mesg/translatable.h"
#include "sel/assignable.h"
#include "sel/function.h"
#include "sel/prototype_registry.h"
#include "values/script_hooks.h"
#include "values/value_xlators.h"

namespace tessary::test {

inline void wireExpressionLanguage() {
  setValueReleaser(&releaseValue);
  setFunctionCaster(&Function::fromObject);
  setAssignableResolver(&Assignable::resolveInto);
  setPrototypeFinder(&PrototypeRegistry::prototypeValue);
  setClassNamer(&PrototypeRegistry::className);
}

}  // namespace tessary::test

#endif  // TESSARY_TESTS_SEL_SEL_TEST_ENV_H_
