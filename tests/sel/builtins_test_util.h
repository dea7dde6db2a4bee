// Calling built-in member functions from tests: arguments are built as
// owned values, the result is kept with its code.
#ifndef TESSARY_TESTS_SEL_BUILTINS_TEST_UTIL_H_
#define TESSARY_TESTS_SEL_BUILTINS_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "mesg/translatable.h"
#include "sel/value_ptr.h"
#include "values/any.h"
#include "values/any_array.h"

namespace tessary::testing {

struct CallResult {
  int rc;
  ValuePtr value;

  // The result's text: a string's or char's own text, else its text form.
  std::string text() const {
    if (value == nullptr) return "(none)";
    if (const char* t = value->getText()) return t;
    char* t = value->toString(nullptr);
    std::string s = t != nullptr ? t : "(no text)";
    std::free(t);
    return s;
  }
};

// Takes the arguments.
inline CallResult callMember(Translatable& prototype, Translatable* self, const char* name,
                             std::initializer_list<Any*> args, Parser* parser = nullptr) {
  std::vector<ValuePtr> owned;
  std::vector<Any*> list;
  for (Any* a : args) {
    owned.emplace_back(a);
    list.push_back(a);
  }
  list.push_back(nullptr);
  Any sentinel;
  Any* out = &sentinel;  // every call must replace it, also on failure
  int rc = prototype.callMemberFn(parser, &out, self, name, list.data());
  if (out == &sentinel) {
    ADD_FAILURE() << name << " left the result slot untouched";
    out = nullptr;
  }
  if (rc != 0) {
    EXPECT_EQ(out, nullptr) << name << " failed with " << rc << " but left a value";
  }
  return {rc, ValuePtr(out)};
}

inline Any* str(const char* text) { return new Any(text); }
inline Any* num(int v) { return new Any(v); }
inline Any* lng(long long v) { return new Any(v); }
inline Any* dbl(double v) { return new Any(v); }
// A string carrying the given subtype (text supplied with a declared type).
inline Any* typedText(const char* text, int subtype) {
  Any* v = new Any(text);
  v->setSubtype(subtype);
  return v;
}
// The array a result value refers to, or none.
inline AnyArray* arrayOfValue(const Any* v) {
  return v != nullptr ? dynamic_cast<AnyArray*>(v->getObjectOf(OBJ_ANYARRAY_ID)) : nullptr;
}
// A new reference value to object.
inline Any* ref(Translatable* object) { return new Any(kAnyReference, object); }

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SEL_BUILTINS_TEST_UTIL_H_
