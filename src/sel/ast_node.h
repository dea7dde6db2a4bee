// The syntax tree's base classes and the operator codes.
//
// Every node owns its children (unique_ptr) and its optional location. The
// evaluator walks the tree: expressions through ExprAstNode, statements
// through StmtAstNode; it adds the evaluate and execute operations.
#ifndef TESSARY_SEL_AST_NODE_H_
#define TESSARY_SEL_AST_NODE_H_

#include <memory>
#include <optional>

#include "sel/location.h"
#include "sel/value_ptr.h"

namespace tessary {

class AstDump;
class Parser;

// Operator codes. The tree uses 16-31; the others name the operations the
// evaluator dispatches on (35-37 for '&', '|', '^', 38-39 for '&&', '||').
enum Opcode : int {
  OP_NONE = 0,
  OP_ASSIGN = 1,
  OP_MATCHES = 15,
  OP_ADD = 16,
  OP_SUB = 17,
  OP_MUL = 18,
  OP_DIV = 19,
  OP_MOD = 20,
  OP_LT = 21,
  OP_LE = 22,
  OP_GT = 23,
  OP_GE = 24,
  OP_SHL = 25,
  OP_SHR = 26,
  OP_USHR = 27,
  OP_EQ = 28,
  OP_NE = 29,
  OP_SEQ = 30,
  OP_SNE = 31,
  OP_STRICT_EQUAL = 32,
  OP_STRICT_NOT_EQUAL = 33,
  OP_INSTANCEOF = 34,
  OP_BITWISE_AND = 35,
  OP_BITWISE_OR = 36,
  OP_BITWISE_XOR = 37,
  OP_LOGICAL_AND = 38,
  OP_LOGICAL_OR = 39,
  OP_PRE_INCREMENT = 40,
  OP_DECLARE = 57,
};

// The operator's source text ("+", "!==" ...), or "" for a code without one.
const char* opName(int opcode);

class AstNode {
 public:
  AstNode() = default;
  AstNode(const AstNode&) = delete;
  AstNode& operator=(const AstNode&) = delete;
  virtual ~AstNode() = default;

  // 2 for literals and identifiers, 1 for member dereferences, else 0.
  virtual int getType() const { return 0; }
  virtual bool isIdentifier() const { return false; }
  virtual void dump(AstDump& out, int depth) const = 0;

  const Location* location() const { return _location ? &*_location : nullptr; }
  void setLocation(Location location) { _location.emplace(std::move(location)); }

 private:
  std::optional<Location> _location;
};

class ExprAstNode : public AstNode {
 public:
  // A new plain value, or a reference value to an Assignable, into out.
  // False when the evaluation failed (the parser holds the error, if any).
  virtual bool evaluate(Parser& parser, ValuePtr& out) const = 0;
  // Evaluates and dereferences: a reference to an assignable is read (a
  // failing read is a ReferenceError), anything else is returned as it is.
  virtual bool evaluateToValue(Parser& parser, ValuePtr& out) const;
  // Evaluates for the side effects alone (an expression statement, a loop's
  // update): no result value is made.
  virtual bool evaluateForEffect(Parser& parser) const;
  // The dereferenced value without a copy where it can be read in place (a
  // literal, a variable): valid until holder goes or anything else runs.
  // Otherwise the value is evaluated into holder. None on failure.
  virtual const Any* peekValue(Parser& parser, ValuePtr& holder) const;
  // Evaluates to a boolean (a condition): SyntaxError 97 for anything else.
  // Comparisons and logical operators answer without making a value.
  virtual bool evaluateCondition(Parser& parser, bool& out) const;
  // Evaluating changes nothing (names and literals): an operand beside it
  // may be read in place.
  virtual bool isPure() const { return false; }
};

class OutputStmt;

class StmtAstNode : public AstNode {
 public:
  StmtAstNode();
  ~StmtAstNode() override;

  // Runs the prefix output, then the statement. False when it failed.
  bool execute(Parser& parser) const;
  // The statement declares a block-scoped variable (let) in the scope it
  // runs in: only then does a block need a scope of its own.
  virtual bool declaresLet() const { return false; }

  // Scriptlet text (and expression) written before the statement runs.
  const OutputStmt* prefixOutput() const { return _prefix.get(); }
  void setPrefixOutput(std::unique_ptr<OutputStmt> prefix);

 protected:
  // The statement's own work.
  virtual bool run(Parser& parser) const = 0;
  // Dumps the prefix output, if any, at depth.
  void dumpPrefix(AstDump& out, int depth) const;

 private:
  std::unique_ptr<OutputStmt> _prefix;
};

using ExprPtr = std::unique_ptr<ExprAstNode>;
using StmtPtr = std::unique_ptr<StmtAstNode>;

}  // namespace tessary

#endif  // TESSARY_SEL_AST_NODE_H_
