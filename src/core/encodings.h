// The list of encodings offered to users, read by the Java native
// TesFile.getEncodings.
#ifndef TESSARY_CORE_ENCODINGS_H_
#define TESSARY_CORE_ENCODINGS_H_

namespace tessary {

inline constexpr int kEncodingCount = 255;

// The 255 entries in order, then null.
extern const char* const _enc[kEncodingCount + 1];

}  // namespace tessary

#endif  // TESSARY_CORE_ENCODINGS_H_
