// JSON: parse and stringify (object id 501).
#ifndef TESSARY_SEL_JSON_PROTOTYPE_H_
#define TESSARY_SEL_JSON_PROTOTYPE_H_

#include "sel/builtin_prototype.h"

namespace tessary {

inline constexpr int OBJ_JSON_ID = 501;

class JSONPrototype : public BuiltinPrototype {
 public:
  JSONPrototype();

  // parse(text) → the object or array the text describes; stringify(x) →
  // the JSON text of x (null when it has none).
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
  int construct(Parser* parser, Any** args, Translatable** out) const override;
};

// An instance; its text form is "null".
class JSON : public Translatable {
 public:
  int getObjectID() const override { return OBJ_JSON_ID; }
  char* toString(Parser* parser) override;
};

}  // namespace tessary

#endif  // TESSARY_SEL_JSON_PROTOTYPE_H_
