// Parser: the expression rules, from assignment down to primaries.
#include <string>
#include <utility>

#include "sel/function.h"
#include "sel/parser.h"
#include "sel/parser_nesting.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

// A class name after 'new' longer than this is refused.
constexpr size_t kMaxClassName = 255;

// Lists the token types that primary() turns straight into a LiteralAstNode: strings, the numeric
// kinds, booleans, regular expressions, null and undefined. Any other token type has to be handled
// by another branch of primary() or the parse fails there.
bool isLiteralToken(Token::Type t) {
  switch (t) {
    case Token::kString:
    case Token::kDouble:
    case Token::kFloat:
    case Token::kInteger:
    case Token::kLongInteger:
    case Token::kBool:
    case Token::kRegex:
    case Token::kLiteralNull:
    case Token::kLiteralUndefined:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Compound assignment (t += v) keeps its operator in the node rather than
// building t = t + v: the target is then evaluated once (a[i++] += 1).
ExprPtr Parser::assignment() {
  // Each assignment level is counted against the nesting limit. When the guard refuses, the rule
  // fails.
  NestingGuard guard(*this);
  if (!guard.ok()) return nullptr;
  // The left side is parsed as a full conditional expression, so nothing here checks that it can
  // be assigned to.
  ExprPtr target = conditional();
  if (!target) {
    // Only the first error is kept. If conditional() already recorded one, this message is
    // dropped.
    pError("Expression expected on left side of '='");
    return nullptr;
  }
  // The node is placed at the operator token, not at the start of the target.
  const Pos location = here();
  const int op = pAssignment();
  if (op == OP_NONE) return target;
  // The right side recurses into assignment(), which makes assignment right-associative: a = b = c
  // becomes a = (b = c).
  ExprPtr value = assignment();
  if (!value) {
    pError("Expression expected on the right side of '='");
    return nullptr;
  }
  return makeAt<AssignmentExprAstNode>(location, std::move(target), std::move(value), op);
}

// When t1 starts an assignment operator, this consumes its tokens and returns its opcode.
// Otherwise it consumes nothing and returns OP_NONE. For example, '==' gives OP_NONE here and is
// never eaten as an assignment.
int Parser::pAssignment() {
  if (t1Is('=') && !t2Is('=')) {
    advance();
    return OP_ASSIGN;
  }
  // A compound form needs exactly one '=' after its character. In '+==', t3 is also '=', so that
  // text is no compound operator and nothing is consumed.
  if (!t2Is('=') || t3Is('=')) return OP_NONE;
  int op = OP_NONE;
  if (t1Is('+')) op = OP_ADD;
  if (t1Is('-')) op = OP_SUB;
  if (t1Is('*')) op = OP_MUL;
  if (t1Is('/')) op = OP_DIV;
  if (t1Is('%')) op = OP_MOD;
  // '+=' is two tokens ('+' then '='), so both are consumed.
  if (op != OP_NONE) {
    advance();
    advance();
  }
  return op;
}

ExprPtr Parser::conditional() {
  // binary(kLogicalOr) takes every binary operator, from || down to the multiplicative ones.
  ExprPtr condition = binary(kLogicalOr);
  if (!condition) {
    pError("Expression expected");
    return nullptr;
  }
  if (!t1Is('?')) return condition;
  const Pos location = here();
  advance();
  // The guard is taken after the '?', so each nested conditional counts once against the nesting
  // limit.
  NestingGuard guard(*this);
  if (!guard.ok()) return nullptr;
  // The middle branch is a conditional, not an assignment. In a ? b = 1 : c, the parse stops at
  // '=' and reports the missing ':'.
  ExprPtr whenTrue = conditional();
  if (!whenTrue) return nullptr;
  if (!expect(':', "Expected ':' after 'expression ? expression ")) return nullptr;
  // The false branch is an assignment, so a ? b : c ? d : e nests to the right, and a ? b : c = 1
  // assigns only in that branch.
  ExprPtr whenFalse = assignment();
  if (!whenFalse) {
    pError("Expected assignment expression after ':' in '?' operator");
    return nullptr;
  }
  return makeAt<ConditionalExpressionAstNode>(location, std::move(condition), std::move(whenTrue),
                                              std::move(whenFalse));
}

// The level chooses the node class. Equality and the levels below it also pass the opcode, to tell
// == from ===, << from >>, and so on. binary() never calls this with level 0, so the default case
// is only reached for kMultiplicative.
ExprPtr Parser::makeBinary(const BinaryOp& op, ExprPtr left, ExprPtr right) {
  ExprPtr l = std::move(left);
  ExprPtr r = std::move(right);
  switch (op.level) {
    case kLogicalOr: return std::make_unique<LogicalOrAstNode>(std::move(l), std::move(r));
    case kLogicalAnd: return std::make_unique<LogicalAndAstNode>(std::move(l), std::move(r));
    case kBitOr: return std::make_unique<BitwiseOrAstNode>(std::move(l), std::move(r));
    case kBitXor: return std::make_unique<BitwiseXorAstNode>(std::move(l), std::move(r));
    case kBitAnd: return std::make_unique<BitwiseAndAstNode>(std::move(l), std::move(r));
    case kEquality: return std::make_unique<EqualsAstNode>(std::move(l), std::move(r), op.opcode);
    case kRelational: return std::make_unique<CompareAstNode>(std::move(l), std::move(r), op.opcode);
    case kShift: return std::make_unique<ShiftAstNode>(std::move(l), std::move(r), op.opcode);
    case kAdditive: return std::make_unique<AddAstNode>(std::move(l), std::move(r), op.opcode);
    default: return std::make_unique<MulAstNode>(std::move(l), std::move(r), op.opcode);
  }
}

// A single '|' or '&' is bitwise, a pair logical; '<' or '>' followed by the
// same character is a shift; an operator character followed by '=' is left
// to the assignment (except ==, != and the relational <= and >=).
Parser::BinaryOp Parser::scanBinary() const {
  // Only punctuation can start a binary operator. Identifiers, keywords and literals end the
  // chain.
  if (_t1->type() != Token::kPunct) return {};
  // A punctuation token holds its character as an int32 value.
  switch (static_cast<char>(_t1->value().getInt32())) {
    case '|': return t2Is('|') ? BinaryOp{kLogicalOr, OP_LOGICAL_OR, 2} : BinaryOp{kBitOr, OP_BITWISE_OR, 1};
    case '&': return t2Is('&') ? BinaryOp{kLogicalAnd, OP_LOGICAL_AND, 2} : BinaryOp{kBitAnd, OP_BITWISE_AND, 1};
    case '^': return {kBitXor, OP_BITWISE_XOR, 1};
    case '=':
      if (!t2Is('=')) return {};
      // For '===', three tokens give OP_SEQ. A lone '=' gives level 0, which leaves it to
      // pAssignment().
      return t3Is('=') ? BinaryOp{kEquality, OP_SEQ, 3} : BinaryOp{kEquality, OP_EQ, 2};
    case '!':
      if (!t2Is('=')) return {};
      return t3Is('=') ? BinaryOp{kEquality, OP_SNE, 3} : BinaryOp{kEquality, OP_NE, 2};
    case '<':
      if (t2Is('<')) return {kShift, OP_SHL, 2};
      return t2Is('=') ? BinaryOp{kRelational, OP_LE, 2} : BinaryOp{kRelational, OP_LT, 1};
    case '>':
      // For '>>>', all three tokens are consumed as OP_USHR.
      if (t2Is('>')) return t3Is('>') ? BinaryOp{kShift, OP_USHR, 3} : BinaryOp{kShift, OP_SHR, 2};
      return t2Is('=') ? BinaryOp{kRelational, OP_GE, 2} : BinaryOp{kRelational, OP_GT, 1};
    default: break;
  }
  // For a += 1, this returns level 0 at '+'. binary() then stops and hands '+=' to pAssignment().
  if (t2Is('=')) return {};
  if (t1Is('+')) return {kAdditive, OP_ADD, 1};
  if (t1Is('-')) return {kAdditive, OP_SUB, 1};
  if (t1Is('*')) return {kMultiplicative, OP_MUL, 1};
  if (t1Is('/')) return {kMultiplicative, OP_DIV, 1};
  if (t1Is('%')) return {kMultiplicative, OP_MOD, 1};
  return {};
}

// Operators of one level associate to the left: a - b - c is (a - b) - c.
ExprPtr Parser::binary(int minLevel) {
  ExprPtr left = binaryOperand(minLevel);
  if (!left) return nullptr;
  // Each operator of the chain is counted through chain. When addLink() refuses, the parse fails.
  ChainDepth chain(*this);
  for (;;) {
    const BinaryOp op = scanBinary();
    // Level 0 (no operator) is always below minLevel, which is at least 1, so it also ends the
    // loop.
    if (op.level < minLevel) return left;
    const Pos location = here();
    for (int i = 0; i < op.tokens; ++i) advance();
    if (!chain.addLink()) return nullptr;
    // The right operand starts at op.level + 1, so a following operator of the same level is left
    // to this loop. For a - b - c, binary(10) returns just b, and the loop then builds (a - b) -
    // c.
    ExprPtr right = binary(op.level + 1);
    if (!right) return nullptr;
    left = makeBinary(op, std::move(left), std::move(right));
    // The node is placed at its operator.
    left->setLocation(at(location));
  }
}

// typeof takes a relational expression (typeof a + b is typeof (a + b)) and
// may stand wherever one may; tighter operators take unary operands only.
ExprPtr Parser::binaryOperand(int minLevel) {
  // typeof is only taken where the relational level is still open. In a == typeof b, the right
  // side is binary(7), so typeof is accepted. In typeof a == b, the operand binary(7) stops before
  // '==', so the result is (typeof a) == b.
  if (_t1->type() != Token::kKeywordTypeof || minLevel > kRelational) return unary();
  const Pos location = here();
  advance();
  NestingGuard guard(*this);
  if (!guard.ok()) return nullptr;
  ExprPtr operand = binary(kRelational);
  if (!operand) return nullptr;
  return makeAt<TypeofAstNode>(location, std::move(operand));
}

// At most one prefix operator. ++ and -- (prefix or postfix) need their two
// characters adjacent, so 1 - -1 subtracts and a + +b adds. A postfix
// operator binds tighter than the prefix one: -x++ is -(x++).
ExprPtr Parser::unary() {
  const Pos location = here();
  char prefix = 0;
  // A '+' or '-' counts as ++ or -- only when the same character follows with no space.
  if ((t1Is('+') || t1Is('-')) && t2Adjacent(static_cast<char>(_t1->value().getInt32()))) {
    // 'I' and 'D' are internal markers for the prefix increment and decrement. They cannot collide
    // with the single-character operators below.
    prefix = t1Is('+') ? 'I' : 'D';
    advance();
    advance();
  } else if (t1Is('-') || t1Is('!') || t1Is('~') || t1Is('+')) {
    prefix = static_cast<char>(_t1->value().getInt32());
    advance();
  }
  // unary() does not recurse. After one prefix operator, the operand must be a primary expression.
  ExprPtr operand = primaryExpression();
  if (!operand) {
    pError("Primary expression expected");
    return nullptr;
  }
  operand = postfixOperator(std::move(operand));
  switch (prefix) {
    case 'I': return makeAt<IncrementAstNode>(location, std::move(operand), true);
    case 'D': return makeAt<DecrementAstNode>(location, std::move(operand), true);
    case '-': return makeAt<NegativeAstNode>(location, std::move(operand));
    case '!': return makeAt<BooleanNotAstNode>(location, std::move(operand));
    case '~': return makeAt<BitwiseNotAstNode>(location, std::move(operand));
    // A unary '+' builds no node: the operand is returned as it is.
    default: return operand;
  }
}

ExprPtr Parser::postfixOperator(ExprPtr operand) {
  const bool increment = t1Is('+') && t2Adjacent('+');
  const bool decrement = t1Is('-') && t2Adjacent('-');
  if (!increment && !decrement) return operand;
  const Pos location = here();
  advance();
  advance();
  // false marks the postfix form. The prefix form in unary() passes true.
  if (increment) return makeAt<IncrementAstNode>(location, std::move(operand), false);
  return makeAt<DecrementAstNode>(location, std::move(operand), false);
}

ExprPtr Parser::prePrimaryExpression() {
  // This is used for the head of a chain and for each member after '.', so a member may itself be
  // any primary, such as a parenthesized expression.
  return _t1->type() == Token::kKeywordNew ? newExpression() : primary();
}

// The first '.' always dereferences a member; a later '.name(' is a method
// call on the chain so far; '(' calls the chain's value; consecutive '[...]'
// share one node.
ExprPtr Parser::primaryExpression() {
  ExprPtr expr = prePrimaryExpression();
  if (!expr) return nullptr;
  ChainDepth chain(*this);
  // openIndex points into the ArrayDerefAstNode that expr owns, as long as '[...]' links follow
  // one another. So a[1][2] is one node with two indexes, while a[1].b[2] is two nodes.
  ArrayDerefAstNode* openIndex = nullptr;
  bool firstDot = true;
  for (;;) {
    const Pos location = here();
    // Each link is placed at its '.', '[' or '(' token.
    if (!t1Is('.') && !t1Is('[') && !t1Is('(')) return expr;
    if (!chain.addLink()) return nullptr;
    if (t1Is('[')) {
      advance();
      ExprPtr index = assignment();
      if (!index) return nullptr;
      if (!expect(']', "']' expected")) return nullptr;
      if (openIndex == nullptr) {
        auto node = makeAt<ArrayDerefAstNode>(location, std::move(expr));
        openIndex = node.get();
        expr = std::move(node);
      }
      openIndex->addIndex(std::move(index));
      continue;
    }
    // Any '.' or '(' ends the run of indexes, so a later '[' opens a new node.
    openIndex = nullptr;
    if (t1Is('(')) {
      // This is a call of the chain's value: no name, and not a 'new'.
      auto call = makeAt<FnCallAstNode>(location, false, std::string(), std::move(expr));
      if (!arguments(*call)) return nullptr;
      expr = std::move(call);
      continue;
    }
    advance();  // '.'
    // In a.b.c(1), the second dot finds ident and '('. That builds a call named c on a.b. In
    // a.f(1), the first dot builds a.f as a member deref, and the following '(' calls that value.
    if (!firstDot && _t1->type() == Token::kIdent && t2Is('(')) {
      auto call = makeAt<FnCallAstNode>(location, false, _t1->value().getText(), std::move(expr));
      // This consumes the method name; arguments() consumes the '('.
      advance();
      if (!arguments(*call)) return nullptr;
      expr = std::move(call);
      continue;
    }
    firstDot = false;
    ExprPtr member = prePrimaryExpression();
    if (!member) return nullptr;
    expr = makeAt<MemberDerefAstNode>(location, std::move(expr), std::move(member));
  }
}

ExprPtr Parser::newExpression() {
  const Pos location = here();
  advance();
  if (_t1->type() != Token::kIdent) {
    pError("Expected class name after 'new'");
    return nullptr;
  }
  std::string name = _t1->value().getText();
  advance();
  // Dotted class names are joined into one string, such as a.b.C. The length is checked as each
  // part is added.
  while (t1Is('.') && _t2->type() == Token::kIdent) {
    name += '.';
    name += _t2->value().getText();
    advance();
    advance();
    if (name.size() > kMaxClassName) {
      pError("Class name after 'new' is too long");
      return nullptr;
    }
  }
  // The callee expression is null and the class is given by name; true marks 'new'. A 'new X'
  // without parentheses fails in arguments().
  auto call = makeAt<FnCallAstNode>(location, true, std::move(name), nullptr);
  if (!arguments(*call)) return nullptr;
  return call;
}

// Arguments are assignments separated by commas. In f(a,), the expression after the comma meets
// ')', and unary() reports "Primary expression expected".
bool Parser::arguments(FnCallAstNode& call) {
  if (!expect('(', "Expected ')' after arguments")) return false;
  if (t1Is(')')) {
    advance();
    return true;
  }
  for (;;) {
    ExprPtr arg = assignment();
    if (!arg) return false;
    call.addArgument(std::move(arg));
    if (t1Is(')')) {
      advance();
      return true;
    }
    if (!expect(',', "Expected ')' after arguments")) return false;
  }
}

ExprPtr Parser::primary() {
  const Pos location = here();
  const Token::Type type = _t1->type();
  if (isLiteralToken(type)) {
    // The literal node keeps the token's type along with its value, so the evaluator can tell, for
    // example, an integer from a long integer.
    auto node = makeAt<LiteralAstNode>(location, type, _t1->value());
    advance();
    return node;
  }
  if (type == Token::kIdent) {
    auto node = makeAt<IdentAstNode>(location, _t1->value().getText());
    advance();
    return node;
  }
  if (type == Token::kKeywordFunction) {
    advance();
    // An anonymous function: the name is empty.
    Function* function = pFunction(location, std::string());
    if (function == nullptr) return nullptr;
    return makeAt<ObjectAstNode>(location, function);
  }
  if (t1Is('{')) return jsObject();
  if (t1Is('[')) return jsArray();
  // This returns none without recording an error. Callers such as unary() record the message.
  if (!t1Is('(')) return nullptr;
  advance();
  ExprPtr inner = assignment();
  if (!inner) return nullptr;
  if (!expect(')', "Expected ')'")) return nullptr;
  // Parentheses build no node: the inner expression is returned with its own location.
  return inner;
}

ExprPtr Parser::jsObject() {
  auto node = makeAt<ObjectFactoryAstNode>(here(), ObjectFactoryAstNode::kObject);
  advance();
  if (t1Is('}')) {
    advance();
    return node;
  }
  for (;;) {
    // Member names must be string tokens. An unquoted name, a number, or a '}' after a trailing
    // comma fails here.
    if (_t1->type() != Token::kString) {
      pError("Member name as quoted string expected in object");
      return nullptr;
    }
    std::string name = _t1->value().getText();
    advance();
    if (!expect(':', "Expected ':' between member name and value")) return nullptr;
    ExprPtr value = assignment();
    if (!value) {
      if (!_failed) pError("Expected primary expression in object creation");
      return nullptr;
    }
    node->add(std::move(name), std::move(value));
    if (t1Is('}')) {
      advance();
      return node;
    }
    if (!expect(',', "Expected '}' to end object. Were there too many commas?")) return nullptr;
  }
}

ExprPtr Parser::jsArray() {
  auto node = makeAt<ObjectFactoryAstNode>(here(), ObjectFactoryAstNode::kArray);
  advance();
  if (t1Is(']')) {
    advance();
    return node;
  }
  for (;;) {
    ExprPtr value = assignment();
    if (!value) {
      if (!_failed) pError("Expected primary expression in array creation");
      return nullptr;
    }
    // An element has no name, which is how the factory node tells array entries from object
    // members.
    node->add(std::nullopt, std::move(value));
    if (t1Is(']')) {
      advance();
      return node;
    }
    // A leading or doubled comma, as in [,1], fails, because assignment() finds no primary there.
    if (!expect(',', "Expected ']' to end array. Were there too many or too few commas?"))
      return nullptr;
  }
}

// After 'function' (and its name): the parameter list and the body.
Function* Parser::pFunction(Pos location, std::string name) {
  // The caller has already consumed 'function' and any name. location is where 'function' stood.
  if (!expect('(', "Argument list starting with '(' expected after 'function <functionName>'"))
    return nullptr;
  std::vector<std::string> params;
  if (!parameters(params)) return nullptr;
  if (!expect('{', "Expected '{' to start body of function after arguments")) return nullptr;
  std::unique_ptr<StmtListAstNode> body = statementList(StmtListAstNode::kCurrent);
  if (!body) return nullptr;
  if (!expect('}', "Expected '}' to terminate body of function")) return nullptr;
  // This returns a newly allocated Function that owns the body. Its name is empty for an anonymous
  // function.
  return new Function(std::move(name), std::move(params), std::move(body), at(location));
}

bool Parser::parameters(std::vector<std::string>& params) {
  if (t1Is(')')) {
    advance();
    return true;
  }
  // An empty list is '()'. Otherwise every entry must be an identifier. Repeated names are not
  // checked here.
  if (_t1->type() != Token::kIdent) {
    pError("variable name expected after 'function <functionName> ('");
    return false;
  }
  for (;;) {
    params.emplace_back(_t1->value().getText());
    advance();
    if (t1Is(')')) {
      advance();
      return true;
    }
    if (!expect(',', "Expected ')' after arguments")) return false;
    // After each comma another identifier must follow, so (a,) fails here.
    if (_t1->type() != Token::kIdent) {
      pError("variable name expected in argument list");
      return false;
    }
  }
}

}  // namespace tessary
