// Evaluation of expressions: names, literals, members, elements,
// assignment and the unary and logical operators.
#include <cstdlib>
#include <cstring>

#include "core/error_codes.h"
#include "sel/assignable.h"
#include "sel/ast_expr.h"
#include "sel/eval_util.h"
#include "sel/function.h"
#include "sel/name_resolution.h"
#include "sel/prototype_registry.h"
#include "sel/var_set.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"

namespace tessary {
namespace {

// Reads the place a reference value designates; false (and a ReferenceError)
// when the read fails.
bool readPlace(Parser& parser, const AstNode& node, Assignable& place, ValuePtr& out) {
  // A read that succeeds but gives no value becomes undefined, so callers always have a value to
  // inspect.
  Any* value = nullptr;
  int code = place.get(parser, &value);
  if (code != 0) {
    // A failed read is reported as a ReferenceError carrying the place's own code.
    parser.throwErrorCode(&node, Error::kReferenceError, code);
    return false;
  }
  out.reset(value != nullptr ? value : Any::createUndefined());
  return true;
}

// An object held directly becomes a reference to the same object.
void asReference(ValuePtr& value) {
  // Encoded values and types ordered at or below kAnyUndefined are kept as they are; only the
  // others are checked for an object.
  if (value->isEncoded() || value->getType() <= kAnyUndefined) return;
  Translatable* object = objectOf(*value);
  if (object != nullptr) value.reset(newReferenceTo(object));
}

}  // namespace

// ---- Shared helpers ----

void appendOutputText(std::string& out, Parser& parser, const Any& value) {
  // Used where a value must be printed: a value with no text form shows as (null) instead of
  // failing.
  if (!appendConcatText(out, parser, value)) out += "(null)";
}

bool appendConcatText(std::string& out, Parser& parser, const Any& value) {
  // Text values are appended directly, without calling toString or copying a buffer.
  if (isTextValue(value)) {
    out += textOf(value);
    return true;
  }
  // A text form changes nothing the value means (a foreign value may be
  // decoded on the way).
  char* text = const_cast<Any&>(value).toString(&parser);
  // toString returns a buffer the caller frees with std::free, or nullptr when the value has no
  // text form.
  if (text == nullptr) return false;
  out += text;
  std::free(text);
  return true;
}

bool expectBoolean(Parser& parser, const ExprAstNode& node, bool& out) {
  // Goes through the virtual evaluateCondition, so logical and not nodes answer without building a
  // bool value.
  return node.evaluateCondition(parser, out);
}

bool ExprAstNode::evaluateCondition(Parser& parser, bool& out) const {
  const ExprAstNode& node = *this;
  ValuePtr value;
  if (!node.evaluate(parser, value)) return false;
  // A name or a member evaluates to a place, which has to be read before its type can be checked.
  if (Assignable* place = Assignable::fromValue(value.get())) {
    ValuePtr read;
    if (!readPlace(parser, node, *place, read)) return false;
    value = std::move(read);
  }
  // Only a real boolean counts: 1, "yes" or an object give SyntaxError kErrExpectedBoolean and are
  // not converted.
  if (value->isEncoded() || value->getType() != kAnyBool) {
    parser.throwErrorCode(&node, Error::kSyntaxError, kErrExpectedBoolean);
    return false;
  }
  out = value->getBool();
  return true;
}

bool discardMissingNameError(Parser& parser, bool hadErrorBefore) {
  // An error already pending before the evaluation is left alone, so only an error raised by the
  // evaluation itself can be discarded.
  if (hadErrorBefore) return false;
  // The three codes are tried in order, and the first one found is discarded; any other error
  // stays.
  return parser.discardError(kErrVariableNotDefined) || parser.discardError(kErrNoSuchProperty) ||
         parser.discardError(kErrReadOfUndefined);
}

Translatable* prototypeOf(Translatable* target) {
  if (target == nullptr) return nullptr;
  // A prototype answers its own members, so it is its own prototype.
  if (target->isPrototype()) return target;
  return PrototypeRegistry::instance().findPrototype(target);
}

int resolveName(Parser& parser, AbstractVarSet* scope, const char* name, Any** out,
                int isPrototypeName) {
  *out = nullptr;
  // The registry is consulted only when the flag is nonzero; with zero, even a name that matches a
  // prototype is read from the scope.
  if (isPrototypeName != 0) {
    if (Translatable* prototype = PrototypeRegistry::instance().findPrototypeByName(name)) {
      *out = newReferenceTo(prototype);
      return 0;
    }
  }
  // Past the registry a name is a property of its scope.
  return parser.getProperty(scope, name, out);
}

// ---- Every expression ----

bool ExprAstNode::evaluateForEffect(Parser& parser) const {
  ValuePtr discarded;
  // The value is built and then dropped; nodes such as assignment override this so they can skip
  // building it.
  return evaluate(parser, discarded);
}

const Any* ExprAstNode::peekValue(Parser& parser, ValuePtr& holder) const {
  // The result points into holder and stays valid only as long as holder does.
  return evaluateToValue(parser, holder) ? holder.get() : nullptr;
}

bool ExprAstNode::evaluateToValue(Parser& parser, ValuePtr& out) const {
  ValuePtr value;
  if (!evaluate(parser, value)) return false;
  // A place is read; a value given directly goes through asReference.
  if (Assignable* place = Assignable::fromValue(value.get())) return readPlace(parser, *this, *place, out);
  asReference(value);
  out = std::move(value);
  return true;
}

// ---- Literals and names ----

bool LiteralAstNode::evaluate(Parser&, ValuePtr& out) const {
  if (_kind == Token::kLiteralUndefined) {
    // Each evaluation builds a fresh value, so callers may change or keep it without touching the
    // literal.
    out.reset(Any::createUndefined());
  } else if (_kind == Token::kLiteralNull) {
    out.reset(new Any());
  } else {
    out.reset(new Any(_value));
  }
  return true;
}

bool LiteralAstNode::evaluateToValue(Parser& parser, ValuePtr& out) const {
  return evaluate(parser, out);
}

const Any* LiteralAstNode::peekValue(Parser& parser, ValuePtr& holder) const {
  // Only plain scalar literals are handed out in place; undefined, null and references go the
  // general way and get a fresh value.
  const bool plain = _kind != Token::kLiteralUndefined && _kind != Token::kLiteralNull &&
                     !_value.isEncoded() && _value.getType() <= kAnyUndefined &&
                     _value.getType() != kAnyReference;
  // The returned pointer is the node's own value, so callers may only read it.
  return plain ? &_value : ExprAstNode::peekValue(parser, holder);
}

Translatable* IdentAstNode::prototype() const {
  // The cached lookup, whether it found a prototype or none, stays valid until the registry's
  // generation changes.
  if (PrototypeRegistry::generation() != _registryGeneration) {
    // The registry fills on first use, which moves the generation on: the
    // one to keep is read after that, before the answer.
    const PrototypeRegistry& registry = PrototypeRegistry::instance();
    unsigned generation = PrototypeRegistry::generation();
    _prototype = registry.findPrototypeByName(_name);
    _registryGeneration = generation;
  }
  return _prototype;
}

bool IdentAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  // A name becomes a place in the current scope rather than a value, so assignment and member
  // calls can work on it.
  out.reset(newAssignableValue(new MemberAssignable(parser.getCurrentScope(), _name)));
  return true;
}

// The hash is computed once here and reused by every lookup in a plain scope.
IdentAstNode::IdentAstNode(std::string name) : _name(std::move(name)), _hash(VarSet::nameHash(_name)) {}

Any* IdentAstNode::variableSlot(Parser& parser, bool forWrite) const {
  // A name that is a prototype has no variable slot, even when the scope holds a variable by that
  // name.
  if (prototype() != nullptr) return nullptr;
  AbstractVarSet* scope = parser.getCurrentScope();
  // Plain scopes are searched by the stored hash; other scopes give a slot only for reading.
  if (scope->isPlain()) return static_cast<VarSet*>(scope)->findValue(_name, _hash, forWrite);
  return forWrite ? nullptr : scope->findValue(_name);
}

const Any* IdentAstNode::peekValue(Parser& parser, ValuePtr& holder) const {
  const Any* slot = variableSlot(parser);
  // Scalar slots are returned without a copy; values of any other type go the general way.
  if (slot != nullptr && !slot->isEncoded() && slot->getType() <= kAnyUndefined) return slot;
  return ExprAstNode::peekValue(parser, holder);
}

// The common read of a name, without building the place first.
bool IdentAstNode::evaluateToValue(Parser& parser, ValuePtr& out) const {
  // The order is prototype, then a scalar variable in place, then the general name lookup, which
  // also covers object values and scopes that are not plain.
  if (Translatable* found = prototype()) {
    out.reset(newReferenceTo(found));
    return true;
  }
  if (const Any* slot = variableSlot(parser)) {
    if (slot->isEncoded() || slot->getType() <= kAnyUndefined) {
      out.reset(slot->createReference());
      return true;
    }
  }
  Any* value = nullptr;
  // Object values, and names not found in place, take the full lookup; its failure code is
  // reported as a ReferenceError.
  int code = resolveName(parser, parser.getCurrentScope(), _name.c_str(), &value, 0);
  if (code != 0) {
    parser.throwErrorCode(this, Error::kReferenceError, code);
    return false;
  }
  out.reset(value);
  return true;
}

bool ObjectAstNode::evaluate(Parser&, ValuePtr& out) const {
  out.reset(newAssignableValue(new ObjectAssignable(_function)));
  return true;
}

bool ObjectFactoryAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  if (_kind == kArray) {
    auto* array = new AnyArray();
    // keep holds a count on the array while the elements are evaluated, so an early return
    // releases it.
    ObjRef keep(array);
    for (const Entry& entry : _entries) {
      ValuePtr value;
      if (!entry.value->evaluateToValue(parser, value)) return false;
      // release hands ownership of the element's value to the array.
      array->append(value.release());
    }
    out.reset(newAssignableValue(new ObjectAssignable(array)));
    return true;
  }
  auto* map = new Attributes();
  ObjRef keep(map);
  for (const Entry& entry : _entries) {
    ValuePtr value;
    if (!entry.value->evaluateToValue(parser, value)) return false;
    // An entry without a name is added under the empty name.
    map->addAttribute(entry.name ? entry.name->c_str() : "", value.release(), 0);
  }
  out.reset(newAssignableValue(new ObjectAssignable(map)));
  return true;
}

// ---- Members and elements ----

bool MemberDerefAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  // Anything other than a name after the dot returns false without raising an error here.
  if (!_member->isIdentifier()) return false;  // only names follow a dot
  const std::string& name = static_cast<const IdentAstNode&>(*_member).name();
  ValuePtr base;
  if (!_object->evaluate(parser, base)) return false;
  // A place is read first; an object then gives a member place on it, so the member can still be
  // assigned or called.
  if (Assignable* place = Assignable::fromValue(base.get())) {
    ValuePtr value;
    if (!readPlace(parser, *this, *place, value)) return false;
    if (Translatable* object = objectOf(*value)) {
      out.reset(newAssignableValue(new MemberAssignable(object, name)));
      return true;
    }
    // A plain value's property: the value is shared with what the property
    // may bind to it (a member function), so it is held by count.
    Any* plain = value.release();
    ObjRef keep(plain);
    Any* property = nullptr;
    int code = parser.getProperty(plain, name.c_str(), &property);
    // Only kErrReadOfUndefined is raised here, as a ReferenceError; any other failure returns
    // false without a throw at this point.
    if (code == kErrReadOfUndefined) parser.throwErrorCode(this, Error::kReferenceError, code);
    if (code != 0) return false;
    out.reset(property);
    return true;
  }
  // A base that is already an object value, not a place, gives the property's value directly
  // rather than a place.
  if (isObjectValue(*base)) {
    Translatable* object = objectOf(*base);
    if (object == nullptr) {
      parser.throwErrorCode(this, Error::kTypeError, kErrNullDereference);
      return false;
    }
    Any* property = nullptr;
    if (parser.getProperty(object, name.c_str(), &property) != 0) return false;
    out.reset(property);
    return true;
  }
  // Anything else, such as a number literal, cannot have members here.
  parser.throwErrorCode(this, Error::kSyntaxError, kErrExpectedAssignable);
  return false;
}

bool ArrayDerefAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  ValuePtr current;
  if (!_base->evaluate(parser, current)) return false;
  size_t first = 0;
  // A base that is not a place, such as a call result, must hold an array; its first index is
  // handled here and the loop starts at the second.
  if (Assignable::fromValue(current.get()) == nullptr) {
    if (!isObjectValue(*current)) {
      parser.throwErrorCode(this, Error::kTypeError,
                            isNullish(*current) ? kErrNotDereferenceable : kErrNullDereference);
      return false;
    }
    Translatable* object = objectOf(*current);
    // Only arrays accept an index on a base that is not a place; an object of any other kind gives
    // a TypeError.
    if (object == nullptr || object->getObjectID() != OBJ_ANYARRAY_ID) {
      parser.throwErrorCode(this, Error::kTypeError,
                            object == nullptr ? kErrNotDereferenceable : kErrNullDereference);
      return false;
    }
    ValuePtr index;
    // The index is stored unread in the place, and its value is used only when the place is read
    // or written.
    if (!_indexes[0]->evaluate(parser, index)) return false;
    current.reset(newAssignableValue(new ArrayAssignable(object, std::move(index))));
    first = 1;
  }
  // For example, a[1][2] with a a variable: i=0 reads a and builds the place a[1]; i=1 reads a[1]
  // and builds a[1][2], which is returned as a place, not a value.
  for (size_t i = first; i < _indexes.size(); ++i) {
    ValuePtr index;
    // Each index is evaluated before the current place is read, so the index's side effects happen
    // first.
    if (!_indexes[i]->evaluate(parser, index)) return false;
    Any* read = nullptr;
    int code = Assignable::fromValue(current.get())->get(parser, &read);
    ValuePtr value(read);
    if (code != 0) {
      parser.throwErrorCode(this, Error::kTypeError, code);
      return false;
    }
    Translatable* object = objectOf(*value);
    if (object == nullptr) {
      parser.throwErrorCode(this, Error::kTypeError, kErrNotDereferenceable);
      return false;
    }
    current.reset(newAssignableValue(new ArrayAssignable(object, std::move(index))));
  }
  out = std::move(current);
  return true;
}

// ---- Assignment ----

namespace {

// The target of an assignment, increment or decrement: a place, or
// SyntaxError 98.
Assignable* expectPlace(Parser& parser, const ExprAstNode& node, ValuePtr& holder) {
  // Literals and other values that are not places, as in 3 = x or 5++, fail here.
  if (!node.evaluate(parser, holder)) return nullptr;
  Assignable* place = Assignable::fromValue(holder.get());
  if (place == nullptr) parser.throwErrorCode(&node, Error::kSyntaxError, kErrExpectedAssignable);
  return place;
}

}  // namespace

bool AssignmentExprAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  return assign(parser, &out);
}

bool AssignmentExprAstNode::evaluateForEffect(Parser& parser) const {
  return assign(parser, nullptr);
}

// Plain variables try the fast path first; when it reports the assignment handled, ok is the
// result, and otherwise the place is found the general way.
bool AssignmentExprAstNode::assign(Parser& parser, ValuePtr* out) const {
  bool ok = false;
  if (assignVariable(parser, out, ok)) return ok;
  ValuePtr holder;
  Assignable* place = expectPlace(parser, left(), holder);
  if (place == nullptr) return false;
  ValuePtr value;
  if (opcode() == OP_ASSIGN) {
    if (!right().evaluateToValue(parser, value)) return false;
  } else {
    // The target is found once and read, combined and written back.
    ValuePtr old;
    // The old value is read before the right side is evaluated, and applyMath then combines the
    // two.
    if (!readPlace(parser, *this, *place, old)) return false;
    ValuePtr operand;
    if (!right().evaluateToValue(parser, operand)) return false;
    if (!applyMath(parser, *this, opcode(), *old, *operand, value)) return false;
  }
  // The result is copied before set takes ownership of the value.
  if (out != nullptr) out->reset(new Any(*value));
  int code = place->set(parser, value.release());
  if (code != 0) {
    parser.throwErrorCode(this, Error::kReferenceError, code);
    // On a failed write the copied result is dropped, so the caller never sees a value that was
    // not stored.
    if (out != nullptr) out->reset();
    return false;
  }
  return true;
}

// Returns true when it handled the assignment, with ok telling whether it succeeded; false sends
// the caller the general way.
bool AssignmentExprAstNode::assignVariable(Parser& parser, ValuePtr* out, bool& ok) const {
  if (!left().isIdentifier()) return false;
  const auto& target = static_cast<const IdentAstNode&>(left());
  ValuePtr value;
  if (opcode() == OP_ASSIGN) {
    if (!right().evaluateToValue(parser, value)) return true;  // ok stays false
  } else {
    // A pure += on a string may grow in place; any other compound assignment reads the variable's
    // slot.
    if (appendInPlace(parser, target, out, ok)) return true;
    const Any* slot = target.variableSlot(parser);
    if (slot == nullptr) return false;  // the general way reports what the name is
    ValuePtr oldHolder, operandHolder;
    // With a pure right side the slot cannot change while that side is evaluated, so the slot is
    // read directly without a copy.
    const Any* old = slot;
    if (!right().isPure()) {
      // The right side may assign the variable: combine with its old value.
      oldHolder.reset(slot->createReference());
      old = oldHolder.get();
    }
    // peekValue may point into a literal or a variable without copying; operandHolder keeps
    // anything it had to build.
    const Any* operand = right().peekValue(parser, operandHolder);
    if (operand == nullptr) return true;
    if (!applyMath(parser, *this, opcode(), *old, *operand, value)) return true;
  }
  if (out != nullptr) out->reset(new Any(*value));
  // A failed set is reported as ReferenceError kErrVariableNotDefined, and the copied result is
  // dropped.
  if (!parser.getCurrentScope()->set(target.name(), value.release())) {
    parser.throwErrorCode(this, Error::kReferenceError, kErrVariableNotDefined);
    if (out != nullptr) out->reset();
    return true;
  }
  ok = true;
  return true;
}

// s += text where s holds a string only this scope holds: the text grows in
// its buffer instead of being copied into a new one each time.
bool AssignmentExprAstNode::appendInPlace(Parser& parser, const IdentAstNode& target,
                                          ValuePtr* out, bool& ok) const {
  // Only += with a pure right side qualifies, so evaluating the operand cannot touch the slot
  // being appended to.
  if (opcode() != OP_ADD || !right().isPure()) return false;
  Any* slot = target.variableSlot(parser, true);
  if (slot == nullptr || slot->isEncoded() || slot->getType() != kAnyString ||
      slot->getText() == nullptr || slot->refCount() != 0) {
    return false;
  }
  ValuePtr holder;
  const Any* operand = right().peekValue(parser, holder);
  if (operand == nullptr) return true;  // ok stays false
  std::string text;
  // The operand becomes text as concatenation would make it: with s holding "ab", s += 5 appends
  // "5" and gives "ab5".
  if (!appendConcatText(text, parser, *operand)) return true;
  // The combined length is checked against Parser::kMaxTextLength before anything is appended, so
  // a result that is too long leaves s unchanged and raises a RangeError.
  if (std::strlen(slot->getText()) + text.size() > Parser::kMaxTextLength) {
    parser.throwErrorCode(this, Error::kRangeError, kErrIllegalArgument);
    return true;
  }
  // If the buffer cannot grow, returning false lets the general way build a new string instead.
  if (!slot->appendToString(text.data(), text.size())) return false;
  // The grown text is marked as a plain string, whatever subtype it had before.
  slot->setSubtype(kMtsPlainString);
  if (out != nullptr) out->reset(new Any(*slot));
  ok = true;
  return true;
}

// ---- Logical and conditional ----

bool LogicalOrAstNode::evaluateCondition(Parser& parser, bool& out) const {
  if (!expectBoolean(parser, left(), out)) return false;
  // Short-circuits: a true left side leaves out true and the right side unevaluated; any side that
  // is evaluated must be a boolean.
  return out || expectBoolean(parser, right(), out);
}

bool LogicalAndAstNode::evaluateCondition(Parser& parser, bool& out) const {
  if (!expectBoolean(parser, left(), out)) return false;
  // A false left side stops here with out false; otherwise out takes the right side's value.
  return !out || expectBoolean(parser, right(), out);
}

bool LogicalOrAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  bool result = false;
  if (!evaluateCondition(parser, result)) return false;
  out.reset(new Any(result));
  return true;
}

bool LogicalAndAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  bool result = false;
  if (!evaluateCondition(parser, result)) return false;
  out.reset(new Any(result));
  return true;
}

bool ConditionalExpressionAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  bool condition = false;
  if (!expectBoolean(parser, *_condition, condition)) return false;
  // Only the chosen branch is evaluated, and its result is passed on as it is, even when that
  // result is a place.
  return (condition ? _whenTrue : _whenFalse)->evaluate(parser, out);
}

// ---- Unary operators ----

bool NegativeAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  ValuePtr value;
  if (!operand().evaluateToValue(parser, value)) return false;
  if (!value->isEncoded()) {
    switch (value->getType()) {
      case kAnyDouble:
        out.reset(new Any(-value->getDouble()));
        return true;
      case kAnyFloat:
        out.reset(new Any(-value->getFloat()));
        return true;
      case kAnyInt64:
        // Negation goes through unsigned arithmetic, so the smallest value wraps to itself instead
        // of overflowing: -(-9223372036854775808) stays -9223372036854775808.
        out.reset(new Any(static_cast<long long>(0ULL - static_cast<unsigned long long>(value->getInt64()))));
        return true;
      case kAnyInt32:
        // Likewise, -(-2147483648) stays -2147483648.
        out.reset(new Any(static_cast<int>(0U - static_cast<unsigned>(value->getInt32()))));
        return true;
      default:
        break;
    }
  }
  // Encoded values and every type not listed above, such as strings, booleans and objects, cannot
  // be negated.
  parser.throwErrorCode(this, Error::kTypeError, kErrIllegalMathOperand);
  return false;
}

bool BooleanNotAstNode::evaluateCondition(Parser& parser, bool& out) const {
  // Lets ! inside a condition flip the boolean without building a value.
  if (!expectBoolean(parser, operand(), out)) return false;
  out = !out;
  return true;
}

bool BooleanNotAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  bool value = false;
  if (!expectBoolean(parser, operand(), value)) return false;
  out.reset(new Any(!value));
  return true;
}

bool BitwiseNotAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  ValuePtr value;
  if (!operand().evaluateToValue(parser, value)) return false;
  // Only integers take ~; doubles give kErrIllegalBinaryOperand and are not truncated.
  if (!value->isEncoded() && value->getType() == kAnyInt32) {
    out.reset(new Any(~value->getInt32()));
    return true;
  }
  if (!value->isEncoded() && value->getType() == kAnyInt64) {
    out.reset(new Any(~value->getInt64()));
    return true;
  }
  parser.throwErrorCode(this, Error::kTypeError, kErrIllegalBinaryOperand);
  return false;
}

bool TypeofAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  bool hadError = parser.hasRunError();
  ValuePtr value;
  if (!operand().evaluateToValue(parser, value)) {
    // A name that is not defined makes typeof give "undefined" instead of an error.
    if (!discardMissingNameError(parser, hadError)) return false;
    out.reset(new Any("undefined"));
    return true;
  }
  out.reset(new Any(value->getTypeOf(&parser)));
  return true;
}

bool IncDecAstNode::updateInPlace(Parser& parser, ValuePtr* out, bool& ok) const {
  // Only plain names whose slot holds an int32, int64 or double are changed in place; floats and
  // everything else go the general way.
  if (!operand().isIdentifier()) return false;
  Any* slot = static_cast<const IdentAstNode&>(operand()).variableSlot(parser, true);
  // A value someone else also holds is replaced, never changed under them.
  if (slot == nullptr || slot->isEncoded() || slot->refCount() != 0) return false;
  const int type = slot->getType();
  if (type != kAnyInt32 && type != kAnyInt64 && type != kAnyDouble) return false;
  // Postfix copies the old value before the change, and prefix copies the new value after it.
  if (out != nullptr && !_prefix) out->reset(new Any(*slot));
  if (type == kAnyInt32) {
    // Unsigned addition wraps instead of overflowing: 2147483647 plus 1 gives -2147483648.
    slot->set(static_cast<int>(static_cast<unsigned>(slot->getInt32()) + static_cast<unsigned>(_delta)));
  } else if (type == kAnyInt64) {
    slot->set(static_cast<long long>(static_cast<unsigned long long>(slot->getInt64()) +
                                     static_cast<unsigned long long>(_delta)));
  } else {
    slot->set(slot->getDouble() + _delta);
  }
  if (out != nullptr && _prefix) out->reset(new Any(*slot));
  ok = true;
  return true;
}

bool IncDecAstNode::evaluateForEffect(Parser& parser) const {
  bool ok = false;
  // When no result is wanted, the fast path makes no copy of the value.
  if (updateInPlace(parser, nullptr, ok)) return ok;
  ValuePtr discarded;
  return evaluate(parser, discarded);
}

bool IncDecAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  bool ok = false;
  if (updateInPlace(parser, &out, ok)) return ok;
  ValuePtr holder;
  Assignable* place = expectPlace(parser, operand(), holder);
  if (place == nullptr) return false;
  Any* read = nullptr;
  int code = place->get(parser, &read);
  ValuePtr old(read);
  if (code != 0) {
    parser.throwErrorCode(this, Error::kTypeError, code);
    return false;
  }
  ValuePtr updated;
  // Encoded values map to kAnyInvalid, so they fall into the default case.
  switch (old->isEncoded() ? kAnyInvalid : old->getType()) {
    case kAnyDouble:
      updated.reset(new Any(old->getDouble() + _delta));
      break;
    case kAnyFloat:
      // Floats are updated only here, because the in-place path skips them.
      updated.reset(new Any(old->getFloat() + static_cast<float>(_delta)));
      break;
    case kAnyInt64:
      updated.reset(new Any(static_cast<long long>(static_cast<unsigned long long>(old->getInt64()) +
                                                   static_cast<unsigned long long>(_delta))));
      break;
    case kAnyInt32:
      updated.reset(new Any(static_cast<int>(static_cast<unsigned>(old->getInt32()) +
                                             static_cast<unsigned>(_delta))));
      break;
    default:
      parser.throwErrorCode(this, Error::kTypeError, kErrNotConvertible);
      return false;
  }
  // The result is taken before set, because set takes ownership of updated.
  out.reset(new Any(_prefix ? *updated : *old));
  code = place->set(parser, updated.release());
  if (code != 0) {
    parser.throwErrorCode(this, Error::kTypeError, code);
    // A failed write drops the result, so nothing that was not stored is returned.
    out.reset();
    return false;
  }
  return true;
}

}  // namespace tessary
