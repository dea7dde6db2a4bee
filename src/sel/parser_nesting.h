// NestingGuard: counts one level of nesting for as long as it lives; when
// the count passes the parser's limit it records a syntax error and ok() is
// false, so the rule returns before recursing further.
#ifndef TESSARY_SEL_PARSER_NESTING_H_
#define TESSARY_SEL_PARSER_NESTING_H_

#include "sel/parser.h"

namespace tessary {

class Parser::NestingGuard {
 public:
  explicit NestingGuard(Parser& parser) : _parser(parser), _ok(parser.enterNesting()) {}
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  ~NestingGuard() { _parser.leaveNesting(); }
  bool ok() const { return _ok; }

 private:
  Parser& _parser;
  bool _ok;
};

// ChainDepth: a left-associative chain (a + b + c, a.b.c, f()()) grows the
// tree one level per link without recursing; each link counts as one level
// of nesting until the chain is done, so tree height stays bounded too (the
// evaluator and the destructors walk it recursively).
class Parser::ChainDepth {
 public:
  explicit ChainDepth(Parser& parser) : _parser(parser) {}
  ChainDepth(const ChainDepth&) = delete;
  ChainDepth& operator=(const ChainDepth&) = delete;
  ~ChainDepth() { _parser._nesting -= _links; }
  // False (and a syntax error) when the link passes the limit.
  bool addLink() {
    ++_links;
    return _parser.enterNesting();
  }

 private:
  Parser& _parser;
  int _links = 0;
};

}  // namespace tessary

#endif  // TESSARY_SEL_PARSER_NESTING_H_
