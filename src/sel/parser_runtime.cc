// The parser as run-time context: runs, scopes, errors, output.
#include <cstdarg>
#include <cstdio>
#include <set>

#include "core/error_codes.h"
#include "core/log.h"
#include "core/properties.h"
#include "sel/assignable.h"
#include "sel/builtins.h"
#include "sel/function.h"
#include "sel/name_resolution.h"
#include "sel/parser.h"
#include "sel/prototype_registry.h"
#include "sel/script_files.h"
#include "sel/script_output.h"
#include "sel/var_set.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary {

// ---- Runs ----

void Parser::beginRun(const Principal* principal, AbstractVarSet* scope) {
  _principal = principal;
  // Both references are taken before the old pair is released, so passing the scope already in use
  // never drops it to zero references in between.
  holdRef(scope);
  holdRef(scope);
  releaseRef(_current);
  releaseRef(_root);
  _root = scope;
  _current = scope;
  // Every per-run flag and counter starts over, so a pending return, sought case, step count or
  // error from an earlier run does not carry into this one.
  _flow = 0;
  _returnPending = false;
  _soughtCase.reset();
  _callDepth = 0;
  _steps = 0;
  _runFailed = false;
  _runError.reset();
}

bool Parser::endRun(bool ok) {
  _flow = 0;
  _returnPending = false;
  _soughtCase.reset();
  // Drops the two references beginRun took on the scope.
  releaseRef(_current);
  releaseRef(_root);
  _current = nullptr;
  _root = nullptr;
  // Success needs all three: the caller's ok, no failure flag and no recorded error. An error
  // recorded while ok is still true fails the run.
  if (ok && !_runFailed && _runError == nullptr) return true;
  // A failure that recorded nothing still reaches the caller as an error.
  if (_runError == nullptr) throwErrorCode(nullptr, Error::kEvalError, kErrUndefined);
  _runFailed = true;
  return false;
}

bool Parser::executeScript(const Principal* principal, AbstractVarSet* scope) {
  if (_failed) return false;  // a syntax error: nothing to run
  beginRun(principal, scope);
  // A script with no statement list counts as a successful run.
  bool ok = _statements == nullptr || _statements->execute(*this);
  return endRun(ok);
}

bool Parser::executeExpression(const Principal* principal, AbstractVarSet* scope, ValuePtr& out) {
  // Cleared first so out is empty on every failure path, including a syntax error before any run
  // starts.
  out.reset();
  if (_failed || _expression == nullptr) return false;
  beginRun(principal, scope);
  bool ok = _expression->evaluateToValue(*this, out);
  // A value already produced is dropped when the run ends in error, so callers never get a result
  // together with a failure.
  if (!endRun(ok)) {
    out.reset();
    return false;
  }
  return true;
}

void Parser::setReturnValue(Any* value) { _returnValue.reset(value); }

// Ownership passes to the caller and the slot is left empty, so a second call returns null.
Any* Parser::getReturnValue() { return _returnValue.release(); }

bool Parser::enterCall(const Location* where) {
  // Each call also counts as a step, so the step limit is checked before the depth.
  if (!countStep(nullptr)) return false;
  // Over the limit the increment is undone, so the counter matches the calls actually entered.
  // With _maxCallDepth 3, a fourth nested call fails and the depth stays 3.
  if (++_callDepth <= _maxCallDepth) return true;
  --_callDepth;
  throwRangeError(where, nullptr, "Maximum call depth exceeded");
  return false;
}

bool Parser::stepLimitReached(const AstNode* node) {
  // Returns false so callers can return its result directly.
  throwRangeError(nullptr, node, "Step limit exceeded");
  return false;
}

void Parser::throwRangeError(const Location* where, const AstNode* node, const char* message) {
  // Only the first error of a run is kept, and later ones just mark the run failed. A given where
  // replaces the innermost traceback frame; getTraceback always returns at least one frame.
  if (_runError == nullptr) {
    std::vector<Location> traceback = getTraceback(node);
    if (where != nullptr) traceback.front() = *where;
    _runError = std::make_unique<Error>(Error::kRangeError, kErrIllegalArgument, message,
                                        std::move(traceback));
  }
  _runFailed = true;
}

// ---- Scopes ----

AbstractVarSet* Parser::buildRootVarSet() {
  // Called for its side effect: instance() fills the built-in prototypes on first use, before the
  // root variables are added.
  PrototypeRegistry::instance();
  auto* root = new VarSet(AbstractVarSet::kFunction);
  // The caller receives the root with this reference held.
  holdRef(root);
  addRootVariables(*root);
  return root;
}

void Parser::setCurrent(AbstractVarSet* scope) {
  // Hold before release, so setting the scope that is already current never frees it.
  holdRef(scope);
  releaseRef(_current);
  _current = scope;
}

int Parser::define(std::string_view name, Any* value, int scopeKind) {
  // A missing value is a logic error; undefined is a real Any, never a null pointer.
  if (value == nullptr) {
    printf(1, "Parser: logic error. Cannot define value to NULL should be Any(NULL)\n");
    return kErrIllegalArgument;
  }
  // Values can be secrets: the debug text names the variable, never its value.
  printf(1, "Parser: asked to define %.*s, scope = %d, value type = %d\n",
         static_cast<int>(name.size()), name.data(), scopeKind, value->getType());
  AbstractVarSet* target = _current;
  // kFunction definitions climb from the current scope to the nearest function scope, while any
  // other kind lands in the current scope.
  if (scopeKind == AbstractVarSet::kFunction) {
    while (target != nullptr && target->kind() != AbstractVarSet::kFunction) {
      printf(1, "Parser: moving up the stack\n");
      target = target->parent();
    }
  }
  if (target == nullptr) {
    // With no scope to hold it, the value's reference is dropped here and kErrNoStackFrame is
    // returned.
    releaseRef(value);
    return kErrNoStackFrame;
  }
  printf(1, "Parser: will define: %.*s, in this scope\n", static_cast<int>(name.size()),
         name.data());
  // 0 on success, kErrUndefined when the scope refuses the name.
  return target->define(name, value) ? 0 : kErrUndefined;
}

void Parser::push(int kind) {
  if (_logLevel <= 1) printf(1, "Parser: pushing varset, scope = %d\n", kind);
  // The new scope's parent is the current one, and setCurrent takes the reference for _current.
  setCurrent(new VarSet(static_cast<AbstractVarSet::Kind>(kind), _current));
}

void Parser::pop() {
  // Never pops the run's root or a parentless scope, so unbalanced pops stop there instead of
  // leaving _current null.
  if (_current == nullptr || _current == _root || _current->parent() == nullptr) return;
  if (_logLevel <= 1) printf(1, "Parser: popping varset\n");
  setCurrent(_current->parent());
}

void Parser::popAll() {
  while (_current != nullptr && _current != _root && _current->parent() != nullptr) pop();
}

// ---- Errors ----

void Parser::throwErrorCode(const AstNode* node, Error::Type type, int code) {
  // Same first-error-wins rule as throwRangeError, with the traceback taken from node.
  if (_runError == nullptr) _runError = std::make_unique<Error>(type, code, getTraceback(node));
  _runFailed = true;
}

void Parser::throwError(const Error& error) {
  if (_runError == nullptr) _runError = std::make_unique<Error>(error);
  _runFailed = true;
}

// Clears the error but not _runFailed, so the run still ends failed; discardError clears both.
void Parser::recover() { _runError.reset(); }

bool Parser::discardError(int code) {
  // Only an error with exactly this code is discarded. Any other error, or none, leaves the state
  // as it is.
  if (_runError == nullptr || _runError->code() != code) return false;
  _runError.reset();
  _runFailed = false;
  return true;
}

const Error* Parser::errorObject() const {
  // A run error takes precedence over a syntax error. The syntax error object is built once on
  // first request and reused.
  if (_runError != nullptr) return _runError.get();
  if (!_error) return nullptr;
  if (_syntaxErrorObject == nullptr) {
    _syntaxErrorObject = std::make_unique<Error>(Error::kSyntaxError, _error->code, _error->message,
                                                 std::vector<Location>{_error->location});
  }
  return _syntaxErrorObject.get();
}

std::vector<Location> Parser::getTraceback(const AstNode* node) const {
  std::vector<Location> traceback;
  const Location* where = node != nullptr ? node->location() : nullptr;
  // The first frame is where the error happened: the node's location, or the current token's when
  // there is none.
  Location first = where != nullptr ? *where : at(here());
  // The innermost function running: the nearest scope that records a call.
  const AbstractVarSet* scope = _current;
  while (scope != nullptr && scope->getLocation() == nullptr) scope = scope->parent();
  // Scopes that record a location are call frames, and that location is the call site. An error
  // inside f, called from top level, gives two frames: the error position named f, then f's call
  // site with no function name.
  traceback.push_back(scope != nullptr ? first.withFunction(scope->functionName()) : first);
  // Each call site, named after the function that made the call.
  while (scope != nullptr) {
    const AbstractVarSet* caller = scope->parent();
    while (caller != nullptr && caller->getLocation() == nullptr) caller = caller->parent();
    traceback.push_back(caller != nullptr
                            ? scope->getLocation()->withFunction(caller->functionName())
                            : scope->getLocation()->withFunction(nullptr));
    scope = caller;
  }
  return traceback;
}

// ---- Properties ----

int Parser::getProperty(Translatable* object, const char* name, Any** out) {
  int code = object->getField(this, out, name);
  // A field found, or one that reads as undefined, is returned as is; only other failures look for
  // a prototype method.
  if (code == 0 || code == kErrReadOfUndefined) return code;
  Translatable* prototype = prototypeOf(object);
  // A method named on the object's prototype is returned as a ShadowFunction bound to both, after
  // releasing whatever the failed lookup left in *out.
  if (prototype != nullptr && PrototypeRegistry::instance().isFunctionOf(prototype, name)) {
    releaseRef(*out);
    *out = newReferenceTo(new ShadowFunction(prototype, object, name));
    return 0;
  }
  return code;
}

// ---- Output ----

void Parser::printf(int level, const char* format, ...) {
  // A message passes only when its level is at least _logLevel.
  if (level < _logLevel) return;
  char text[4096];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the full length it wanted, so the length is clamped to what the buffer
  // holds: a 5000-character message is cut to 4095.
  size_t length = std::min(static_cast<size_t>(n), sizeof text - 1);
  if (_debugOutput != nullptr) _debugOutput->write(std::string_view(text, length));
  // When _debug_sel is above 2, text goes only to the debug output and nothing is gathered for the
  // log.
  if (_debug_sel > 2) return;
  _debugLine.append(text, length);
  // Text is gathered until a newline, which is stripped, so each complete line becomes one log
  // entry however many calls built it.
  if (!_debugLine.empty() && _debugLine.back() == '\n') {
    _debugLine.pop_back();
    flushDebugLine();
  } else if (_debugLine.size() >= sizeof text - 1) {
    flushDebugLine();  // a line that never ends is logged in pieces
  }
}

void Parser::flushDebugLine() {
  log(0, "Sel: %s", _debugLine.c_str());
  _debugLine.clear();
}

// ---- Sourcing files ----

namespace {

// Walks a path recursively and runs each .js file found in a fresh Parser, against one principal
// and scope; the first failure stops the walk and its code is returned.
class Sourcer {
 public:
  Sourcer(const Principal* principal, AbstractVarSet* scope)
      : _principal(principal), _scope(scope) {}

  int source(const std::string& path, const std::string& displayName) {
    ScriptPathKind kind;
    ScriptFileId fileId{};
    int code = examineScriptPath(path, &kind, &fileId);
    if (code != 0) {
      log(0, "Unable to source files from: %s", path.c_str());
      return code;
    }
    // Anything that is neither a directory nor a .js file is skipped and counts as success.
    if (kind == ScriptPathKind::kDirectory) return sourceDirectory(path, displayName, fileId);
    if (kind == ScriptPathKind::kFile && endsWith(path, ".js")) return sourceFile(path, displayName);
    return 0;
  }

 private:
  static bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  int sourceDirectory(const std::string& path, const std::string& displayName,
                      const ScriptFileId& fileId) {
    // A link back up the tree would otherwise be entered forever.
    if (!_visited.insert(fileId).second) return 0;
    std::vector<std::string> names;
    int code = listScriptDirectory(path, &names);
    if (code != 0) {
      log(0, "Unable to source files in directory: %s", path.c_str());
      return code;
    }
    for (const std::string& name : names) {
      // Display names build up relative to the starting path: sourcing "lib" with an empty display
      // name shows "a/b.js" for lib/a/b.js.
      std::string shown = displayName.empty() ? name : displayName + "/" + name;
      code = source(path + "/" + name, shown);
      if (code != 0) return code;
    }
    return 0;
  }

  int sourceFile(const std::string& path, const std::string& displayName) {
    std::string text;
    int code = readScriptFile(path, &text);
    if (code != 0) {
      // With no display name, the last path component is shown. When there is no '/', rfind gives
      // npos and npos + 1 wraps to 0, so the whole path is shown.
      std::string shown = displayName.empty() ? path.substr(path.rfind('/') + 1) : displayName;
      log(0, "Unable to source file: %s", shown.c_str());
      return code;
    }
    Parser parser(path, text, 1, 0, false);
    // Each file's debug and script output goes to strings local to this call and is discarded.
    StringOutput debug;
    StringOutput output;
    parser.setDebugOutput(&debug);
    parser.setOutput(&output);
    if (!parser.parseScript()) {
      log(0, "%s\n", parser.errorObject()->text().c_str());
      return parser.error()->code;
    }
    // A parse failure returns the parser's syntax error code, while a failed run returns
    // kErrSyntax whatever the run error was.
    if (!parser.executeScript(_principal, _scope)) {
      log(0, "%s\n", parser.errorObject()->text().c_str());
      return kErrSyntax;
    }
    return 0;
  }

  const Principal* _principal;
  AbstractVarSet* _scope;
  std::set<ScriptFileId> _visited;
};

}  // namespace

int Parser::source(const Principal* principal, AbstractVarSet* scope, const std::string& path,
                   const std::string& displayName) {
  // A fresh Sourcer per call, so the visited set guards one walk only.
  return Sourcer(principal, scope).source(path, displayName);
}

}  // namespace tessary
