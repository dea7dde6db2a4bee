// Math: the mathematical functions and constants (object id 9230).
#ifndef TESSARY_SEL_JS_MATH_H_
#define TESSARY_SEL_JS_MATH_H_

#include "sel/builtin_prototype.h"

namespace tessary {

inline constexpr int OBJ_JSMATH_ID = 9230;

class JSMathPrototype : public BuiltinPrototype {
 public:
  JSMathPrototype();

  // Every argument is a number or floating-point text; anything else, or a
  // missing argument, gives 24. Results are doubles.
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
  // E, LN2, LN10, LOG2E, LOG10E, PI, SQRT1_2, SQRT2.
  int getField(Parser* parser, Any** out, const char* name) const override;
  // new Math(): a JSMath.
  int construct(Parser* parser, Any** args, Translatable** out) const override;
};

// An instance: its calls go to the prototype's functions.
class JSMath : public Translatable {
 public:
  int getField(Parser* parser, Any** out, const char* name) const override;
  int getObjectID() const override { return OBJ_JSMATH_ID; }
  char* toString(Parser* parser) override;
};

}  // namespace tessary

#endif  // TESSARY_SEL_JS_MATH_H_
