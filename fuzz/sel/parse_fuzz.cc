// Lexer and parser over arbitrary bytes: as an expression, a script and a
// scriptlet. A successful parse must dump; a failed one must say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sel/parser.h"

namespace {

void parseAs(std::string_view source, int mode) {
  tessary::Parser parser("fuzz", source, 1, 1, mode == 2);
  const bool ok = mode == 0 ? parser.parse() : parser.parseScript();
  if (ok == (parser.error() != nullptr)) std::abort();
  if (ok && parser.dumpText(true).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode < 3; ++mode) parseAs(source, mode);
  return 0;
}
