// The prototype of patterns (VeskPattern, object id 9223): test and new.
#ifndef TESSARY_SEL_VESK_PATTERN_PROTOTYPE_H_
#define TESSARY_SEL_VESK_PATTERN_PROTOTYPE_H_

#include "sel/builtin_prototype.h"

namespace tessary {

class VeskPatternPrototype : public BuiltinPrototype {
 public:
  VeskPatternPrototype();

  // test(s): whether the whole of s matches. Error objects share the id and
  // reach this prototype too; they have no members here (111).
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
  // new VeskPattern(text): a pattern without flags; 10 when text does not
  // compile.
  int construct(Parser* parser, Any** args, Translatable** out) const override;
};

}  // namespace tessary

#endif  // TESSARY_SEL_VESK_PATTERN_PROTOTYPE_H_
