// The built-in function objects of every root scope: eval, and isset (also
// named isDefined).
#ifndef TESSARY_SEL_NATIVE_FUNCTIONS_H_
#define TESSARY_SEL_NATIVE_FUNCTIONS_H_

#include "sel/function.h"

namespace tessary {

// The evaluator recognises isset by this id: its arguments are evaluated
// with undeclared variables allowed.
inline constexpr int OBJ_ISSET_FUNCTION_ID = 9831;

// eval(text): runs text as a script in the caller's current scope, so its
// declarations stay there. Undefined on success; on failure the inner error
// becomes the caller's and its code is returned.
class EvalFunction : public NativeFunction {
 public:
  // eval nested within eval deeper than this fails: each level runs a new
  // parser, which the call-depth limit of one parser does not see.
  static constexpr int kMaxDepth = 16;

  int call(Parser* parser, const Location* location, Any** args, Any** out) override;
  char* toString(Parser* parser) override;
};

// isset(x, ...): true when no argument is undefined.
class IsSetFunction : public NativeFunction {
 public:
  int call(Parser* parser, const Location* location, Any** args, Any** out) override;
  int getObjectID() const override { return OBJ_ISSET_FUNCTION_ID; }
  char* toString(Parser* parser) override;
};

}  // namespace tessary

#endif  // TESSARY_SEL_NATIVE_FUNCTIONS_H_
