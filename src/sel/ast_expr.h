// Expression nodes of the syntax tree.
#ifndef TESSARY_SEL_AST_EXPR_H_
#define TESSARY_SEL_AST_EXPR_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sel/ast_node.h"
#include "sel/token.h"
#include "values/any.h"

namespace tessary {

class Function;

// A literal token's kind and value (a REGEX value shares its pattern).
class LiteralAstNode : public ExprAstNode {
 public:
  LiteralAstNode(Token::Type kind, const Any& value) : _kind(kind), _value(value) {}
  int getType() const override { return 2; }
  void dump(AstDump& out, int depth) const override;
  const Any* peekValue(Parser& parser, ValuePtr& holder) const override;
  bool isPure() const override { return true; }
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  bool evaluateToValue(Parser& parser, ValuePtr& out) const override;
  Token::Type kind() const { return _kind; }
  const Any& value() const { return _value; }

 private:
  Token::Type _kind;
  Any _value;
};

class IdentAstNode : public ExprAstNode {
 public:
  explicit IdentAstNode(std::string name);
  int getType() const override { return 2; }
  bool isIdentifier() const override { return true; }
  void dump(AstDump& out, int depth) const override;
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  // Reads the name without building a place for it.
  bool evaluateToValue(Parser& parser, ValuePtr& out) const override;
  const Any* peekValue(Parser& parser, ValuePtr& holder) const override;
  bool isPure() const override { return true; }
  // The variable's own value when the name is no prototype's, or none;
  // forWrite: only a value that may be changed where it is stored.
  Any* variableSlot(Parser& parser, bool forWrite = false) const;
  const std::string& name() const { return _name; }

  // The prototype registered under the name, or none; remembered until the
  // registry changes, so most names cost one compare.
  Translatable* prototype() const;

 private:
  std::string _name;
  uint32_t _hash;  // the scopes' hash of the name
  mutable unsigned _registryGeneration = 0;
  mutable Translatable* _prototype = nullptr;
};

// A constant object: the function of a function expression or declaration.
// Holds one count of it.
class ObjectAstNode : public ExprAstNode {
 public:
  explicit ObjectAstNode(Function* function);
  ~ObjectAstNode() override;
  void dump(AstDump& out, int depth) const override;
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  Function* function() const { return _function; }

 private:
  Function* _function;
};

// An object literal (kind 1, every entry named) or array literal (kind 2).
class ObjectFactoryAstNode : public ExprAstNode {
 public:
  enum Kind : int { kObject = 1, kArray = 2 };
  struct Entry {
    std::optional<std::string> name;
    ExprPtr value;
  };
  explicit ObjectFactoryAstNode(Kind kind) : _kind(kind) {}
  void dump(AstDump& out, int depth) const override;
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  void add(std::optional<std::string> name, ExprPtr value) {
    _entries.push_back({std::move(name), std::move(value)});
  }
  Kind kind() const { return _kind; }
  const std::vector<Entry>& entries() const { return _entries; }

 private:
  Kind _kind;
  std::vector<Entry> _entries;
};

// object.member
class MemberDerefAstNode : public ExprAstNode {
 public:
  MemberDerefAstNode(ExprPtr object, ExprPtr member)
      : _object(std::move(object)), _member(std::move(member)) {}
  int getType() const override { return 1; }
  void dump(AstDump& out, int depth) const override;
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  const ExprAstNode& object() const { return *_object; }
  const ExprAstNode& member() const { return *_member; }

 private:
  ExprPtr _object;
  ExprPtr _member;
};

// base[i][j]...: the indexes of consecutive brackets, in order.
class ArrayDerefAstNode : public ExprAstNode {
 public:
  explicit ArrayDerefAstNode(ExprPtr base) : _base(std::move(base)) {}
  void dump(AstDump& out, int depth) const override;
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  void addIndex(ExprPtr index) { _indexes.push_back(std::move(index)); }
  const ExprAstNode& base() const { return *_base; }
  const std::vector<ExprPtr>& indexes() const { return _indexes; }

 private:
  ExprPtr _base;
  std::vector<ExprPtr> _indexes;
};

// A call. Plain call: no name, callee = the function value. Method call:
// name = the method, callee = the object. new: the new flag, name = the
// dotted class name, no callee.
class FnCallAstNode : public ExprAstNode {
 public:
  FnCallAstNode(bool isNew, std::string name, ExprPtr callee)
      : _isNew(isNew), _name(std::move(name)), _callee(std::move(callee)) {}
  void dump(AstDump& out, int depth) const override;
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  void addArgument(ExprPtr arg) { _args.push_back(std::move(arg)); }
  bool isNew() const { return _isNew; }
  const std::string& name() const { return _name; }
  const ExprAstNode* callee() const { return _callee.get(); }
  const std::vector<ExprPtr>& arguments() const { return _args; }

 private:
  struct CallTarget;
  class Arguments;
  void calleeByName(Parser& parser, CallTarget& call) const;
  bool fallBack(Parser& parser, bool hadError, CallTarget& call) const;
  bool dispatch(Parser& parser, CallTarget& call, Arguments& args, bool isSetCall,
                bool missingName, ValuePtr& out) const;
  int callMember(Parser& parser, CallTarget& call, Arguments& args, Any** result) const;

  bool _isNew;
  std::string _name;
  ExprPtr _callee;
  std::vector<ExprPtr> _args;
};

class ConditionalExpressionAstNode : public ExprAstNode {
 public:
  ConditionalExpressionAstNode(ExprPtr condition, ExprPtr whenTrue, ExprPtr whenFalse)
      : _condition(std::move(condition)),
        _whenTrue(std::move(whenTrue)),
        _whenFalse(std::move(whenFalse)) {}
  void dump(AstDump& out, int depth) const override;
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  const ExprAstNode& condition() const { return *_condition; }
  const ExprAstNode& whenTrue() const { return *_whenTrue; }
  const ExprAstNode& whenFalse() const { return *_whenFalse; }

 private:
  ExprPtr _condition;
  ExprPtr _whenTrue;
  ExprPtr _whenFalse;
};

class BinaryExprAstNode : public ExprAstNode {
 public:
  BinaryExprAstNode(ExprPtr left, ExprPtr right, int opcode)
      : _left(std::move(left)), _right(std::move(right)), _opcode(opcode) {}
  void dump(AstDump& out, int depth) const override;
  const ExprAstNode& left() const { return *_left; }
  const ExprAstNode& right() const { return *_right; }
  int opcode() const { return _opcode; }

  // The two operator engines: both operands evaluated to values, left first.
  bool mathOp(Parser& parser, int opcode, ValuePtr& out) const;
  bool bitOp(Parser& parser, int opcode, ValuePtr& out) const;
  // A comparison's outcome straight into out, as mathOp would give it.
  bool compareOp(Parser& parser, int opcode, bool& out) const;

 protected:
  // The node's dump label, e.g. "'+' additive".
  virtual std::string label() const = 0;

 private:
  ExprPtr _left;
  ExprPtr _right;
  int _opcode;
};

// t = v, or with the opcode of an arithmetic operator, t op= v.
class AssignmentExprAstNode : public BinaryExprAstNode {
 public:
  AssignmentExprAstNode(ExprPtr left, ExprPtr right, int opcode = OP_ASSIGN)
      : BinaryExprAstNode(std::move(left), std::move(right), opcode) {}
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  bool evaluateForEffect(Parser& parser) const override;

 protected:
  std::string label() const override;

 private:
  // The assignment proper; out, when given, receives a copy of the value.
  bool assign(Parser& parser, ValuePtr* out) const;
  // t = v and t op= v where t names a variable, without building a place.
  bool assignVariable(Parser& parser, ValuePtr* out, bool& ok) const;
  bool appendInPlace(Parser& parser, const IdentAstNode& target, ValuePtr* out, bool& ok) const;
};

// The binary node classes; each is its own type so that the evaluator can
// give each its own evaluate.
#define TESSARY_SEL_BINARY_NODE(Name, Opcode)                                  \
  class Name : public BinaryExprAstNode {                                      \
   public:                                                                     \
    Name(ExprPtr left, ExprPtr right, int opcode = Opcode)                     \
        : BinaryExprAstNode(std::move(left), std::move(right), opcode) {}      \
    bool evaluate(Parser& parser, ValuePtr& out) const override;               \
    bool isPure() const override { return left().isPure() && right().isPure(); } \
                                                                               \
   protected:                                                                  \
    std::string label() const override;                                        \
  };
TESSARY_SEL_BINARY_NODE(BitwiseOrAstNode, OP_BITWISE_OR)
TESSARY_SEL_BINARY_NODE(BitwiseXorAstNode, OP_BITWISE_XOR)
TESSARY_SEL_BINARY_NODE(BitwiseAndAstNode, OP_BITWISE_AND)
TESSARY_SEL_BINARY_NODE(ShiftAstNode, OP_SHL)
TESSARY_SEL_BINARY_NODE(AddAstNode, OP_ADD)
TESSARY_SEL_BINARY_NODE(MulAstNode, OP_MUL)
#undef TESSARY_SEL_BINARY_NODE

// The nodes that give booleans, and answer conditions without making one.
#define TESSARY_SEL_CONDITION_NODE(Name, Opcode)                               \
  class Name : public BinaryExprAstNode {                                      \
   public:                                                                     \
    Name(ExprPtr left, ExprPtr right, int opcode = Opcode)                     \
        : BinaryExprAstNode(std::move(left), std::move(right), opcode) {}      \
    bool evaluate(Parser& parser, ValuePtr& out) const override;               \
    bool evaluateCondition(Parser& parser, bool& out) const override;          \
    bool isPure() const override { return left().isPure() && right().isPure(); } \
                                                                               \
   protected:                                                                  \
    std::string label() const override;                                        \
  };
TESSARY_SEL_CONDITION_NODE(LogicalOrAstNode, OP_LOGICAL_OR)
TESSARY_SEL_CONDITION_NODE(LogicalAndAstNode, OP_LOGICAL_AND)
TESSARY_SEL_CONDITION_NODE(EqualsAstNode, OP_EQ)
TESSARY_SEL_CONDITION_NODE(CompareAstNode, OP_LT)
#undef TESSARY_SEL_CONDITION_NODE

class UnaryExprAstNode : public ExprAstNode {
 public:
  explicit UnaryExprAstNode(ExprPtr operand) : _operand(std::move(operand)) {}
  void dump(AstDump& out, int depth) const override;
  const ExprAstNode& operand() const { return *_operand; }

 protected:
  virtual std::string label() const = 0;

 private:
  ExprPtr _operand;
};

#define TESSARY_SEL_UNARY_NODE(Name)                                           \
  class Name : public UnaryExprAstNode {                                       \
   public:                                                                     \
    explicit Name(ExprPtr operand) : UnaryExprAstNode(std::move(operand)) {}   \
    bool evaluate(Parser& parser, ValuePtr& out) const override;               \
                                                                               \
   protected:                                                                  \
    std::string label() const override;                                        \
  };
TESSARY_SEL_UNARY_NODE(NegativeAstNode)
TESSARY_SEL_UNARY_NODE(BitwiseNotAstNode)
TESSARY_SEL_UNARY_NODE(TypeofAstNode)
#undef TESSARY_SEL_UNARY_NODE

class BooleanNotAstNode : public UnaryExprAstNode {
 public:
  explicit BooleanNotAstNode(ExprPtr operand) : UnaryExprAstNode(std::move(operand)) {}
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  bool evaluateCondition(Parser& parser, bool& out) const override;

 protected:
  std::string label() const override;
};

// ++ and -- (prefix or postfix) add delta to the operand.
class IncDecAstNode : public UnaryExprAstNode {
 public:
  IncDecAstNode(ExprPtr operand, bool prefix, int delta)
      : UnaryExprAstNode(std::move(operand)), _prefix(prefix), _delta(delta) {}
  bool isPrefix() const { return _prefix; }
  int delta() const { return _delta; }
  bool evaluate(Parser& parser, ValuePtr& out) const override;
  bool evaluateForEffect(Parser& parser) const override;

 private:
  // A numeric variable updated where it is stored; false when the fast way
  // does not apply (the caller then takes the general one).
  bool updateInPlace(Parser& parser, ValuePtr* out, bool& ok) const;

 public:

 protected:
  std::string label() const override;

 private:
  bool _prefix;
  int _delta;
};

class IncrementAstNode : public IncDecAstNode {
 public:
  IncrementAstNode(ExprPtr operand, bool prefix) : IncDecAstNode(std::move(operand), prefix, 1) {}
};

class DecrementAstNode : public IncDecAstNode {
 public:
  DecrementAstNode(ExprPtr operand, bool prefix) : IncDecAstNode(std::move(operand), prefix, -1) {}
};

}  // namespace tessary

#endif  // TESSARY_SEL_AST_EXPR_H_
