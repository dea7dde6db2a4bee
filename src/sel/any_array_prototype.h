// The prototype of arrays (AnyArray, alias Array): isArray, of, concat,
// slice and join.
#ifndef TESSARY_SEL_ANY_ARRAY_PROTOTYPE_H_
#define TESSARY_SEL_ANY_ARRAY_PROTOTYPE_H_

#include "sel/builtin_prototype.h"

namespace tessary {

class AnyArrayPrototype : public BuiltinPrototype {
 public:
  // Array.of allocates what a script asks for; above this it fails with 24.
  static constexpr long long kMaxNewElements = 10'000'000;

  AnyArrayPrototype();

  // self is an array (held directly, by reference, or the object itself) or
  // the prototype, which stands for an empty array.
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
};

}  // namespace tessary

#endif  // TESSARY_SEL_ANY_ARRAY_PROTOTYPE_H_
