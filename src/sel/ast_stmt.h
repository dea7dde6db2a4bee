// Statement nodes of the syntax tree.
#ifndef TESSARY_SEL_AST_STMT_H_
#define TESSARY_SEL_AST_STMT_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sel/ast_node.h"
#include "values/any.h"

namespace tessary {

// Scriptlet output: literal text and/or an expression whose value is written.
class OutputStmt : public StmtAstNode {
 public:
  explicit OutputStmt(std::optional<std::string> text) : _text(std::move(text)) {}
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  void setExpression(ExprPtr expr) { _expr = std::move(expr); }
  const std::optional<std::string>& text() const { return _text; }
  const ExprAstNode* expression() const { return _expr.get(); }

 private:
  std::optional<std::string> _text;
  ExprPtr _expr;
};

// The values of one statement's case labels.
class LabelList {
 public:
  LabelList() = default;
  LabelList(const LabelList&) = delete;
  LabelList& operator=(const LabelList&) = delete;
  ~LabelList();

  void add(Any* value) { _values.push_back(value); }  // takes it
  bool contains(const Any& value) const;
  const std::vector<Any*>& values() const { return _values; }

 private:
  std::vector<Any*> _values;
};

class StmtListAstNode : public StmtAstNode {
 public:
  // 0: runs in the current scope; 1: a braced block with its own scope.
  enum Scope : int { kCurrent = 0, kBlock = 1 };
  struct Entry {
    StmtPtr statement;
    std::unique_ptr<LabelList> labels;  // none when the statement has no case label
    bool isDefault = false;
  };
  explicit StmtListAstNode(Scope scope) : _scope(scope) {}
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  void add(StmtPtr statement, std::unique_ptr<LabelList> labels = nullptr, bool isDefault = false) {
    _entries.push_back({std::move(statement), std::move(labels), isDefault});
  }
  Scope scope() const { return _scope; }
  void setScope(Scope scope) { _scope = scope; }
  // One of the entries declares a let in the list's scope.
  bool entriesDeclareLet() const;
  const std::vector<Entry>& entries() const { return _entries; }

 private:
  Scope _scope;
  std::vector<Entry> _entries;
  mutable int _declaresLet = -1;  // worked out on first run
};

// An expression statement (not only assignments).
class AssignmentStmtAstNode : public StmtAstNode {
 public:
  explicit AssignmentStmtAstNode(ExprPtr expr) : _expr(std::move(expr)) {}
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  const ExprAstNode& expression() const { return *_expr; }

 private:
  ExprPtr _expr;
};

// break (kind 10) or continue (kind 13): the keywords' token kinds.
class FlowStmtAstNode : public StmtAstNode {
 public:
  explicit FlowStmtAstNode(int kind) : _kind(kind) {}
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  int kind() const { return _kind; }

 private:
  int _kind;
};

class ReturnStmtAstNode : public StmtAstNode {
 public:
  explicit ReturnStmtAstNode(ExprPtr expr) : _expr(std::move(expr)) {}
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  const ExprAstNode& expression() const { return *_expr; }

 private:
  ExprPtr _expr;
};

// One declared variable: let (scope 1, the current scope) or var (scope 2,
// the nearest function scope), with its initial value or none.
class LetOrVarAstNode : public StmtAstNode {
 public:
  enum Scope : int { kLet = 1, kVar = 2 };
  LetOrVarAstNode(std::string name, ExprPtr init, Scope scope)
      : _name(std::move(name)), _init(std::move(init)), _scope(scope) {}
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  const std::string& name() const { return _name; }
  const ExprAstNode* initialValue() const { return _init.get(); }
  Scope scope() const { return _scope; }
  bool declaresLet() const override { return _scope == kLet; }

 private:
  std::string _name;
  ExprPtr _init;
  Scope _scope;
};

// One branch of an if chain: its condition (none for the else) and statement.
struct StmtHelperEntry {
  ExprPtr condition;
  StmtPtr statement;
};

class IfStmtAstNode : public StmtAstNode {
 public:
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  void add(ExprPtr condition, StmtPtr statement) {
    _branches.push_back({std::move(condition), std::move(statement)});
  }
  const std::vector<StmtHelperEntry>& branches() const { return _branches; }

 private:
  std::vector<StmtHelperEntry> _branches;
};

class WhileStmtAstNode : public StmtAstNode {
 public:
  WhileStmtAstNode(ExprPtr condition, StmtPtr body)
      : _condition(std::move(condition)), _body(std::move(body)) {}
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  const ExprAstNode& condition() const { return *_condition; }
  const StmtAstNode& body() const { return *_body; }

 protected:
  void dumpAs(AstDump& out, int depth, const char* label) const;

 private:
  ExprPtr _condition;
  StmtPtr _body;
};

// The body runs once before the condition is first tested.
class DoWhileStmtAstNode : public WhileStmtAstNode {
 public:
  using WhileStmtAstNode::WhileStmtAstNode;
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
};

class ForStmtAstNode : public StmtAstNode {
 public:
  ForStmtAstNode(StmtPtr init, ExprPtr condition, ExprPtr update, StmtPtr body)
      : _init(std::move(init)),
        _condition(std::move(condition)),
        _update(std::move(update)),
        _body(std::move(body)) {}
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  const StmtAstNode& init() const { return *_init; }
  const ExprAstNode& condition() const { return *_condition; }
  const ExprAstNode& update() const { return *_update; }
  const StmtAstNode& body() const { return *_body; }

 private:
  StmtPtr _init;
  ExprPtr _condition;
  ExprPtr _update;
  StmtPtr _body;
};

class SwitchStmtAstNode : public StmtAstNode {
 public:
  SwitchStmtAstNode(ExprPtr discriminant, std::unique_ptr<StmtListAstNode> body)
      : _discriminant(std::move(discriminant)), _body(std::move(body)) {}
  void dump(AstDump& out, int depth) const override;
  bool run(Parser& parser) const override;
  const ExprAstNode& discriminant() const { return *_discriminant; }
  const StmtListAstNode& body() const { return *_body; }

 private:
  ExprPtr _discriminant;
  std::unique_ptr<StmtListAstNode> _body;
};

}  // namespace tessary

#endif  // TESSARY_SEL_AST_STMT_H_
