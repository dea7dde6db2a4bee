// TraceOutput: where the expression language writes its debug trace.
//
// The lexer and its tokens print through this interface rather than through
// the parser, so the lexer knows nothing of the parser that drives it. The
// parser (the run-time context) implements it over its debug output and
// decides, by level, whether a line is written at all.
#ifndef TESSARY_SEL_TRACE_OUTPUT_H_
#define TESSARY_SEL_TRACE_OUTPUT_H_

#include <string_view>

namespace tessary {

class TraceOutput {
 public:
  virtual ~TraceOutput() = default;
  // One piece of trace text at a level (1 = most detailed); a line ends
  // with '\n'.
  virtual void trace(int level, std::string_view text) = 0;
};

}  // namespace tessary

#endif  // TESSARY_SEL_TRACE_OUTPUT_H_
