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
#include "sel/token.h"
#include "sel/trace_output.h"
#include "sel/value_ptr.h"

namespace tessary {

class Function;
class LabelList;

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
};

}  // namespace tessary

#endif  // TESSARY_SEL_PARSER_H_
