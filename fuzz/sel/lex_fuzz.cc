// The lexer over arbitrary bytes, in every mode: script (regex flag set the
// parser's way, and always set), scriptlet, JSON. Every token but the last
// consumes input, so more tokens than bytes means the lexer stopped moving.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sel/lex.h"
#include "sel/token.h"

namespace {

enum class Regex { kParserRule, kAlways, kNever };

void lexToEnd(std::string_view source, bool scriptlet, bool json, Regex regex) {
  tessary::Lex lex(source, 1, 0, scriptlet);
  lex.setLongIntegers(json);
  tessary::Token previous;
  tessary::Token token;
  for (size_t count = 0;; ++count) {
    if (count > source.size() + 1) std::abort();
    bool allowed = regex == Regex::kAlways;
    if (regex == Regex::kParserRule) {
      allowed = tessary::Token::regexAllowedAfter(count == 0 ? nullptr : &previous);
    }
    token.setRegexAllowed(allowed);
    lex.nextToken(token);
    if (token.line() < 1 || token.column() < 0) std::abort();
    if (token.type() == tessary::Token::kEnd) break;
    previous.moveTo(token);
  }
  if (lex.nextToken(token).type() != tessary::Token::kEnd) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  lexToEnd(source, false, false, Regex::kParserRule);
  lexToEnd(source, false, false, Regex::kAlways);
  lexToEnd(source, true, false, Regex::kParserRule);
  lexToEnd(source, false, true, Regex::kNever);
  return 0;
}
