// Integer text with a unit suffix, as rule parameters and script arguments
// carry it: "2K", " -3 m ", "1.5G".
#ifndef TESSARY_VALUES_INTEGER_TEXT_H_
#define TESSARY_VALUES_INTEGER_TEXT_H_

#include <cstdint>

namespace tessary {

// Leading white space, an optional '-', decimal digits (none: 0) that wrap,
// an optional fraction (with exponent), white space, then at most one unit
// suffix character and white space. Suffixes: K, M, G (and for 64 bits T, P,
// E), either case, are powers of 1024; any other character but a digit
// counts 1. A fraction is multiplied by the suffix and truncated toward
// zero. False when anything but white space follows the suffix.
bool parseInt32Text(const char* text, int32_t* out);
bool parseInt64Text(const char* text, int64_t* out);

}  // namespace tessary

#endif  // TESSARY_VALUES_INTEGER_TEXT_H_
