/*
 * Implements the three callable object kinds. Function::call enters a call depth, pushes a
 * function scope, binds arguments to parameters by position, runs the body, then clears loop flow
 * flags and takes the return value the body left on the parser. ShadowFunction forwards each call
 * to its prototype's callMemberFn with the bound target and member name, and holds counts on both
 * objects for its lifetime. NativeFunction answers every call with kErrUndefined and knows only
 * the prototype field. The CallScope and CallDepth guards tie the scope pop and leaveCall to every
 * return path of Function::call.
 */
#include "sel/function.h"

#include <cstring>
#include <typeinfo>

#include "core/error_codes.h"
#include "sel/parser.h"
#include "sel/var_set.h"
#include "values/any.h"
#include "values/obj_ref.h"
#include "values/value_types.h"

namespace tessary {
namespace {

// One string shared by every function with an empty name; as a function-local static it is built
// on first use.
const std::shared_ptr<const std::string>& anonymousName() {
  static const auto name = std::make_shared<const std::string>("<anonymous>");
  return name;
}

// Pops the function scope on every way out of a call.
class CallScope {
 public:
  // Pushing here and popping in the destructor keeps push and pop paired even when call returns
  // early from inside the argument loop.
  explicit CallScope(Parser& parser) : _parser(parser) { _parser.push(AbstractVarSet::kFunction); }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  ~CallScope() { _parser.pop(); }

 private:
  Parser& _parser;
};

// Leaves the call depth on every way out.
class CallDepth {
 public:
  // Does not enter the call itself: call creates this guard only after enterCall succeeded, so a
  // refused entry is never left.
  explicit CallDepth(Parser& parser) : _parser(parser) {}
  CallDepth(const CallDepth&) = delete;
  CallDepth& operator=(const CallDepth&) = delete;
  ~CallDepth() { _parser.leaveCall(); }

 private:
  Parser& _parser;
};

}  // namespace

// ---- Function ----

Function::Function(std::string name, std::vector<std::string> params,
                   std::unique_ptr<StmtListAstNode> body, Location location)
    : _params(std::move(params)), _body(std::move(body)), _location(std::move(location)) {
  setName(std::move(name));
}

void Function::setName(std::string name) {
  _name = std::move(name);
  // An empty name maps to the shared anonymous string; any other name gets its own string, rebuilt
  // on each rename.
  _displayName = _name.empty() ? anonymousName() : std::make_shared<const std::string>(_name);
}

Function* Function::fromObject(Translatable* object) {
  // The id test comes first; the dynamic_cast then returns null for a ShadowFunction, which
  // carries the same id.
  if (object == nullptr || object->getObjectID() != OBJ_SCRIPT_FUNCTION_ID) return nullptr;
  return dynamic_cast<Function*>(object);
}

int Function::call(Parser* parser, const Location* location, Any** args, Any** out) {
  *out = nullptr;
  Parser& p = *parser;
  // A refused entry fails the call with kErrFunctionCallFailed before any scope is pushed.
  if (!p.enterCall(location)) return kErrFunctionCallFailed;
  CallDepth depth(p);
  {
    CallScope scope(p);
    AbstractVarSet* frame = p.getCurrentScope();
    Any** arg = args;
    // Binding stops at the first null argument, and extra arguments are never read. Example:
    // params (a, b, c) with args [x, null] binds only a, leaving b and c undefined in the frame.
    for (const std::string& param : _params) {
      if (arg == nullptr || *arg == nullptr) break;
      // A failed define returns at once; the guards still pop the scope and leave the depth.
      if (!frame->define(param, (*arg)->createReference())) return kErrFunctionCallFailed;
      ++arg;
    }
    // The frame shows the call site when the caller gives one, else where the function was
    // defined.
    frame->setLocation(_displayName, location != nullptr ? *location : _location);
    bool ok = _body->execute(p);
    // A break or continue never reaches the caller's loops.
    p.clearFlowFlag(Parser::kBreakPending | Parser::kContinuePending);
    // A failing body may have set a return; clearing it here keeps it from reaching the caller's
    // statements.
    if (!ok) {
      p.setReturnPending(false);
      p.setReturnValue(nullptr);
      return kErrFunctionCallFailed;
    }
  }
  // Runs after the closing brace has popped the scope. A body that ended without return leaves no
  // value, and the caller then gets a fresh Any.
  p.setReturnPending(false);
  Any* result = p.getReturnValue();
  *out = result != nullptr ? result : new Any();
  return 0;
}

int Function::getField(Parser* parser, Any** out, const char* name) const {
  // An anonymous function reads "<anonymous>" here; names other than name and length fall through
  // to the base class.
  if (std::strcmp(name, "name") == 0) {
    *out = new Any(_displayName->c_str());
    return 0;
  }
  if (std::strcmp(name, "length") == 0) {
    *out = new Any(static_cast<int>(_params.size()));
    return 0;
  }
  return Translatable::getField(parser, out, name);
}

char* Function::toString(Parser*) {
  // The text is the display name, a space, then the defining location; strdup hands back a
  // malloc'd copy.
  std::string text = *_displayName + " " + _location.toText();
  return strdup(text.c_str());
}

int Function::getObjectID() const { return OBJ_SCRIPT_FUNCTION_ID; }

const char* Function::getTypeOf(Parser*) const { return "function"; }

// ---- ShadowFunction ----

ShadowFunction::ShadowFunction(Translatable* prototype, Translatable* target, std::string name)
    : _prototype(prototype), _target(target), _name(std::move(name)) {
  // Released in reverse order in the destructor, so both objects live at least as long as the
  // bound function.
  holdRef(_prototype);
  holdRef(_target);
}

ShadowFunction::~ShadowFunction() {
  releaseRef(_target);
  releaseRef(_prototype);
}

ShadowFunction* ShadowFunction::fromObject(Translatable* object) {
  if (object == nullptr || object->getObjectID() != OBJ_SCRIPT_FUNCTION_ID) return nullptr;
  return dynamic_cast<ShadowFunction*>(object);
}

int ShadowFunction::call(Parser* parser, const Location*, Any** args, Any** out) {
  // The location is ignored; the result and error code come straight from the prototype, with
  // _target as self.
  return _prototype->callMemberFn(parser, out, _target, _name.c_str(), args);
}

// The name argument is never read.
int ShadowFunction::getField(Parser*, Any** out, const char*) const {
  *out = new Any(_name.c_str());
  return 0;
}

char* ShadowFunction::toString(Parser*) { return strdup(_name.c_str()); }

int ShadowFunction::getObjectID() const { return OBJ_SCRIPT_FUNCTION_ID; }

const char* ShadowFunction::getTypeOf(Parser*) const { return "function"; }

// ---- NativeFunction ----

int NativeFunction::call(Parser*, const Location*, Any**, Any** out) {
  *out = nullptr;
  // Out stays null.
  return kErrUndefined;
}

int NativeFunction::getField(Parser*, Any** out, const char* name) const {
  if (std::strcmp(name, "prototype") == 0) {
    *out = Any::createUndefined();
    return 0;
  }
  *out = nullptr;
  // Any other field gives kErrNoSuchProperty with out null.
  return kErrNoSuchProperty;
}

char* NativeFunction::toString(Parser*) { return strdup("[native function]"); }

}  // namespace tessary
