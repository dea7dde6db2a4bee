// Expression nodes: ownership and the tree dump.
#include "sel/ast_expr.h"

#include <cstdlib>
#include <string>

#include "sel/ast_dump.h"
#include "sel/function.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

// Indexed by opcode minus OP_ADD, so the order must follow codes 16 to 31: "+" is OP_ADD and "!=="
// is OP_SNE; a new code in that range needs its entry in the same place.
const char* const kOpNames[] = {"+", "-", "*", "/", "%", "<", "<=", ">", ">=",
                                "<<", ">>", ">>>", "==", "!=", "===", "!=="};

std::string quoted(std::string_view op) { return "'" + std::string(op) + "'"; }

}  // namespace

const char* opName(int opcode) {
  // For example OP_LT (21) gives index 5, "<". Codes outside 16 to 31 go through the switch, and
  // any code not listed gives "".
  if (opcode >= OP_ADD && opcode <= OP_SNE) return kOpNames[opcode - OP_ADD];
  switch (opcode) {
    case OP_ASSIGN: return "=";
    case OP_INSTANCEOF: return "instanceof";
    case OP_BITWISE_AND: return "&";
    case OP_BITWISE_OR: return "|";
    case OP_BITWISE_XOR: return "^";
    case OP_LOGICAL_AND: return "&&";
    case OP_LOGICAL_OR: return "||";
    default: return "";
  }
}

void LiteralAstNode::dump(AstDump& out, int depth) const {
  std::string text;
  // A string shows its raw text in double quotes; anything else other than undefined is rendered
  // through a copy's toString, whose buffer is freed, and a null result prints as empty.
  if (_kind == Token::kString) {
    text = std::string("string: \"") + _value.getText() + "\"";
  } else if (_kind == Token::kLiteralUndefined) {
    text = "literal: undefined";
  } else {
    Any copy(_value);
    char* s = copy.toString(nullptr);
    text = std::string("literal: ") + (s != nullptr ? s : "");
    std::free(s);
  }
  out.line(depth, text, location());
}

void IdentAstNode::dump(AstDump& out, int depth) const {
  out.line(depth, "identifier: '" + _name + "'", location());
}

// The node holds one count on the function for its lifetime; the destructor releases it.
ObjectAstNode::ObjectAstNode(Function* function) : _function(function) { holdRef(function); }

ObjectAstNode::~ObjectAstNode() { releaseRef(_function); }

void ObjectAstNode::dump(AstDump& out, int depth) const {
  std::string params;
  // Parameters are joined with ", ", so a function f with a and b dumps as "function: f(a, b)".
  for (const std::string& p : _function->params()) params += (params.empty() ? "" : ", ") + p;
  out.line(depth, "function: " + _function->name() + "(" + params + ")", location());
  out.label(depth + 1, "body:");
  _function->body().dump(out, depth + 2);
}

void ObjectFactoryAstNode::dump(AstDump& out, int depth) const {
  out.line(depth, _kind == kObject ? "object:" : "array:", location());
  for (const Entry& e : _entries) {
    // A named entry (object literal) gets a label line with its value two levels down; an unnamed
    // one (array literal) sits one level down.
    if (e.name) {
      out.label(depth + 1, "\"" + *e.name + "\":");
      e.value->dump(out, depth + 2);
    } else {
      e.value->dump(out, depth + 1);
    }
  }
}

void MemberDerefAstNode::dump(AstDump& out, int depth) const {
  out.line(depth, "'.' property dereference", location());
  _object->dump(out, depth + 1);
  _member->dump(out, depth + 1);
}

void ArrayDerefAstNode::dump(AstDump& out, int depth) const {
  out.line(depth, "'[' array/map dereference", location());
  _base->dump(out, depth + 1);
  // Each bracket gets its position, so a[i][j] dumps as "index 0: " and "index 1: ".
  for (size_t i = 0; i < _indexes.size(); ++i) {
    out.label(depth + 1, "index " + std::to_string(i) + ": ");
    _indexes[i]->dump(out, depth + 2);
  }
}

void FnCallAstNode::dump(AstDump& out, int depth) const {
  // A new call names its class in the header line; any other call shows "call:", and its callee
  // goes under a "function:" label with the name, which is empty for a plain call.
  out.line(depth, _isNew ? "call: new '" + _name + "'" : std::string("call:"), location());
  if (_callee) {
    out.label(depth + 1, "function: " + _name);
    _callee->dump(out, depth + 2);
  }
  // An empty argument list still gets a line, so a dump shows that there were no arguments.
  if (_args.empty()) out.label(depth + 1, "arg <no arguments>");
  for (size_t i = 0; i < _args.size(); ++i) {
    out.label(depth + 1, "arg " + std::to_string(i) + ": ");
    _args[i]->dump(out, depth + 2);
  }
}

void ConditionalExpressionAstNode::dump(AstDump& out, int depth) const {
  out.line(depth, "'?' conditional", location());
  _condition->dump(out, depth + 1);
  _whenTrue->dump(out, depth + 1);
  _whenFalse->dump(out, depth + 1);
}

void BinaryExprAstNode::dump(AstDump& out, int depth) const {
  out.line(depth, label(), location());
  _left->dump(out, depth + 1);
  _right->dump(out, depth + 1);
}

std::string AssignmentExprAstNode::label() const {
  // A compound assignment appends "=" to the operator's text, so OP_ADD gives "'+=' assign".
  return opcode() == OP_ASSIGN ? "'=' assign" : quoted(std::string(opName(opcode())) + "=") + " assign";
}
std::string LogicalOrAstNode::label() const { return "'||' logical or"; }
std::string LogicalAndAstNode::label() const { return "'&&' logical and"; }
std::string BitwiseOrAstNode::label() const { return "'|' bitwise or"; }
std::string BitwiseXorAstNode::label() const { return "'^' bitwise xor"; }
std::string BitwiseAndAstNode::label() const { return "'&' bitwise and"; }
// The symbol comes from opName, so OP_SEQ gives "'===' equal" and OP_GE gives "'>=' compare".
std::string EqualsAstNode::label() const { return quoted(opName(opcode())) + " equal"; }
std::string CompareAstNode::label() const { return quoted(opName(opcode())) + " compare"; }
std::string ShiftAstNode::label() const { return quoted(opName(opcode())) + " shift"; }
std::string AddAstNode::label() const { return quoted(opName(opcode())) + " additive"; }
std::string MulAstNode::label() const { return quoted(opName(opcode())) + " multiplicative"; }

void UnaryExprAstNode::dump(AstDump& out, int depth) const {
  out.line(depth, label(), location());
  _operand->dump(out, depth + 1);
}

std::string NegativeAstNode::label() const { return "'-' negative"; }
std::string BooleanNotAstNode::label() const { return "'!' logical not"; }
std::string BitwiseNotAstNode::label() const { return "'~' bitwise not"; }
std::string TypeofAstNode::label() const { return "'typeof'"; }

std::string IncDecAstNode::label() const {
  // Only the sign of delta counts: delta 1 with prefix gives "'++' pre increment", and delta -1
  // without prefix gives "'--' post decrement".
  return std::string(_delta > 0 ? "'++' " : "'--' ") + (_prefix ? "pre" : "post") +
         (_delta > 0 ? " increment" : " decrement");
}

}  // namespace tessary
