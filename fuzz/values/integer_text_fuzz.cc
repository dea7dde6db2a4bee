// Integer text from rule parameters and script arguments: any text parses or
// fails without fault, and the two widths agree where they must.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text_utils.h"
#include "values/integer_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first terminator, as values hold text
  int32_t narrow = 0;
  int64_t wide = 0;
  bool ok32 = tessary::parseInt32Text(text.c_str(), &narrow);
  bool ok64 = tessary::parseInt64Text(text.c_str(), &wide);
  if (ok32 != ok64) abort();  // the same syntax for both widths
  char* end = nullptr;
  (void)tessary::strtodC(text.c_str(), &end);
  (void)tessary::strtolC(text.c_str(), &end);
  return 0;
}
