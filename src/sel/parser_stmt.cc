// Parser: statements, statement lists with case labels, scriptlet output.
#include <string>
#include <utility>
#include <vector>

#include "sel/function.h"
#include "sel/parser.h"
#include "sel/parser_nesting.h"

namespace tessary {

namespace {

// The four numeric token kinds, the only ones basic lets a '-' precede.
bool isNumberToken(Token::Type t) {
  return t == Token::kDouble || t == Token::kFloat || t == Token::kInteger ||
         t == Token::kLongInteger;
}

}  // namespace

std::optional<std::string> Parser::takeText() {
  // Scriptlet text on the lookahead token is handed out once; _textTaken makes a second call
  // before it is cleared return nullopt.
  if (_textTaken || !_t1->text().has_value()) return std::nullopt;
  _textTaken = true;
  return _t1->text();
}

// Until END or '}'. A ';' right after a statement that ended with '}' is
// skipped (if (x) { ... }; reads as one statement), but only one.
std::unique_ptr<StmtListAstNode> Parser::statementList(StmtListAstNode::Scope scope) {
  // Starts at the current position; blockStatement later moves a block's list to its '{'.
  auto list = makeAt<StmtListAstNode>(here(), scope);
  for (;;) {
    std::unique_ptr<LabelList> labels;
    bool isDefault = false;
    // Labels read here attach to the next entry added, whether a statement or trailing text.
    if (!caseLabels(*list, labels, isDefault)) return nullptr;
    if (_t1->type() == Token::kEnd || t1Is('}')) {
      // Scriptlet text before the end of the list is output too.
      if (std::optional<std::string> text = takeText()) {
        auto output = makeAt<OutputStmt>(here(), std::move(text));
        list->add(std::move(output), std::move(labels), isDefault);
      }
      return list;
    }
    StmtPtr statement = this->statement();
    // A statement that yields nothing without an error ends the list there; after a syntax error
    // the whole list is dropped.
    if (!statement) return _failed ? nullptr : std::move(list);
    list->add(std::move(statement), std::move(labels), isDefault);
    if (_lastConsumed == '}' && t1Is(';')) advance();
  }
}

// case <literal> : and default : labels, any number. Scriptlet text in front
// of a label (template text between blocks, often just a line break) is output
// of the statements above it: it becomes an entry with the labels read so far,
// so a case that falls through writes it and one that ends in break never does.
bool Parser::caseLabels(StmtListAstNode& list, std::unique_ptr<LabelList>& labels,
                        bool& isDefault) {
  for (;;) {
    const bool atLabel =
        _t1->type() == Token::kKeywordDefault || _t1->type() == Token::kKeywordCase;
    if (atLabel) {
      // The flushed entry takes the labels so far, and labels and isDefault start over; a
      // moved-from unique_ptr is null, so the next case builds a new list.
      if (std::optional<std::string> text = takeText()) {
        list.add(makeAt<OutputStmt>(here(), std::move(text)), std::move(labels), isDefault);
        isDefault = false;
      }
    }
    if (_t1->type() == Token::kKeywordDefault) {
      advance();
      if (!expect(':', "Expected ':' after 'default'")) return false;
      // default is a flag on the entry, not a label value, and mixes with cases. In "case 1:
      // default: x;" x gets label 1 and is also the default.
      isDefault = true;
      continue;
    }
    if (_t1->type() != Token::kKeywordCase) return true;
    advance();
    // Case values must be literals as basic reads them; a variable or other expression is a syntax
    // error.
    Any* value = basic();
    if (value == nullptr) {
      pError("Expected literal value after 'case'");
      return false;
    }
    // The list exists only once a case is read, so an entry with only default has null labels.
    if (!labels) labels = std::make_unique<LabelList>();
    labels->add(value);
    if (!expect(':', "Expected ':' after 'case' <literal>")) return false;
  }
}

// An optional '-' and a number, or a string, boolean or null. A '-' before
// anything but a number is refused rather than ignored.
Any* Parser::basic() {
  const bool minus = t1Is('-');
  if (minus) advance();
  const Token::Type type = _t1->type();
  Any* value = nullptr;
  if (isNumberToken(type)) {
    // -5 becomes a negated number. A '-' before a string, boolean or null yields null for the
    // caller to report.
    value = minus ? negatedNumber(_t1->value()) : new Any(_t1->value());
  } else if (!minus && (type == Token::kString || type == Token::kBool)) {
    value = new Any(_t1->value());
  } else if (!minus && type == Token::kLiteralNull) {
    value = new Any();
  }
  // Only a recognized value consumes its token.
  if (value != nullptr) advance();
  return value;
}

// Scriptlet text before a statement becomes output: after "<?" the block's
// expression is the output's own; after "<?JS" the text is written before
// the next statement runs.
StmtPtr Parser::statement() {
  // Every statement counts one nesting level while it is parsed, so deeply nested statements stop
  // with a syntax error instead of recursing without bound.
  NestingGuard guard(*this);
  if (!guard.ok()) return nullptr;
  const Pos location = here();
  const bool exprBlock = _t1->exprBlock();
  std::optional<std::string> text = takeText();
  if (!text) return _statement();
  auto output = makeAt<OutputStmt>(location, std::move(text));
  // In an expression block, the text and the expression's value form one output statement, and no
  // ordinary statement follows.
  if (exprBlock) {
    ExprPtr expr = assignment();
    if (!expr) return nullptr;
    output->setExpression(std::move(expr));
    return output;
  }
  StmtPtr next = _statement();
  if (!next) return nullptr;
  // Otherwise the text is output before the following statement runs; if that statement fails to
  // parse, the text is dropped with it.
  next->setPrefixOutput(std::move(output));
  return next;
}

StmtPtr Parser::_statement() {
  switch (_t1->type()) {
    // End of input here, and '}' below, yield null without an error, and callers decide whether a
    // statement was required.
    case Token::kEnd: return nullptr;
    case Token::kKeywordBreak:
    case Token::kKeywordContinue: return flowStatement();
    case Token::kKeywordDo: return doWhileStatement();
    case Token::kKeywordFor: return forStatement();
    case Token::kKeywordFunction: return functionStatement();
    case Token::kKeywordIf: return ifStatement();
    case Token::kKeywordReturn: return returnStatement();
    case Token::kKeywordSwitch: return switchStatement();
    case Token::kKeywordVar:
    case Token::kKeywordLet: return letOrVarStatement();
    case Token::kKeywordWhile: return whileStatement();
    default: break;
  }
  if (t1Is('}')) return nullptr;
  if (t1Is('{')) return blockStatement();
  // Anything else is an expression that must end in ';'.
  return expressionStatement();
}

bool Parser::endOfStatement(const char* message) {
  // The ';' is consumed only when present; otherwise message is reported and the token stays.
  if (!t1Is(';')) {
    pError(message);
    return false;
  }
  advance();
  return true;
}

StmtPtr Parser::blockStatement() {
  const Pos location = here();
  advance();
  // Blocks get a kBlock list, while switch bodies use kCurrent.
  std::unique_ptr<StmtListAstNode> list = statementList(StmtListAstNode::kBlock);
  if (!list) return nullptr;
  if (!t1Is('}')) {
    // The error points at the opening brace.
    pError("Unmatched '{'", location);
    return nullptr;
  }
  advance();
  // statementList placed the list at the token after '{'; it is moved back to the brace.
  list->setLocation(at(location));
  return list;
}

StmtPtr Parser::flowStatement() {
  // The token type tells break from continue.
  auto node = makeAt<FlowStmtAstNode>(here(), _t1->type());
  advance();
  if (!endOfStatement("Expected ';' to follow statement.")) return nullptr;
  return node;
}

StmtPtr Parser::returnStatement() {
  const Pos location = here();
  advance();
  ExprPtr value = assignment();
  // A return always carries an expression, and the statement fails when assignment yields none.
  if (!value) return nullptr;
  if (!endOfStatement("Expected ';' to follow statement.")) return nullptr;
  return makeAt<ReturnStmtAstNode>(location, std::move(value));
}

StmtPtr Parser::expressionStatement() {
  const Pos location = here();
  ExprPtr expr = assignment();
  if (!expr) return nullptr;
  if (!endOfStatement("Expected ';' to follow statement.")) return nullptr;
  return makeAt<AssignmentStmtAstNode>(location, std::move(expr));
}

// function name(...) { ... }; assigns the function to the variable name.
StmtPtr Parser::functionStatement() {
  const Pos location = here();
  advance();
  if (_t1->type() != Token::kIdent) {
    pError("function name expected after the 'function' keyword");
    return nullptr;
  }
  const Pos nameLocation = here();
  std::string name = _t1->value().getText();
  advance();
  Function* function = pFunction(location, name);
  if (function == nullptr) return nullptr;
  // The function becomes a literal object node, assigned to an identifier placed at the name. A
  // ';' must follow the body.
  auto value = makeAt<ObjectAstNode>(location, function);
  if (!endOfStatement("Expected ';' to follow statement.")) return nullptr;
  auto target = makeAt<IdentAstNode>(nameLocation, std::move(name));
  auto assign = makeAt<AssignmentExprAstNode>(location, std::move(target), std::move(value));
  return makeAt<AssignmentStmtAstNode>(location, std::move(assign));
}

StmtPtr Parser::ifStatement() {
  auto node = makeAt<IfStmtAstNode>(here());
  advance();
  const char* noExpr = "Expected expression after 'if ('";
  const char* noClose = "Expected ')' after 'if ( <expression> '";
  // Each pass reads one condition and its branch, so else-if chains loop instead of recursing. "if
  // (a) x; else if (b) y; else z;" gives the entries (a, x), (b, y), (null, z).
  for (;;) {
    if (!expect('(', "Expected '(' after 'if' keyword")) return nullptr;
    ExprPtr condition = assignment();
    if (!condition) {
      pError(noExpr);
      return nullptr;
    }
    if (!t1Is(')')) {
      pError(noClose);
      return nullptr;
    }
    advance();
    StmtPtr then = statement();
    if (!then) {
      pError("Statement expected");
      return nullptr;
    }
    node->add(std::move(condition), std::move(then));
    if (_t1->type() != Token::kKeywordElse) return node;
    advance();
    if (_t1->type() != Token::kKeywordIf) break;
    advance();
    // Later conditions get else-if wording in their messages.
    noExpr = "Expected expression after 'else if ('";
    noClose = "Expected ')' after 'else if ( <expression> '";
  }
  StmtPtr otherwise = statement();
  if (!otherwise) {
    pError("Statement expected");
    return nullptr;
  }
  // A null condition marks the final else branch.
  node->add(nullptr, std::move(otherwise));
  return node;
}

StmtPtr Parser::whileStatement() {
  const Pos location = here();
  advance();
  if (!expect('(', "Expected '(' after 'while' keyword")) return nullptr;
  ExprPtr condition = assignment();
  if (!condition) {
    pError("Expected expression after 'while ('");
    return nullptr;
  }
  if (!expect(')', "Expected ')' after 'while ( <expression> '")) return nullptr;
  // The body is a single statement; a block supplies several.
  StmtPtr body = statement();
  if (!body) {
    pError("Statement expected");
    return nullptr;
  }
  return makeAt<WhileStmtAstNode>(location, std::move(condition), std::move(body));
}

StmtPtr Parser::doWhileStatement() {
  const Pos location = here();
  advance();
  StmtPtr body = statement();
  if (!body) {
    pError("Statement expected");
    return nullptr;
  }
  if (_t1->type() != Token::kKeywordWhile) {
    pError("Expected 'while' after 'do' <statement>");
    return nullptr;
  }
  advance();
  if (!expect('(', "Expected '(' after 'while' keyword")) return nullptr;
  ExprPtr condition = assignment();
  if (!condition) {
    pError("Expected expression after 'do ... while ('");
    return nullptr;
  }
  if (!expect(')', "Expected ')' after 'while ( <expression> '")) return nullptr;
  // Unlike while, do ... while needs a trailing ';'.
  if (!endOfStatement("Expected ';' after 'do .. while ( <expression> )'")) return nullptr;
  return makeAt<DoWhileStmtAstNode>(location, std::move(condition), std::move(body));
}

// for ( <statement> <condition> ; <expression> ) <statement>: the initial
// statement brings its own ';'.
StmtPtr Parser::forStatement() {
  const Pos location = here();
  advance();
  if (!expect('(', "Expected '(' after 'for' keyword")) return nullptr;
  StmtPtr init = statement();
  if (!init) {
    pError("Expected initial statement after 'for ('");
    return nullptr;
  }
  // The condition is read with conditional() while the update uses assignment(); none of the three
  // parts is optional.
  ExprPtr condition = conditional();
  if (!condition) return nullptr;
  if (!expect(';', "Expected ';' after 'for ( <expression> ; <condition> '")) return nullptr;
  ExprPtr update = assignment();
  if (!update) return nullptr;
  if (!expect(')', "Expected ')' after 'for ( <statement> <condition> ; <expression> '"))
    return nullptr;
  StmtPtr body = statement();
  if (!body) {
    pError("Statement expected");
    return nullptr;
  }
  return makeAt<ForStmtAstNode>(location, std::move(init), std::move(condition),
                                std::move(update), std::move(body));
}

StmtPtr Parser::switchStatement() {
  const Pos location = here();
  advance();
  if (!expect('(', "Expected '(' after 'switch' keyword")) return nullptr;
  ExprPtr discriminant = assignment();
  if (!discriminant) {
    pError("Expected expression after 'switch ('");
    return nullptr;
  }
  if (!expect(')', "Expected ')' after 'switch ( <expression> '")) return nullptr;
  if (!expect('{', "Expected '{' to start body of switch statement")) return nullptr;
  // The body's statements carry the case labels read by caseLabels, and the list gets kCurrent
  // rather than a block scope.
  std::unique_ptr<StmtListAstNode> body = statementList(StmtListAstNode::kCurrent);
  if (!body) return nullptr;
  if (!expect('}', "Expected '}' to end body of switch statement")) return nullptr;
  return makeAt<SwitchStmtAstNode>(location, std::move(discriminant), std::move(body));
}

// var/let a = 1, b; one node per declarator, in a list when there are several.
StmtPtr Parser::letOrVarStatement() {
  const Pos location = here();
  const auto scope = _t1->type() == Token::kKeywordLet ? LetOrVarAstNode::kLet
                                                       : LetOrVarAstNode::kVar;
  advance();
  std::vector<StmtPtr> declarators;
  for (;;) {
    if (_t1->type() != Token::kIdent) {
      pError("Identifier expected after 'var' or 'let'");
      return nullptr;
    }
    const Pos nameLocation = here();
    std::string name = _t1->value().getText();
    advance();
    ExprPtr init;
    // An '=' followed by another '=' is not an initializer, so "var a == 1" reaches the error
    // below.
    if (t1Is('=') && !t2Is('=')) {
      advance();
      init = assignment();
      if (!init) return nullptr;
    } else if (!t1Is(',') && !t1Is(';')) {
      pError("'=' operator expected after 'var' or 'let' <identifier>");
      return nullptr;
    }
    declarators.push_back(
        makeAt<LetOrVarAstNode>(nameLocation, std::move(name), std::move(init), scope));
    if (t1Is(',')) {
      advance();
      continue;
    }
    if (!endOfStatement("Expected ';' or ',' to follow statement.")) return nullptr;
    break;
  }
  // A single declarator is returned bare; several go into a kCurrent list, the kind switch bodies
  // use, not kBlock.
  if (declarators.size() == 1) return std::move(declarators.front());
  auto list = makeAt<StmtListAstNode>(location, StmtListAstNode::kCurrent);
  for (StmtPtr& declarator : declarators) list->add(std::move(declarator));
  return list;
}

}  // namespace tessary
