// The debug text a Java caller asked for (a log level on a Parser or an
// expansion): the parser's debug output and its trace, collected for the
// Result rather than written to the log, where script texts do not belong.
#ifndef TESSARY_BRIDGE_DEBUG_BUFFER_H_
#define TESSARY_BRIDGE_DEBUG_BUFFER_H_

#include <string_view>

#include "sel/script_output.h"
#include "sel/trace_output.h"

namespace tessary {

class DebugBuffer : public StringOutput, public TraceOutput {
 public:
  // Keeps trace at level and above (1 is the most detailed).
  explicit DebugBuffer(int level) : _level(level) {}
  void trace(int level, std::string_view text) override {
    if (level >= _level) write(text);
  }

 private:
  int _level;
};

}  // namespace tessary

#endif  // TESSARY_BRIDGE_DEBUG_BUFFER_H_
