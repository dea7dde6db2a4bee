// X: helpers for scripts that search lists and objects (object id 9229).
#ifndef TESSARY_SEL_X_PROTOTYPE_H_
#define TESSARY_SEL_X_PROTOTYPE_H_

#include "sel/builtin_prototype.h"

namespace tessary {

inline constexpr int OBJ_X_ID = 9229;

class XPrototype : public BuiltinPrototype {
 public:
  // X.range allocates what a script asks for; above this it fails with 24.
  static constexpr long long kMaxRange = 10'000'000;

  XPrototype();

  // filterList(list, pattern), findIn(object, listFn, predicate [, default]),
  // versionNumber(v), range(a, b).
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
  int construct(Parser* parser, Any** args, Translatable** out) const override;
};

// An instance; its text form is empty.
class X : public Translatable {
 public:
  int getObjectID() const override { return OBJ_X_ID; }
  char* toString(Parser* parser) override;
};

// The version number of a text: "trunk" is 999999; otherwise the
// dot-separated numbers from the first digit on, in base 100 ("1.2.3" is
// 10203); other characters are skipped.
int versionNumberOf(const char* text);

}  // namespace tessary

#endif  // TESSARY_SEL_X_PROTOTYPE_H_
