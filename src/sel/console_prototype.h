// console: script output and the system log (object id 500).
#ifndef TESSARY_SEL_CONSOLE_PROTOTYPE_H_
#define TESSARY_SEL_CONSOLE_PROTOTYPE_H_

#include "sel/builtin_prototype.h"

namespace tessary {

inline constexpr int OBJ_CONSOLE_ID = 500;

class ConsolePrototype : public BuiltinPrototype {
 public:
  ConsolePrototype();

  // log(s) to the system log; print, echo and println to the parser's
  // script output; identity(x) returns a copy of x.
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
  int construct(Parser* parser, Any** args, Translatable** out) const override;
};

// The object behind the root variable console.
class Console : public Translatable {
 public:
  int getObjectID() const override { return OBJ_CONSOLE_ID; }
  char* toString(Parser* parser) override;
};

}  // namespace tessary

#endif  // TESSARY_SEL_CONSOLE_PROTOTYPE_H_
