// Execution of statements: lists and blocks, declarations, the control
// statements and scriptlet output.
#include "core/error_codes.h"
#include "sel/ast_stmt.h"
#include "sel/eval_util.h"
#include "sel/script_output.h"
#include "sel/var_set.h"

namespace tessary {
namespace {

// A block scope for the life of a statement, closed on every way out. A
// block that declares no let would hold nothing: it gets no scope, which
// saves a scope per loop iteration.
class BlockScope {
 public:
  // A null _parser marks a scope that was never pushed, so the destructor pops only what this
  // object pushed.
  BlockScope(Parser& parser, bool needed) : _parser(needed ? &parser : nullptr) {
    if (_parser != nullptr) _parser->push(AbstractVarSet::kBlock);
  }
  // Copying is disabled, because a copy would pop the same scope a second time.
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;
  ~BlockScope() {
    if (_parser != nullptr) _parser->pop();
  }

 private:
  Parser* _parser;
};

// The scope lasts exactly as long as the statement runs, and it is popped on every path out.
bool runInBlock(Parser& parser, const StmtAstNode& statement) {
  BlockScope scope(parser, statement.declaresLet());
  return statement.execute(parser);
}

// After a loop body: a continue is spent; true when the loop must end
// (a break, which is spent too, or a pending return).
bool loopEnds(Parser& parser) {
  parser.clearFlowFlag(Parser::kContinuePending);
  if (parser.flowFlags() & Parser::kBreakPending) {
    parser.clearFlowFlag(Parser::kBreakPending);
    return true;
  }
  return parser.returnPending();
}

}  // namespace

bool StmtAstNode::execute(Parser& parser) const {
  // A prefix statement runs first; if it fails, the main statement does not run.
  if (_prefix != nullptr && !_prefix->execute(parser)) return false;
  return run(parser);
}

bool OutputStmt::run(Parser& parser) const {
  // Without an output sink the statement fails before it writes anything.
  ScriptOutput* out = parser.output();
  if (out == nullptr) return false;
  // Literal text is written before the expression is evaluated, so it still appears if the
  // evaluation then fails.
  if (_text) out->write(*_text);
  if (_expr == nullptr) return true;
  ValuePtr value;
  if (!_expr->evaluateToValue(parser, value)) return false;
  std::string text;
  appendOutputText(text, parser, *value);
  out->write(text);
  return true;
}

bool StmtListAstNode::entriesDeclareLet() const {
  // A negative _declaresLet means not yet known; the scan runs once, and the result is cached as 0
  // or 1.
  if (_declaresLet < 0) {
    _declaresLet = 0;
    for (const Entry& entry : _entries) {
      if (entry.statement->declaresLet()) _declaresLet = 1;
    }
  }
  return _declaresLet == 1;
}

bool StmtListAstNode::run(Parser& parser) const {
  BlockScope scope(parser, _scope == kBlock && entriesDeclareLet());
  size_t start = 0;
  // Inside a switch body the first entry whose labels contain the value is chosen; if none
  // matches, the loop from the end picks the last default entry.
  if (const Any* sought = parser.soughtCase()) {
    size_t found = _entries.size();
    for (size_t i = 0; i < _entries.size() && found == _entries.size(); ++i) {
      if (_entries[i].labels && _entries[i].labels->contains(*sought)) found = i;
    }
    for (size_t i = _entries.size(); i > 0 && found == _entries.size(); --i) {
      if (_entries[i - 1].isDefault) found = i - 1;
    }
    // The value is cleared before any entry runs, so a nested statement list does not search
    // again.
    parser.setSoughtCase(nullptr);
    // When neither a label nor a default matches, the body does nothing.
    if (found == _entries.size()) return true;
    start = found;
  }
  // Execution falls through from the chosen entry onward, and it stops once any flow flag or a
  // pending return is set.
  for (size_t i = start; i < _entries.size(); ++i) {
    if (!_entries[i].statement->execute(parser)) return false;
    if (parser.flowFlags() != 0 || parser.returnPending()) break;
  }
  return true;
}

bool AssignmentStmtAstNode::run(Parser& parser) const { return _expr->evaluateForEffect(parser); }

bool FlowStmtAstNode::run(Parser& parser) const {
  // Only a flag is set here; loopEnds, or the switch for break, spends it later.
  parser.setFlowFlag(_kind == 10 ? Parser::kBreakPending : Parser::kContinuePending);
  return true;
}

bool ReturnStmtAstNode::run(Parser& parser) const {
  ValuePtr value;
  if (_expr != nullptr && !_expr->evaluateToValue(parser, value)) return false;
  // A return without a value stores a default Any; the parser takes ownership of it.
  parser.setReturnValue(value != nullptr ? value.release() : new Any());
  parser.setReturnPending(true);
  return true;
}

bool LetOrVarAstNode::run(Parser& parser) const {
  ValuePtr value;
  if (_init != nullptr) {
    if (!_init->evaluateToValue(parser, value)) return false;
  } else {
    // A declaration without an initialiser binds an undefined value.
    value.reset(Any::createUndefined());
  }
  // define gets ownership of the value, and only a zero result counts as success.
  return parser.define(_name, value.release(), _scope) == 0;
}

bool IfStmtAstNode::run(Parser& parser) const {
  for (const StmtHelperEntry& branch : _branches) {
    bool taken = true;
    // A branch without a condition is taken; only the first branch taken runs.
    if (branch.condition != nullptr && !expectBoolean(parser, *branch.condition, taken)) return false;
    if (taken) return runInBlock(parser, *branch.statement);
  }
  return true;
}

bool WhileStmtAstNode::run(Parser& parser) const {
  for (;;) {
    // countStep is checked before every iteration, and when it refuses, the loop fails.
    if (!parser.countStep(this)) return false;
    bool more = false;
    if (!expectBoolean(parser, *_condition, more)) return false;
    if (!more) return true;
    if (!runInBlock(parser, *_body)) return false;
    if (loopEnds(parser)) return true;
  }
}

bool DoWhileStmtAstNode::run(Parser& parser) const {
  for (;;) {
    if (!parser.countStep(this)) return false;
    // The body runs once before the condition is first tested.
    if (!runInBlock(parser, body())) return false;
    if (loopEnds(parser)) return true;
    bool more = false;
    if (!expectBoolean(parser, condition(), more)) return false;
    if (!more) return true;
  }
}

bool ForStmtAstNode::run(Parser& parser) const {
  // The scope covers the initialiser and all iterations, so a let declared in the initialiser is
  // shared by every pass.
  BlockScope scope(parser, _init != nullptr && _init->declaresLet());
  if (_init != nullptr && !_init->execute(parser)) return false;
  for (;;) {
    if (!parser.countStep(this)) return false;
    bool more = true;
    if (_condition != nullptr && !expectBoolean(parser, *_condition, more)) return false;
    if (!more) return true;
    if (!_body->execute(parser)) return false;
    if (loopEnds(parser)) return true;
    // The update runs after a continue, but a break or a return skips it.
    if (_update != nullptr && !_update->evaluateForEffect(parser)) return false;
  }
}

bool SwitchStmtAstNode::run(Parser& parser) const {
  ValuePtr value;
  // The discriminant is evaluated before the switch scope is pushed.
  if (!_discriminant->evaluateToValue(parser, value)) return false;
  BlockScope scope(parser, _body->entriesDeclareLet());
  parser.setSoughtCase(std::move(value));
  bool ok = _body->execute(parser);
  // A value no case matched must not reach the next statement list.
  parser.setSoughtCase(nullptr);
  // A break ends only the switch; a continue flag is left for the enclosing loop.
  parser.clearFlowFlag(Parser::kBreakPending);
  return ok;
}

}  // namespace tessary
