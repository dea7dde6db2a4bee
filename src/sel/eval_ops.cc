// The operator engines: arithmetic and comparison over numbers, booleans
// and strings; bitwise and shift operators over integers.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/error_codes.h"
#include "sel/ast_expr.h"
#include "sel/eval_util.h"
#include "sel/lex.h"

namespace tessary {
namespace {

// Only the five arithmetic opcodes pass; anything else counts as a comparison, so this test relies
// on OP_ADD through OP_MOD being numbered consecutively.
bool isArithmetic(int op) { return op >= OP_ADD && op <= OP_MOD; }

// Widening order of the numeric kinds; booleans count as ints.
enum Width : int { kNotNumeric = 0, kInt = 1, kLong = 2, kFloat = 3, kDouble = 4 };

// An encoded value is never numeric, whatever type it carries; booleans rank with 32-bit ints, so
// true + 1 is computed at kInt width.
Width widthOf(const Any& v) {
  if (v.isEncoded()) return kNotNumeric;
  switch (v.getType()) {
    case kAnyBool:
    case kAnyInt32:
      return kInt;
    case kAnyInt64:
      return kLong;
    case kAnyFloat:
      return kFloat;
    case kAnyDouble:
      return kDouble;
    default:
      return kNotNumeric;
  }
}

// Reads the integer kinds and booleans as 64-bit (true gives 1); every other type reads as 0, so
// callers only pass values whose width is kInt or kLong.
long long asLong(const Any& v) {
  switch (v.getType()) {
    case kAnyBool:
      return v.getBool() ? 1 : 0;
    case kAnyInt32:
      return v.getInt32();
    case kAnyInt64:
      return v.getInt64();
    default:
      return 0;
  }
}

// Integer kinds are widened through asLong, so a 64-bit value above 2^53 may lose low bits here.
double asDouble(const Any& v) {
  switch (v.getType()) {
    case kAnyFloat:
      return v.getFloat();
    case kAnyDouble:
      return v.getDouble();
    default:
      return static_cast<double>(asLong(v));
  }
}

// One comparison routine for each numeric width and for strcmp results; the strict and loose
// equality opcodes compare the same way here because type identity is checked earlier.
template <class T>
bool compare(int op, T a, T b) {
  switch (op) {
    case OP_LT: return a < b;
    case OP_LE: return a <= b;
    case OP_GT: return a > b;
    case OP_GE: return a >= b;
    case OP_EQ: case OP_SEQ: return a == b;
    default: return a != b;  // OP_NE, OP_SNE
  }
}

// Integer arithmetic in T's width with two's-complement wrap; division and
// remainder by zero, and the one quotient that overflows, are range errors.
template <class T>
bool integerMath(int op, T a, T b, T& out) {
  using U = std::make_unsigned_t<T>;
  switch (op) {
    // The sum, difference and product are taken in the unsigned type, where overflow wraps instead
    // of being undefined; for int, INT_MAX + 1 comes back as INT_MIN.
    case OP_ADD: out = static_cast<T>(static_cast<U>(a) + static_cast<U>(b)); return true;
    case OP_SUB: out = static_cast<T>(static_cast<U>(a) - static_cast<U>(b)); return true;
    case OP_MUL: out = static_cast<T>(static_cast<U>(a) * static_cast<U>(b)); return true;
    case OP_DIV:
      // INT_MIN / -1 would be INT_MAX + 1, which does not fit, so it fails like a zero divisor.
      if (b == 0 || (a == std::numeric_limits<T>::min() && b == -1)) return false;
      out = a / b;
      return true;
    default:  // OP_MOD; the sign follows the left operand
      if (b == 0) return false;
      // Any a % -1 is 0, and computing INT_MIN % -1 directly is undefined, so that case is
      // answered without dividing.
      out = b == -1 ? 0 : a % b;
      return true;
  }
}

// Float arithmetic needs no range checks: division by zero yields an infinity or NaN, and the
// remainder goes through std::fmod.
template <class T>
T floatMath(int op, T a, T b) {
  switch (op) {
    case OP_ADD: return a + b;
    case OP_SUB: return a - b;
    case OP_MUL: return a * b;
    case OP_DIV: return a / b;
    default: return std::fmod(a, b);
  }
}

class MathEngine {
 public:
  MathEngine(Parser& parser, const AstNode& node, int op, ValuePtr& out)
      : _parser(parser), _node(node), _op(op), _out(out) {}

  // The order of the tests matters: + with any text operand concatenates, even with null;
  // null-like operands are handled next; then text against text, number against number, and text
  // against a non-boolean number.
  bool run(const Any& left, const Any& right) {
    const bool leftText = isTextValue(left), rightText = isTextValue(right);
    if (_op == OP_ADD && (leftText || rightText)) return concatenate(left, right);
    if (isNullish(left) || isNullish(right)) return nullish(left, right);
    if (leftText && rightText) return strings(textOf(left), textOf(right));
    const Width lw = widthOf(left), rw = widthOf(right);
    if (lw != kNotNumeric && rw != kNotNumeric) return numbers(left, right, std::max(lw, rw));
    // Booleans are excluded here, so "1" == true falls through to mismatch and never converts the
    // text.
    if (leftText && rw >= kInt && right.getType() != kAnyBool) return textAndNumber(left, right, true);
    if (rightText && lw >= kInt && left.getType() != kAnyBool) return textAndNumber(right, left, false);
    return mismatch(left, right);
  }

 private:
  // Takes ownership of the new value through _out and reports success.
  bool result(Any* value) {
    _out.reset(value);
    return true;
  }
  // The error is raised on the parser against this node, and false tells the caller to stop.
  bool fail(Error::Type type, int code) {
    _parser.throwErrorCode(&_node, type, code);
    return false;
  }

  bool concatenate(const Any& left, const Any& right) {
    std::string text;
    if (!appendConcatText(text, _parser, left) || !appendConcatText(text, _parser, right))
      return false;
    // The joined text is built in full before its length is checked against
    // Parser::kMaxTextLength.
    if (text.size() > Parser::kMaxTextLength) return fail(Error::kRangeError, kErrIllegalArgument);
    return result(new Any(text.c_str()));
  }

  // Loose equality holds when both sides are null-like, whatever their kinds; strict equality also
  // needs the same type, so undefined === null is false.
  bool nullish(const Any& left, const Any& right) {
    const bool both = isNullish(left) && isNullish(right);
    switch (_op) {
      case OP_EQ: return result(new Any(both));
      case OP_NE: return result(new Any(!both));
      case OP_SEQ: return result(new Any(both && left.getType() == right.getType()));
      case OP_SNE: return result(new Any(!(both && left.getType() == right.getType())));
      default: return false;
    }
  }

  bool strings(const char* a, const char* b) {
    if (isArithmetic(_op)) return false;
    // The strcmp result is compared against 0, so "abc" < "abd" gives a negative result, and
    // negative < 0 is true.
    return result(new Any(compare(_op, std::strcmp(a, b), 0)));
  }

  bool numbers(const Any& left, const Any& right, Width width) {
    // Strict equality needs identical types, so an int32 1 === an int64 1 is false, and so is true
    // === 1.
    if (_op == OP_SEQ || _op == OP_SNE) {
      bool same = left.getType() == right.getType();
      bool equal = same && (width >= kFloat ? asDouble(left) == asDouble(right)
                                             : asLong(left) == asLong(right));
      return result(new Any(_op == OP_SEQ ? equal : !equal));
    }
    switch (width) {
      case kDouble: return doubles(asDouble(left), asDouble(right));
      case kFloat: {
        // At kFloat at least one operand is a float, so an int beside a float is rounded to float
        // before the comparison or arithmetic.
        float a = static_cast<float>(asDouble(left)), b = static_cast<float>(asDouble(right));
        if (!isArithmetic(_op)) return result(new Any(compare(_op, a, b)));
        return result(new Any(floatMath(_op, a, b)));
      }
      case kLong: return longs(asLong(left), asLong(right));
      default: {
        // kInt is the only width left, so both values fit in int and the narrowing cast keeps them
        // unchanged.
        int a = static_cast<int>(asLong(left)), b = static_cast<int>(asLong(right));
        if (!isArithmetic(_op)) return result(new Any(compare(_op, a, b)));
        int value;
        if (!integerMath(_op, a, b, value)) return fail(Error::kRangeError, kErrIllegalArgument);
        return result(new Any(value));
      }
    }
  }

  bool doubles(double a, double b) {
    if (!isArithmetic(_op)) return result(new Any(compare(_op, a, b)));
    return result(new Any(floatMath(_op, a, b)));
  }

  bool longs(long long a, long long b) {
    if (!isArithmetic(_op)) return result(new Any(compare(_op, a, b)));
    long long value;
    if (!integerMath(_op, a, b, value)) return fail(Error::kRangeError, kErrIllegalArgument);
    return result(new Any(value));
  }

  // A text against a number: the text is read as a number of the other
  // operand's family; one that is not a number never equals it.
  bool textAndNumber(const Any& text, const Any& number, bool textOnLeft) {
    // Text and number never share a type, so strict equality is always false and strict inequality
    // always true.
    if (_op == OP_SEQ || _op == OP_SNE) return result(new Any(_op == OP_SNE));
    const char* digits = textOf(text);
    // A bool or int32 or int64 number makes the text convert as a 64-bit integer; e.g. "12" < 20
    // becomes longs(12, 20) and gives true.
    if (widthOf(number) <= kLong) {
      long long converted;
      if (!Lex::convertToInt64(digits, converted)) return unconvertible();
      long long n = asLong(number);
      return textOnLeft ? longs(converted, n) : longs(n, converted);
    }
    double converted;
    if (!convertSignedDouble(digits, converted)) return unconvertible();
    double n = asDouble(number);
    // Loose equality against a float or double allows a difference below 1e-11, so "0.1" == 0.1
    // holds even if parsing rounds differently.
    if (_op == OP_EQ || _op == OP_NE) {
      bool equal = std::fabs(converted - n) < 1e-11;
      return result(new Any(_op == OP_EQ ? equal : !equal));
    }
    return textOnLeft ? doubles(converted, n) : doubles(n, converted);
  }

  // Strips one leading sign before Lex::convertToDouble and negates the result afterwards, so
  // "-2.5" reads as -2.5.
  static bool convertSignedDouble(const char* digits, double& out) {
    bool negative = *digits == '-';
    if (*digits == '-' || *digits == '+') ++digits;
    if (!Lex::convertToDouble(digits, out)) return false;
    if (negative) out = -out;
    return true;
  }

  // Text that is not a number cannot take part in arithmetic and raises a type error; a comparison
  // with it is false, except != which is true.
  bool unconvertible() {
    if (isArithmetic(_op)) return fail(Error::kTypeError, kErrNotConvertible);
    return result(new Any(_op == OP_NE));
  }

  bool mismatch(const Any& left, const Any& right) {
    const bool leftText = isTextValue(left), rightText = isTextValue(right);
    if (leftText || rightText) return false;  // a text beside a boolean or an object
    // Reaching here means at most one side is numeric; a boolean beside an object is a reference
    // error, and any other pairing is a type error.
    const bool leftBool = !left.isEncoded() && left.getType() == kAnyBool;
    const bool rightBool = !right.isEncoded() && right.getType() == kAnyBool;
    if (leftBool || rightBool) return fail(Error::kReferenceError, kErrNotImplemented);
    return fail(Error::kTypeError, kErrIllegalMathOperand);
  }

  // The parser, node and output slot are references held only for the duration of one run call.
  Parser& _parser;
  const AstNode& _node;
  int _op;
  ValuePtr& _out;
};

template <class T>
T integerBits(int op, T a, T b) {
  using U = std::make_unsigned_t<T>;
  constexpr unsigned kMask = sizeof(T) * 8 - 1;
  // The shift count is masked to the operand width, so for int32 a shift by 33 shifts by 1 and for
  // int64 the mask is 63.
  const unsigned count = static_cast<unsigned>(b) & kMask;
  switch (op) {
    case OP_BITWISE_AND: return a & b;
    case OP_BITWISE_OR: return a | b;
    case OP_BITWISE_XOR: return a ^ b;
    // Shifting left in the unsigned type keeps negative operands defined; the bits that leave the
    // top are dropped.
    case OP_SHL: return static_cast<T>(static_cast<U>(a) << count);
    case OP_SHR: return a >> count;  // arithmetic on the signed type
    // The logical right shift goes through the unsigned type, so for int32, -1 >>> 28 gives 15.
    default: return static_cast<T>(static_cast<U>(a) >> count);  // OP_USHR
  }
}

}  // namespace

bool applyMath(Parser& parser, const AstNode& node, int opcode, const Any& left,
               const Any& right, ValuePtr& out) {
  return MathEngine(parser, node, opcode, out).run(left, right);
}

// Only int32 and int64 are accepted: booleans, floats and encoded values raise a type error.
bool applyBits(Parser& parser, const AstNode& node, int opcode, const Any& left,
               const Any& right, ValuePtr& out) {
  auto isInteger = [](const Any& v) {
    return !v.isEncoded() && (v.getType() == kAnyInt32 || v.getType() == kAnyInt64);
  };
  if (!isInteger(left) || !isInteger(right)) {
    parser.throwErrorCode(&node, Error::kTypeError, kErrIllegalBinaryOperand);
    return false;
  }
  // Two int32 operands stay 32-bit; any int64 operand moves both to 64-bit.
  if (left.getType() == kAnyInt32 && right.getType() == kAnyInt32) {
    out.reset(new Any(integerBits(opcode, left.getInt32(), right.getInt32())));
  } else {
    out.reset(new Any(integerBits(opcode, asLong(left), asLong(right))));
  }
  return true;
}

namespace {

// Both operands, left first. The left one is read in place only when the
// right one cannot change it.
bool operands(Parser& parser, const ExprAstNode& leftNode, const ExprAstNode& rightNode,
              ValuePtr& leftHolder, ValuePtr& rightHolder, const Any*& left, const Any*& right) {
  // When the right side is pure, the left value can be borrowed through peekValue; otherwise it is
  // evaluated into leftHolder, so later side effects of the right side cannot change it.
  if (rightNode.isPure()) {
    left = leftNode.peekValue(parser, leftHolder);
  } else {
    left = leftNode.evaluateToValue(parser, leftHolder) ? leftHolder.get() : nullptr;
  }
  if (left == nullptr) return false;
  // The right side is read last; a null from either side means the evaluation failed.
  right = rightNode.peekValue(parser, rightHolder);
  return right != nullptr;
}

}  // namespace

bool BinaryExprAstNode::mathOp(Parser& parser, int opcode, ValuePtr& out) const {
  ValuePtr leftHolder, rightHolder;
  const Any *left, *right;
  if (!operands(parser, *_left, *_right, leftHolder, rightHolder, left, right)) return false;
  return applyMath(parser, *this, opcode, *left, *right, out);
}

bool BinaryExprAstNode::compareOp(Parser& parser, int opcode, bool& out) const {
  ValuePtr leftHolder, rightHolder;
  const Any *left, *right;
  if (!operands(parser, *_left, *_right, leftHolder, rightHolder, left, right)) return false;
  const Width lw = widthOf(*left), rw = widthOf(*right);
  // Strict equality is left to applyMath, because it must also check that the types are identical.
  if (lw != kNotNumeric && rw != kNotNumeric && opcode != OP_SEQ && opcode != OP_SNE) {
    // Numbers need no value made: the comparison in the widest kind.
    switch (std::max(lw, rw)) {
      case kDouble: out = compare(opcode, asDouble(*left), asDouble(*right)); break;
      case kFloat:
        out = compare(opcode, static_cast<float>(asDouble(*left)), static_cast<float>(asDouble(*right)));
        break;
      default: out = compare(opcode, asLong(*left), asLong(*right)); break;
    }
    return true;
  }
  ValuePtr value;
  // Every other pair goes through the full engine, and its result is read as a boolean.
  if (!applyMath(parser, *this, opcode, *left, *right, value)) return false;
  out = value->getBool();
  return true;
}

bool BinaryExprAstNode::bitOp(Parser& parser, int opcode, ValuePtr& out) const {
  ValuePtr leftHolder, rightHolder;
  const Any *left, *right;
  if (!operands(parser, *_left, *_right, leftHolder, rightHolder, left, right)) return false;
  return applyBits(parser, *this, opcode, *left, *right, out);
}

// Gives each listed node class an evaluate that forwards its own opcode to mathOp or bitOp.
#define TESSARY_SEL_ENGINE(Node, engine) \
  bool Node::evaluate(Parser& parser, ValuePtr& out) const { return engine(parser, opcode(), out); }
TESSARY_SEL_ENGINE(EqualsAstNode, mathOp)
TESSARY_SEL_ENGINE(CompareAstNode, mathOp)
bool EqualsAstNode::evaluateCondition(Parser& parser, bool& out) const {
  return compareOp(parser, opcode(), out);
}
bool CompareAstNode::evaluateCondition(Parser& parser, bool& out) const {
  return compareOp(parser, opcode(), out);
}
TESSARY_SEL_ENGINE(AddAstNode, mathOp)
TESSARY_SEL_ENGINE(MulAstNode, mathOp)
TESSARY_SEL_ENGINE(ShiftAstNode, bitOp)
TESSARY_SEL_ENGINE(BitwiseOrAstNode, bitOp)
TESSARY_SEL_ENGINE(BitwiseXorAstNode, bitOp)
TESSARY_SEL_ENGINE(BitwiseAndAstNode, bitOp)
#undef TESSARY_SEL_ENGINE

}  // namespace tessary
