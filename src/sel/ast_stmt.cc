// Statement nodes: ownership, case labels and the tree dump.
#include "sel/ast_stmt.h"

#include <cstdlib>
#include <string>

#include "sel/ast_dump.h"
#include "sel/token.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

// Builds the label line of a statement-list entry: "case...", then each label value's text form
// after a space, then " default" when set. Labels 1 and 2 with the default flag give "case... 1 2
// default"; a null list gives just "case..." plus the default part.
std::string labelText(const LabelList* labels, bool isDefault) {
  std::string text = "case...";
  if (labels != nullptr) {
    for (Any* v : labels->values()) {
      // toString returns heap text, which is freed below; a null result adds only the space.
      char* s = v->toString(nullptr);
      text += ' ';
      text += s != nullptr ? s : "";
      std::free(s);
    }
  }
  if (isDefault) text += " default";
  return text;
}

}  // namespace

StmtAstNode::StmtAstNode() = default;
StmtAstNode::~StmtAstNode() = default;

void StmtAstNode::setPrefixOutput(std::unique_ptr<OutputStmt> prefix) { _prefix = std::move(prefix); }

// Every statement dump calls this first, so a scriptlet output prefix prints at the same depth,
// ahead of the statement's own line.
void StmtAstNode::dumpPrefix(AstDump& out, int depth) const {
  if (_prefix) _prefix->dump(out, depth);
}

void OutputStmt::dump(AstDump& out, int depth) const {
  // The heading shows whether an expression is attached; any literal text follows in quotes, and
  // the expression dumps one level deeper.
  std::string text = _expr ? "<output expr>" : "<output>";
  if (_text) text += " \"" + *_text + "\"";
  out.line(depth, text, location());
  if (_expr) _expr->dump(out, depth + 1);
}

// The list owns every value passed to add, so each one gets a single releaseRef here.
LabelList::~LabelList() {
  for (Any* v : _values) releaseRef(v);
}

// A linear scan using Any's equality; an empty list never matches.
bool LabelList::contains(const Any& value) const {
  for (const Any* v : _values) {
    if (*v == value) return true;
  }
  return false;
}

void StmtListAstNode::dump(AstDump& out, int depth) const {
  dumpPrefix(out, depth);
  out.line(depth, "'{' statement list", location());
  for (const Entry& e : _entries) {
    // A label line appears only for entries that carry case labels or the default mark, one level
    // below the list and before the entry's statement.
    if (e.labels || e.isDefault) out.label(depth + 1, labelText(e.labels.get(), e.isDefault));
    e.statement->dump(out, depth + 1);
  }
}

void AssignmentStmtAstNode::dump(AstDump& out, int depth) const {
  dumpPrefix(out, depth);
  out.line(depth, "assignment statement", location());
  _expr->dump(out, depth + 1);
}

void FlowStmtAstNode::dump(AstDump& out, int depth) const {
  dumpPrefix(out, depth);
  // Only the break token kind prints 'break'; every other kind prints 'continue'.
  out.line(depth, _kind == Token::kKeywordBreak ? "'break'" : "'continue'", location());
}

void ReturnStmtAstNode::dump(AstDump& out, int depth) const {
  dumpPrefix(out, depth);
  out.line(depth, "return", location());
  _expr->dump(out, depth + 1);
}

void LetOrVarAstNode::dump(AstDump& out, int depth) const {
  dumpPrefix(out, depth);
  out.line(depth, std::string(_scope == kLet ? "let" : "var") + " statement", location());
  out.label(depth + 1, "identifier: '" + _name + "'");
  if (_init) _init->dump(out, depth + 1);
}

void IfStmtAstNode::dump(AstDump& out, int depth) const {
  dumpPrefix(out, depth);
  out.line(depth, "'if'", location());
  // Branches print in the order they were added; a branch without a condition is shown as the
  // else.
  for (const StmtHelperEntry& b : _branches) {
    if (b.condition) {
      out.label(depth + 1, "expr: ");
      b.condition->dump(out, depth + 2);
    } else {
      out.label(depth + 1, "expr: <else>");
    }
    out.label(depth + 1, "stmt:");
    b.statement->dump(out, depth + 2);
  }
}

// Shared with the do-while node, which differs only in the heading label it passes.
void WhileStmtAstNode::dumpAs(AstDump& out, int depth, const char* label) const {
  dumpPrefix(out, depth);
  out.line(depth, label, location());
  out.label(depth + 1, "expr: ");
  _condition->dump(out, depth + 2);
  out.label(depth + 1, "stmt:");
  _body->dump(out, depth + 2);
}

void WhileStmtAstNode::dump(AstDump& out, int depth) const { dumpAs(out, depth, "'while'"); }

void DoWhileStmtAstNode::dump(AstDump& out, int depth) const { dumpAs(out, depth, "'do-while'"); }

void ForStmtAstNode::dump(AstDump& out, int depth) const {
  dumpPrefix(out, depth);
  out.line(depth, "'for'", location());
  out.label(depth + 1, "init: ");
  _init->dump(out, depth + 2);
  out.label(depth + 1, "condition: ");
  _condition->dump(out, depth + 2);
  out.label(depth + 1, "final: ");
  _update->dump(out, depth + 2);
  out.label(depth + 1, "stmt:");
  _body->dump(out, depth + 2);
}

void SwitchStmtAstNode::dump(AstDump& out, int depth) const {
  dumpPrefix(out, depth);
  out.line(depth, "'switch'", location());
  out.label(depth + 1, "expr: ");
  _discriminant->dump(out, depth + 2);
  out.label(depth + 1, "stmt:");
  _body->dump(out, depth + 2);
}

}  // namespace tessary
