// Text from peers and files becomes Java text: any bytes must convert, and
// never into something longer than the input or with a lone surrogate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bridge/java_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text = tessary::utf8ToUtf16(reinterpret_cast<const char*>(data), size);
  if (text.size() > size) abort();
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) abort();
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      abort();
    }
  }
  return 0;
}
