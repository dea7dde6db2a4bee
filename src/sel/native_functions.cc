/*
 * Implements eval and isset. eval parses and runs text in a fresh parser that borrows the caller's
 * output, step budget and current scope. isset tests its arguments for undefined. A thread-local
 * counter tracks how deeply eval calls are nested.
 */
#include "sel/native_functions.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "sel/member_args.h"
#include "sel/parser.h"
#include "values/any.h"

namespace tessary {

namespace {

thread_local int t_evalDepth = 0;

class EvalDepth {
 public:
  EvalDepth() { ++t_evalDepth; }
  ~EvalDepth() { --t_evalDepth; }
  EvalDepth(const EvalDepth&) = delete;
  EvalDepth& operator=(const EvalDepth&) = delete;
};

}  // namespace

int EvalFunction::call(Parser* parser, const Location* location, Any** args, Any** out) {
  *out = nullptr;
  const char* text = textOf(argAt(args, 0));
  if (text == nullptr || parser == nullptr) return kErrIllegalArgument;
  if (t_evalDepth >= kMaxDepth) {
    parser->throwRangeError(location, nullptr, "Maximum eval nesting exceeded");
    return kErrIllegalArgument;
  }
  // The guard raises the depth for the rest of the call and lowers it on every return. The
  // outermost eval checks 0, so a seventeenth nested one sees 16 and fails.
  EvalDepth depth;
  int line = location != nullptr ? location->line() : 1;
  int column = location != nullptr ? location->column() : 0;
  // On the heap: nested evals would otherwise stack one parser per level.
  auto inner = std::make_unique<Parser>("eval", text, line, column, false);
  // The text runs as part of the caller's run: its output, its budget.
  inner->setOutput(parser->output());
  inner->setDebugOutput(parser->debugOutput());
  parser->lendStepBudget(*inner);
  const bool ok = inner->parseScript() &&
                  inner->executeScript(parser->principal(), parser->getCurrentScope());
  // The steps the inner parser used are charged back whether or not it succeeded.
  parser->spendStepsOf(*inner);
  if (!ok) {
    const Error* error = inner->errorObject();
    // A failure without an error object is reported as a syntax error.
    if (error == nullptr) return kErrSyntax;
    parser->throwError(*error);
    return error->code();
  }
  *out = Any::createUndefined();
  return 0;
}

char* EvalFunction::toString(Parser*) { return strdup("eval"); }

int IsSetFunction::call(Parser*, const Location*, Any** args, Any** out) {
  // With no arguments the result is true.
  bool set = true;
  for (int i = 0; args != nullptr && args[i] != nullptr; ++i)
    if (args[i]->getType() == kAnyUndefined) set = false;
  *out = new Any(set);
  return 0;
}

char* IsSetFunction::toString(Parser*) { return strdup("isset"); }

}  // namespace tessary
