// Parser: reads one source text of the expression language into a syntax
// tree (or, in JSON mode, into a value).
//
// Recursive descent over a window of three tokens (t1 current, t2 and t3
// ahead). Multi-character operators are assembled from consecutive
// punctuation tokens. Only the first syntax error is kept; each rule that
// fails returns none and its callers drop what they built, so the first error
// ends the parse. Nesting (brackets, blocks, nested statements, JSON
// containers) is limited by the property sel_max_nesting so that no input can
// exhaust the stack of the calling thread.
//
// The same object becomes the interpreter's run-time context: the variable
// scopes, functions and run-time errors attach here when the evaluator comes.
#ifndef TESSARY_SEL_PARSER_H_
#define TESSARY_SEL_PARSER_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sel/ast_expr.h"
#include "sel/ast_stmt.h"
#include "sel/lex.h"
#include "sel/location.h"
#include "sel/script_error.h"
#include "sel/token.h"
#include "sel/trace_output.h"
#include "sel/value_ptr.h"

namespace tessary {

class AbstractVarSet;
class Function;
class LabelList;
class Principal;
class ScriptOutput;

// The first syntax error of a parse.
struct ParseError {
  int code;             // kErrSyntax
  const char* type;     // "SyntaxError"
  std::string message;  // as the failing rule words it
  Location location;    // the token the rule failed at
};

class Parser : public TraceOutput {
 public:
  // The property that limits nesting, and its default: deep enough for any
  // real script, shallow enough for a 256 KiB thread stack.
  static constexpr const char* kMaxNestingProperty = "sel_max_nesting";
  static constexpr int kDefaultMaxNesting = 100;

  Parser(std::string sourceName, std::string_view source, int firstLine, int firstColumn,
         bool scriptletMode);
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() override;

  // Entry points; one per parser (each fills the token window once). True when no syntax error was met.
  bool parse();           // one expression
  bool parseScript();     // a statement list
  bool parseScriptlet();  // the same over scriptlet text (scriptletMode)
  // One JSON object or array as a value holding a reference to an
  // Attributes or AnyArray; none and the error on failure.
  ValuePtr parseJSON();

  bool failed() const { return _failed; }
  const ParseError* error() const { return _error ? &*_error : nullptr; }
  const ExprAstNode* expression() const { return _expression.get(); }
  const StmtListAstNode* statements() const { return _statements.get(); }

  // The tree as text: one line per node; the dump() form writes it to the
  // trace at level 2.
  std::string dumpText(bool withLocations) const;
  void dump();

  // The trace goes to the log (category sel) unless a test sets an output.
  void trace(int level, std::string_view text) override;
  void setTraceOutput(TraceOutput* out) { _traceOut = out; }

  // ---- Running ----

  // The property that limits the depth of script calls, and its default.
  static constexpr const char* kMaxCallDepthProperty = "sel_max_call_depth";
  static constexpr int kDefaultMaxCallDepth = 256;

  // Runs the statements with scope as root and current scope. True when the
  // run succeeded and recorded no error; a run that failed without recording
  // one gets a generic EvalError. The last returned value stays in the
  // return-value slot.
  bool executeScript(const Principal* principal, AbstractVarSet* scope);
  // Evaluates the expression to a value.
  bool executeExpression(const Principal* principal, AbstractVarSet* scope, ValuePtr& out);
  // A budget of loop iterations and calls for each run (0, the default: no
  // budget); a run that spends it fails with a RangeError. For hosts that run
  // scripts they cannot vouch for.
  void setStepLimit(unsigned long long steps) { _stepLimit = steps; }
  // Counts one step; false (and the RangeError at node) past the budget.
  bool countStep(const AstNode* node) {
    return _stepLimit == 0 || ++_steps <= _stepLimit || stepLimitReached(node);
  }
  // A run inside this one (eval) spends from the same budget.
  void lendStepBudget(Parser& inner) const {
    if (_stepLimit != 0) inner.setStepLimit(_steps < _stepLimit ? _stepLimit - _steps : 1);
  }
  void spendStepsOf(const Parser& inner) { _steps += inner._steps; }
  // Texts longer than this are not made: a RangeError instead.
  static constexpr size_t kMaxTextLength = size_t{1} << 28;

  // Replaces (and frees) an earlier value; takes value.
  void setReturnValue(Any* value);
  // Hands over the slot's value (or none) and empties it.
  Any* getReturnValue();

  // Runs the .js file at path, or every .js file under the directory at path
  // (sorted by name; "." and ".." skipped, directories entered once). 0, or
  // the error number of the first failure.
  static int source(const Principal* principal, AbstractVarSet* scope, const std::string& path,
                    const std::string& displayName = std::string());

  // ---- Scopes ----

  // A new root scope holding the built-in variables; the caller holds its count.
  static AbstractVarSet* buildRootVarSet();
  // Defines name (taking value) in the current scope (kind 1) or the nearest
  // function scope (kind 2); 113 when there is none.
  int define(std::string_view name, Any* value, int scopeKind);
  void push(int kind);
  // Never goes past the root.
  void pop();
  void popAll();
  AbstractVarSet* getCurrentScope() const { return _current; }
  AbstractVarSet* getRootScope() const { return _root; }
  const Principal* principal() const { return _principal; }

  // ---- Errors ----

  // Records an error of the code's description at node (or the current
  // token) unless one is recorded; marks the run failed either way.
  void throwErrorCode(const AstNode* node, Error::Type type, int code);
  // Records a copy of error (unless one is recorded) and marks the run failed.
  void throwError(const Error& error);
  // A RangeError with its own message (a limit reached), placed at where or
  // else at node.
  void throwRangeError(const Location* where, const AstNode* node, const char* message);
  // Discards the recorded error; the run stays failed if it was.
  void recover();
  // Discards the recorded error when it has code, and the failure with it:
  // for the places that tolerate a missing name (typeof, isset).
  bool discardError(int code);
  // Forgets the run's error and failure: for a failed attempt the evaluator
  // retries another way.
  void clearFailure() {
    _runError.reset();
    _runFailed = false;
  }
  // Whether a run-time error is recorded.
  bool hasRunError() const { return _runError != nullptr; }
  // The error of the parse or the run as an error object, or none.
  const Error* errorObject() const;
  // The places of an error at node: the node, then the call of each
  // function scope up to the root.
  std::vector<Location> getTraceback(const AstNode* node) const;
  bool runFailed() const { return _runFailed; }

  // ---- State of a run, for the evaluator ----

  enum FlowFlag : int { kContinuePending = 1, kBreakPending = 2 };
  int flowFlags() const { return _flow; }
  void setFlowFlag(int flag) { _flow |= flag; }
  void clearFlowFlag(int flag) { _flow &= ~flag; }
  bool returnPending() const { return _returnPending; }
  void setReturnPending(bool pending) { _returnPending = pending; }
  // The value a switch seeks among its case labels, or none.
  const Any* soughtCase() const { return _soughtCase.get(); }
  void setSoughtCase(ValuePtr value) { _soughtCase = std::move(value); }
  // Calls: false (and a RangeError at where) when the call depth is exhausted.
  bool enterCall(const Location* where);
  void leaveCall() { --_callDepth; }

  // A property of an object: its field, else a bound member function of its
  // prototype, else the field's error.
  int getProperty(Translatable* object, const char* name, Any** out);

  // ---- Output ----

  // The script output (scriptlets, console): none by default.
  void setOutput(ScriptOutput* out) { _output = out; }
  ScriptOutput* output() const { return _output; }
  // How much the parser traces (1 most); the sel category's level by default.
  void setLogLevel(int level) { _logLevel = level; }
  int logLevel() const { return _logLevel; }
  // The debug output, written beside the log by printf.
  void setDebugOutput(ScriptOutput* out) { _debugOutput = out; }
  ScriptOutput* debugOutput() const { return _debugOutput; }
  // Debug text at a level: nothing below the parser's log level; the text
  // goes to the debug output, and line by line to the log.
  void printf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

 private:
  class NestingGuard;
  class ChainDepth;

  // Token window.
  void start(bool json);
  bool advance();
  void setExpectations(const Token& previous, Token& next);
  bool t1Is(char c) const { return _t1->isPunct(c); }
  bool t2Is(char c) const { return _t2->isPunct(c); }
  bool t3Is(char c) const { return _t3->isPunct(c); }
  // t2 is c and follows t1 without white space.
  bool t2Adjacent(char c) const { return _t2->isPunct(c) && !_t2->spaceBefore(); }
  // Positions are kept as numbers until a node is made.
  struct Pos {
    int line;
    int column;
  };
  Pos here() const { return {_t1->line(), _t1->column()}; }
  Location at(Pos pos) const;
  template <class Node, class... Args>
  std::unique_ptr<Node> makeAt(Pos pos, Args&&... args) const {
    auto node = std::make_unique<Node>(std::forward<Args>(args)...);
    node->setLocation(at(pos));
    return node;
  }

  // Errors: the first one is kept; later ones only keep the failed flag.
  void pError(std::string_view message);
  void pError(std::string_view message, Pos pos);
  // Consumes the punctuation `c` at t1, or records `message` and fails.
  bool expect(char c, std::string_view message);
  bool enterNesting();
  void leaveNesting() { --_nesting; }
  bool finish(bool ok);

  // Expressions, loosest to tightest binding.
  ExprPtr assignment();
  int pAssignment();
  ExprPtr conditional();
  // The binary operators, loosest first: ||, &&, |, ^, &, equality,
  // relational, shift, additive, multiplicative. One function climbs them
  // all, so nesting costs a few frames, not one per level.
  enum Level : int { kLogicalOr = 1, kLogicalAnd, kBitOr, kBitXor, kBitAnd, kEquality,
                     kRelational, kShift, kAdditive, kMultiplicative };
  struct BinaryOp {
    int level = 0;  // 0: t1 starts no binary operator
    int opcode = OP_NONE;
    int tokens = 0;
  };
  // The operator at t1 (up to three tokens); nothing is consumed.
  BinaryOp scanBinary() const;
  ExprPtr binary(int minLevel);
  ExprPtr binaryOperand(int minLevel);
  static ExprPtr makeBinary(const BinaryOp& op, ExprPtr left, ExprPtr right);
  ExprPtr unary();
  ExprPtr postfixOperator(ExprPtr operand);
  ExprPtr prePrimaryExpression();
  ExprPtr primaryExpression();
  ExprPtr newExpression();
  ExprPtr primary();
  bool arguments(FnCallAstNode& call);
  ExprPtr jsObject();
  ExprPtr jsArray();
  Function* pFunction(Pos pos, std::string name);
  bool parameters(std::vector<std::string>& params);
  // A case label's literal into a new value; none after an error.
  Any* basic();
  static Any* negatedNumber(const Any& v);

  // Statements.
  std::unique_ptr<StmtListAstNode> statementList(StmtListAstNode::Scope scope);
  bool caseLabels(StmtListAstNode& list, std::unique_ptr<LabelList>& labels, bool& isDefault);
  StmtPtr statement();
  StmtPtr _statement();
  StmtPtr blockStatement();
  StmtPtr flowStatement();
  StmtPtr ifStatement();
  StmtPtr whileStatement();
  StmtPtr doWhileStatement();
  StmtPtr forStatement();
  StmtPtr switchStatement();
  StmtPtr functionStatement();
  StmtPtr returnStatement();
  StmtPtr letOrVarStatement();
  StmtPtr expressionStatement();
  bool endOfStatement(const char* message);
  // t1's scriptlet text, once; none when it has none or it was taken.
  std::optional<std::string> takeText();

  // JSON.
  Any* parseJSONValue();
  Any* parseJSONObject();
  Any* parseJSONArray();
  Any* takeValue();

  std::shared_ptr<const std::string> _sourceName;
  Lex _lex;
  // The window rotates over three tokens: the one left behind is scanned
  // again as the new t3, so no token value is moved.
  Token _tokens[3];
  Token* _t1 = &_tokens[0];
  Token* _t2 = &_tokens[1];
  Token* _t3 = &_tokens[2];
  bool _textTaken = false;        // t1's scriptlet text went into the tree
  char _lastConsumed = 0;         // the punctuation advance() last moved past
  bool _jsonMode = false;
  int _nesting = 0;
  int _maxNesting;
  int _logLevel;
  bool _failed = false;
  std::optional<ParseError> _error;
  ExprPtr _expression;
  std::unique_ptr<StmtListAstNode> _statements;
  TraceOutput* _traceOut = nullptr;

  // Run-time state.
  void beginRun(const Principal* principal, AbstractVarSet* scope);
  bool endRun(bool ok);
  void setCurrent(AbstractVarSet* scope);
  bool stepLimitReached(const AstNode* node);
  void flushDebugLine();

  const Principal* _principal = nullptr;
  AbstractVarSet* _root = nullptr;     // one count held
  AbstractVarSet* _current = nullptr;  // one count held
  ValuePtr _returnValue;
  ValuePtr _soughtCase;
  int _flow = 0;
  bool _returnPending = false;
  bool _runFailed = false;
  int _callDepth = 0;
  int _maxCallDepth;
  unsigned long long _stepLimit = 0;
  unsigned long long _steps = 0;
  std::unique_ptr<Error> _runError;
  mutable std::unique_ptr<Error> _syntaxErrorObject;
  ScriptOutput* _output = nullptr;
  ScriptOutput* _debugOutput = nullptr;
  std::string _debugLine;
};

}  // namespace tessary

#endif  // TESSARY_SEL_PARSER_H_
