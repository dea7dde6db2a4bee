/*
 * Gives scripts the pattern prototype. A member call first resolves its target to a pattern,
 * either the object itself or a value that refers to one, and answers only test, which matches the
 * whole text. Construction compiles the first argument's text with no flags.
 */
#include "sel/vesk_pattern_prototype.h"

#include <cstring>

#include "sel/member_args.h"
#include "sel/vesk_pattern.h"
#include "values/any.h"

namespace tessary {

namespace {

// The pattern behind the target: the object itself or a value referring to it.
const VeskPattern* targetPattern(Translatable* self) {
  if (const VeskPattern* pattern = asPattern(self)) return pattern;
  auto* value = dynamic_cast<Any*>(self);
  // An Error shares the object id, so getObjectOf may return something that is not a pattern;
  // asPattern then gives null, and the call fails with kErrNoSuchFunction.
  return value != nullptr ? asPattern(value->getObjectOf(OBJ_VESKPATTERN_ID)) : nullptr;
}

}  // namespace

VeskPatternPrototype::VeskPatternPrototype()
    : BuiltinPrototype(OBJ_VESKPATTERN_ID, "VeskPattern") {}

int VeskPatternPrototype::callMemberFn(Parser*, Any** out, Translatable* self, const char* name,
                                       Any** args) {
  *out = nullptr;
  const VeskPattern* pattern = targetPattern(self);
  if (pattern == nullptr || name == nullptr || std::strcmp(name, "test") != 0)
    return kErrNoSuchFunction;
  const Any* arg = argAt(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  const char* text = textOf(arg);
  if (text == nullptr) return kErrNotConvertible;
  *out = new Any(pattern->matches(text));
  return 0;
}

int VeskPatternPrototype::construct(Parser*, Any** args, Translatable** out) const {
  *out = nullptr;
  const Any* arg = argAt(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  const char* text = textOf(arg);
  if (text == nullptr) return kErrNotConvertible;
  VeskPattern* pattern = nullptr;
  // Text that does not compile returns create's error code and leaves *out null.
  if (int rc = VeskPattern::create(text, 0, &pattern)) return rc;
  *out = pattern;
  return 0;
}

}  // namespace tessary
