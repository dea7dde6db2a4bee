// Parser: the token window, errors, entry points and the tree dump.
#include "sel/parser.h"

#include <utility>

#include "core/error_codes.h"
#include "core/log.h"
#include "core/properties.h"
#include "sel/ast_dump.h"
#include "sel/var_set.h"
#include "values/obj_ref.h"

namespace tessary {

Parser::Parser(std::string sourceName, std::string_view source, int firstLine, int firstColumn,
               bool scriptletMode)
    : _sourceName(std::make_shared<const std::string>(std::move(sourceName))),
      _lex(source, firstLine, firstColumn, scriptletMode),
      _maxNesting(s_getIntProperty(kMaxNestingProperty, kDefaultMaxNesting)),
      _logLevel(_debug_sel),
      _maxCallDepth(s_getIntProperty(kMaxCallDepthProperty, kDefaultMaxCallDepth)) {
  if (_maxNesting < 1) _maxNesting = kDefaultMaxNesting;
  if (_maxCallDepth < 1) _maxCallDepth = kDefaultMaxCallDepth;
}

// The window is filled by the entry point, once the mode is known: a JSON
// text reads its first integers as 64-bit too.
void Parser::start(bool json) {
  _jsonMode = json;
  _lex.setLongIntegers(json);
  _t1->setRegexAllowed(!json);
  _lex.nextToken(*_t1);
  setExpectations(*_t1, *_t2);
  _lex.nextToken(*_t2);
  setExpectations(*_t2, *_t3);
  _lex.nextToken(*_t3);
}

Parser::~Parser() {
  releaseRef(_current);
  releaseRef(_root);
}

bool Parser::advance() {
  // Scriptlet text is output only where a statement starts (or a list ends);
  // text met inside a statement would otherwise vanish.
  if (_t1->text().has_value() && !_textTaken && _t1->type() != Token::kEnd) {
    pError("Scriptlet text is allowed only before a statement");
  }
  _lastConsumed = _t1->type() == Token::kPunct ? static_cast<char>(_t1->value().getInt32()) : 0;
  Token* consumed = _t1;
  _t1 = _t2;
  _t2 = _t3;
  _t3 = consumed;
  _textTaken = false;
  setExpectations(*_t2, *_t3);
  _lex.nextToken(*_t3);
  return _t1->type() != Token::kEnd;
}

// A '/' starts a regular expression only where an operand may start; the
// JSON reader never wants one.
void Parser::setExpectations(const Token& previous, Token& next) {
  next.setRegexAllowed(!_jsonMode && Token::regexAllowedAfter(&previous));
}

Location Parser::at(Pos pos) const {
  return Location(_sourceName, pos.line, pos.column == 0 ? 1 : pos.column);
}

bool Parser::expect(char c, std::string_view message) {
  if (!t1Is(c)) {
    pError(message);
    return false;
  }
  advance();
  return true;
}

void Parser::pError(std::string_view message) { pError(message, here()); }

void Parser::pError(std::string_view message, Pos pos) {
  if (!_failed) {
    _error.emplace(ParseError{kErrSyntax, "SyntaxError", std::string(message), at(pos)});
  }
  _failed = true;
}

bool Parser::enterNesting() {
  if (++_nesting <= _maxNesting) return true;
  pError("Nesting too deep");
  return false;
}

bool Parser::finish(bool ok) {
  if (ok && _t1->type() != Token::kEnd) pError("Unexpected input at end");
  if (_failed) {
    _expression.reset();
    _statements.reset();
    return false;
  }
  if (_logLevel == 1) dump();
  return true;
}

bool Parser::parse() {
  start(false);
  _expression = assignment();
  return finish(_expression != nullptr);
}

bool Parser::parseScript() {
  start(false);
  _statements = statementList(StmtListAstNode::kCurrent);
  return finish(_statements != nullptr);
}

bool Parser::parseScriptlet() { return parseScript(); }

std::string Parser::dumpText(bool withLocations) const {
  AstDump out(withLocations);
  if (_expression) _expression->dump(out, 0);
  if (_statements) _statements->dump(out, 0);
  return out.text();
}

void Parser::dump() { trace(2, dumpText(true)); }

void Parser::trace(int level, std::string_view text) {
  if (_traceOut != nullptr) {
    _traceOut->trace(level, text);
    return;
  }
  log(_logLevel, level, 0, 0, "%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace tessary
