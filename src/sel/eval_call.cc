// Evaluation of calls: new, plain calls, member calls and their fallbacks.
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "core/error_codes.h"
#include "sel/assignable.h"
#include "sel/ast_expr.h"
#include "sel/eval_util.h"
#include "sel/name_resolution.h"
#include "sel/prototype_registry.h"
#include "sel/var_set.h"
#include "values/obj_ref.h"

namespace tessary {
namespace {

// The isset/isDefined native function; the evaluator answers its calls.
constexpr int kIsSetFunctionId = 9831;

// The target as a plain value, or none. The value id alone does not tell:
// the string prototypes answer it too. Nothing derives from Any, so the
// exact type compares cheaply.
Any* asPlainValue(Translatable* target) {
  return typeid(*target) == typeid(Any) ? static_cast<Any*>(target) : nullptr;
}

// The object a name holds, read where it is stored, or none.
Translatable* functionInPlace(Parser& parser, const IdentAstNode& name) {
  Any* slot = name.variableSlot(parser);
  return slot != nullptr ? objectOf(*slot) : nullptr;
}

bool isNullTarget(Translatable* target) {
  Any* plain = asPlainValue(target);
  return plain != nullptr && !plain->isEncoded() && plain->getType() == kAnyNull;
}

}  // namespace

// The evaluated arguments, as the NULL-terminated array callees take.
// Most calls have a few arguments: they stay in the object itself.
class FnCallAstNode::Arguments {
 public:
  Arguments() = default;
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  ~Arguments() {
    for (size_t i = 0; i < _size; ++i) releaseRef(data()[i]);
  }

  void add(ValuePtr value) {
    if (_size < kInline - 1) {
      _inline[_size] = value.release();
    } else {
      if (_size == kInline - 1) _more.assign(_inline, _inline + _size);
      _more.push_back(value.release());
    }
    ++_size;
  }
  // NULL-terminated.
  Any** array() {
    if (_size < kInline) {
      _inline[_size] = nullptr;
      return _inline;
    }
    _more.resize(_size);
    _more.push_back(nullptr);
    return _more.data();
  }
  size_t size() const { return _size; }
  bool anyUndefined() const {
    for (size_t i = 0; i < _size; ++i) {
      const Any* value = data()[i];
      if (value != nullptr && !value->isEncoded() && value->getType() == kAnyUndefined) return true;
    }
    return false;
  }

 private:
  static constexpr size_t kInline = 8;
  Any* const* data() const { return _size < kInline ? _inline : _more.data(); }

  Any* _inline[kInline];
  std::vector<Any*> _more;
  size_t _size = 0;
};

// What a call runs on: an object or a plain value (held for the call), and
// the member name, if any.
struct FnCallAstNode::CallTarget {
  ObjRef holder;                // keeps the target alive for the call
  Translatable* target = nullptr;
  std::string member;           // empty: call the target itself
  bool hasMember = false;

  void setValue(ValuePtr value) {
    if (Translatable* object = objectOf(*value)) {
      holder.set(object);
      target = object;
    } else {
      Any* plain = value.release();
      holder.set(plain);
      target = plain;
    }
  }
};

bool FnCallAstNode::evaluate(Parser& parser, ValuePtr& out) const {
  CallTarget call;
  bool isSetCall = false;
  if (_isNew) {
    // T stays none: the prototype named by the call constructs the object.
  } else {
    bool hadError = parser.hasRunError();
    ValuePtr callee;
    if (_callee->isIdentifier()) {
      calleeByName(parser, call);
    } else if (_callee->evaluate(parser, callee)) {
      if (Assignable* place = Assignable::fromValue(callee.get())) {
        Any* read = nullptr;
        int code = place->get(parser, &read);
        if (code != 0) {
          // f(x) with no variable f, a.m(x) with no field m: a member call.
          if (place->object() == nullptr || place->memberName() == nullptr) {
            parser.throwErrorCode(this, Error::kEvalError, code);
            return false;
          }
          call.holder.set(place->object());
          call.target = place->object();
          call.member = *place->memberName();
          call.hasMember = true;
        } else {
          call.setValue(ValuePtr(read));
        }
      } else if (!callee->isEncoded() && callee->getType() == kAnyNull) {
        parser.throwErrorCode(this, Error::kEvalError, kErrCallOnNull);
        return false;
      } else {
        call.setValue(std::move(callee));
      }
      if (!call.hasMember && !_name.empty()) {
        call.member = _name;
        call.hasMember = true;
      }
    } else if (!fallBack(parser, hadError, call)) {
      return false;
    }
    isSetCall = !call.hasMember && call.target != nullptr &&
                call.target->getObjectID() == kIsSetFunctionId;
  }

  Arguments args;
  bool missingName = false;
  for (const ExprPtr& arg : _args) {
    bool hadError = parser.hasRunError();
    ValuePtr value;
    if (!arg->evaluateToValue(parser, value)) {
      if (!isSetCall || !discardMissingNameError(parser, hadError)) return false;
      missingName = true;
      continue;
    }
    args.add(std::move(value));
  }
  return dispatch(parser, call, args, isSetCall, missingName, out);
}

// f(args): the function a name holds, read in place; a name that holds
// nothing becomes a member call on the scope.
void FnCallAstNode::calleeByName(Parser& parser, CallTarget& call) const {
  const auto& ident = static_cast<const IdentAstNode&>(*_callee);
  if (Translatable* prototype = ident.prototype()) {
    call.holder.set(prototype);
    call.target = prototype;
  } else if (Translatable* object = functionInPlace(parser, ident)) {
    call.holder.set(object);
    call.target = object;
  } else {
    AbstractVarSet* scope = parser.getCurrentScope();
    Any* read = nullptr;
    if (resolveName(parser, scope, ident.name().c_str(), &read, 0) == 0) {
      call.setValue(ValuePtr(read));
    } else {
      call.holder.set(scope);
      call.target = scope;
      call.member = ident.name();
      call.hasMember = true;
    }
  }
  if (!call.hasMember && !_name.empty()) {
    call.member = _name;
    call.hasMember = true;
  }
}

// The callee failed: x.name where x is a literal or a name is retried as a
// member call on x's value ("abc".m(), or a member that is no field).
bool FnCallAstNode::fallBack(Parser& parser, bool hadError, CallTarget& call) const {
  const auto* member = dynamic_cast<const MemberDerefAstNode*>(_callee.get());
  if (member == nullptr || member->object().getType() != 2 || !member->member().isIdentifier())
    return false;
  if (!hadError) parser.clearFailure();
  ValuePtr base;
  if (!member->object().evaluate(parser, base)) return false;
  if (Assignable* place = Assignable::fromValue(base.get())) {
    Any* read = nullptr;
    int code = place->get(parser, &read);
    ValuePtr value(read);
    if (code != 0 || isNullish(*value)) {
      parser.throwErrorCode(this, Error::kSyntaxError, kErrPrototypeExpected);
      return false;
    }
    base = std::move(value);
  }
  call.setValue(std::move(base));
  call.member = static_cast<const IdentAstNode&>(member->member()).name();
  call.hasMember = true;
  return true;
}

bool FnCallAstNode::dispatch(Parser& parser, CallTarget& call, Arguments& args, bool isSetCall,
                             bool missingName, ValuePtr& out) const {
  Any* result = nullptr;
  int code = 0;
  if (_isNew) {
    code = PrototypeRegistry::instance().constructObject(&parser, &result, _name, args.array());
  } else if (isSetCall) {
    result = new Any(!missingName && !args.anyUndefined());
  } else if (call.target == nullptr || isNullTarget(call.target)) {
    code = kErrCallOnNull;
  } else if (call.hasMember) {
    code = callMember(parser, call, args, &result);
  } else {
    code = call.target->call(&parser, location(), args.array(), &result);
  }
  if (code != 0) {
    releaseRef(result);
    parser.throwErrorCode(this, Error::kEvalError, code);
    return false;
  }
  out.reset(result != nullptr ? result : Any::createUndefined());
  return true;
}

int FnCallAstNode::callMember(Parser& parser, CallTarget& call, Arguments& args,
                              Any** result) const {
  Translatable* target = call.target;
  if (!target->isPrototype() && args.size() == 0 && call.member == "toString") {
    // A text is its own text; anything else gives its text form.
    Any* plain = asPlainValue(target);
    if (plain != nullptr && isTextValue(*plain)) {
      *result = new Any(textOf(*plain));
      return 0;
    }
    char* text = target->toString(&parser);
    *result = text != nullptr ? Any::buildFromString(text) : new Any();
    return 0;
  }
  Translatable* prototype = prototypeOf(target);
  if (prototype == nullptr) return kErrCallOnNull;
  return prototype->callMemberFn(&parser, result, target, call.member.c_str(), args.array());
}

}  // namespace tessary
