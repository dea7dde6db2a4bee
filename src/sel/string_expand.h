// StringExpand: fills the <? expression ?> blocks of a text (or, with the
// double marker, the <?? expression ?> blocks) with the values of their
// expressions, evaluated in a scope. Configuration texts, messages and
// command lines carry variables this way.
#ifndef TESSARY_SEL_STRING_EXPAND_H_
#define TESSARY_SEL_STRING_EXPAND_H_

#include <memory>
#include <string>

#include "sel/script_error.h"
#include "sel/value_ptr.h"

namespace tessary {

class AbstractVarSet;
class Parser;
class Principal;
class ScriptOutput;

class StringExpand {
 public:
  StringExpand(std::string source, std::string input);
  StringExpand(const StringExpand&) = delete;
  StringExpand& operator=(const StringExpand&) = delete;
  ~StringExpand();

  // The parsers made for the blocks get this log level and debug output
  // (default: the sel category's level, no output); script output of the
  // expressions (console.print) goes to output.
  void setLogLevel(int level) { _logLevel = level; }
  void setDebugOutput(ScriptOutput* out) { _debugOutput = out; }
  void setOutput(ScriptOutput* out) { _output = out; }
  // A step budget for each block's evaluation (0: none); see Parser.
  void setStepLimit(unsigned long long steps) { _stepLimit = steps; }

  // Builds the output. True when every block parsed (and, unless checkOnly,
  // evaluated); otherwise the output holds the text up to the failing block
  // and error() says why.
  bool expand(const Principal* principal, AbstractVarSet* scope, bool checkOnly,
              bool doubleMarker);

  // The output as a new string value; the output is emptied.
  Any* getResult();
  const std::string& output() const { return _text; }
  const Error* error() const { return _error.get(); }

 private:
  struct Block;
  bool findBlock(size_t from, bool doubleMarker, Block& block) const;
  bool runBlock(const Principal* principal, AbstractVarSet* scope, bool checkOnly,
                const std::string& expression, int line, int column);
  void appendValue(Parser& parser, Any& value);

  std::string _source;
  std::string _input;
  std::string _text;
  std::unique_ptr<Error> _error;
  int _logLevel;
  ScriptOutput* _debugOutput = nullptr;
  ScriptOutput* _output = nullptr;
  unsigned long long _stepLimit = 0;
};

}  // namespace tessary

#endif  // TESSARY_SEL_STRING_EXPAND_H_
