#include "sel/string_expand.h"

#include <cstdlib>

#include "core/error_codes.h"
#include "core/log.h"
#include "sel/parser.h"
#include "values/any.h"

namespace tessary {

// A block found in the input: where its expression starts and ends, and
// where the text after it resumes.
struct StringExpand::Block {
  size_t open;        // the '<' of the opener
  size_t expression;  // first byte of the expression
  size_t close;       // the '?' of the closing "?>", or npos when it never closes
};

StringExpand::StringExpand(std::string source, std::string input)
    : _source(std::move(source)), _input(std::move(input)), _logLevel(_debug_sel) {
  // Inputs carry passwords often enough: the log gets their size only.
  log(_debug_sel, kTrace, 0, 0, "Created a new StringExpand, source = %s, input of %zu bytes",
      _source.c_str(), _input.size());
}

StringExpand::~StringExpand() = default;

// The next block opening at or after from: "<?" followed by anything but
// '?', or with the double marker "<??".
bool StringExpand::findBlock(size_t from, bool doubleMarker, Block& block) const {
  for (size_t i = _input.find("<?", from); i != std::string::npos; i = _input.find("<?", i + 1)) {
    const bool thirdIsMark = i + 2 < _input.size() && _input[i + 2] == '?';
    if (doubleMarker ? !thirdIsMark : (i + 2 >= _input.size() || thirdIsMark)) continue;
    block.open = i;
    block.expression = i + (doubleMarker ? 3 : 2);
    block.close = std::string::npos;
    // The first "?>" whose '?' is not escaped by a backslash ends it.
    for (size_t j = _input.find("?>", block.expression); j != std::string::npos;
         j = _input.find("?>", j + 1)) {
      if (j == block.expression || _input[j - 1] != '\\') {
        block.close = j;
        break;
      }
    }
    return true;
  }
  return false;
}

bool StringExpand::expand(const Principal* principal, AbstractVarSet* scope, bool checkOnly,
                          bool doubleMarker) {
  _text.clear();
  _error.reset();
  int line = 1;
  int column = 1;
  size_t at = 0;
  // Moves past input up to end, keeping count of lines and columns; text
  // goes to the output, a block's own bytes do not.
  auto moveTo = [&](size_t end, bool copy) {
    for (; at < end; ++at) {
      if (copy) _text.push_back(_input[at]);
      if (_input[at] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
  };
  Block block;
  while (findBlock(at, doubleMarker, block)) {
    moveTo(block.open, true);
    const int expressionColumn = column + static_cast<int>(block.expression - block.open);
    if (block.close == std::string::npos) {
      _error = std::make_unique<Error>(
          Error::kSyntaxError, kErrUnmatchedExpandEnd, "Error: EOF reached before ?>",
          std::vector<Location>{Location(std::make_shared<const std::string>(_source), line,
                                         expressionColumn)});
      return false;
    }
    const std::string expression = _input.substr(block.expression, block.close - block.expression);
    if (!runBlock(principal, scope, checkOnly, expression, line, expressionColumn)) return false;
    if (checkOnly) return true;
    moveTo(block.close + 2, false);
  }
  moveTo(_input.size(), true);
  return true;
}

bool StringExpand::runBlock(const Principal* principal, AbstractVarSet* scope, bool checkOnly,
                            const std::string& expression, int line, int column) {
  log(_logLevel, kTrace, 0, 0, "StringExpand, will run script of %zu bytes", expression.size());
  Parser parser(_source, expression, line, column, false);
  parser.setLogLevel(_logLevel);
  parser.setDebugOutput(_debugOutput);
  parser.setOutput(_output);
  parser.setStepLimit(_stepLimit);
  if (!parser.parse()) {
    log(_logLevel, kTrace, 0, 0, "StringExpand, parser failed");
    _error = std::make_unique<Error>(*parser.errorObject());
    return false;
  }
  log(_logLevel, kTrace, 0, 0, "StringExpand, parse OK");
  if (checkOnly) return true;
  ValuePtr value;
  if (!parser.executeExpression(principal, scope, value)) {
    log(_logLevel, kTrace, 0, 0, "StringExpand, execute failed");
    _error = std::make_unique<Error>(*parser.errorObject());
    return false;
  }
  log(_logLevel, kTrace, 0, 0, "StringExpand, execute OK");
  appendValue(parser, *value);
  return true;
}

void StringExpand::appendValue(Parser& parser, Any& value) {
  const size_t before = _text.size();
  if (!value.isEncoded() && value.getType() == kAnyUndefined) {
    _text += "undefined";
  } else if (const char* text = value.getText()) {
    _text += text;
  } else if (char* form = value.toString(&parser)) {
    _text += form;
    std::free(form);
  } else {
    _text += "null";
  }
  log(_logLevel, kTrace, 0, 0, "StringExpand, result of %zu bytes", _text.size() - before);
}

Any* StringExpand::getResult() {
  Any* result = new Any(_text.c_str());
  _text.clear();
  return result;
}

}  // namespace tessary
