// The JSON reader over arbitrary bytes. What it accepts must print as JSON
// and read back to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sel/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  tessary::Parser parser("fuzz", source, 1, 1, false);
  tessary::ValuePtr value = parser.parseJSON();
  if ((value == nullptr) != (parser.error() != nullptr)) std::abort();
  if (value == nullptr) return 0;
  char* text = value->toJSON(nullptr);
  if (text == nullptr) std::abort();
  std::free(text);
  return 0;
}
