// The prototypes of plain values: string methods (Any, id 1000) and the
// String object's static members.
#ifndef TESSARY_SEL_ANY_PROTOTYPE_H_
#define TESSARY_SEL_ANY_PROTOTYPE_H_

#include "sel/builtin_prototype.h"

namespace tessary {

class AnyPrototype : public BuiltinPrototype {
 public:
  AnyPrototype();

  // The string members on a string or char value. A value holding a Java
  // object gives 16, every other target 111.
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;

 protected:
  explicit AnyPrototype(const char* name);
};

// "String": fromCharCode and fromCodePoint, and the string members.
class AnyStringPrototype : public AnyPrototype {
 public:
  AnyStringPrototype();

  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
};

}  // namespace tessary

#endif  // TESSARY_SEL_ANY_PROTOTYPE_H_
