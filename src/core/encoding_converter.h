// The character-set converter: turns text in any encoding that
// ICU knows (or one it detects) into UTF-8, piece by piece, for the input
// streams.
//
// A character split between two appends comes out once and whole: its first
// bytes wait inside the converter until the rest arrives. finish() ends the
// text: it flushes the converter and reports a final character that never
// completed. A caller that never calls finish() gets the behaviour described above:
// an incomplete final character stays inside the converter.
#ifndef TESSARY_CORE_ENCODING_CONVERTER_H_
#define TESSARY_CORE_ENCODING_CONVERTER_H_

#include <unicode/ucnv.h>

#include <cstdint>

#include "core/encoding_output.h"

namespace tessary {

class EncodingConverter {
 public:
  static constexpr int kBufferSize = 4096;

  // `encoding` is an ICU converter name or alias, or "*" to detect the
  // encoding from the first data. Problems go to `out->encodingError`.
  EncodingConverter(EncodingOutput* out, const char* encoding);
  virtual ~EncodingConverter();
  EncodingConverter(const EncodingConverter&) = delete;
  EncodingConverter& operator=(const EncodingConverter&) = delete;

  // Converts `data` to UTF-8; the bytes go to `fromConverter` (possibly in
  // several calls).
  void append(const char* data, unsigned len);

  // Ends the text: flushes what the converter holds to `fromConverter` and
  // resets it for a new text. Returns 0, or -1 after reporting through
  // `encodingError` that the text ended inside a character ("Truncated
  // character at end of input": its bytes come out as ICU's substitute,
  // U+FFFD or the encoding's substitution character) or that the flush
  // failed.
  int finish();

  // True while the converter can convert (both ICU converters open, or
  // detection still to come).
  bool usable() const { return _detect || (_source != nullptr && _utf8 != nullptr); }

 private:
  // Converts the source buffer's bytes; `flush` at the end of the text.
  // False after a reported error.
  bool convertPending(bool flush);
  bool detect(const char* data, unsigned len);
  void openUtf8();
  void report(const char* message);

  char _sourceBuf[kBufferSize];
  char _targetBuf[kBufferSize];
  const char* _sourcePtr = nullptr;
  const char* _sourceLimit = nullptr;
  char* _targetPtr = nullptr;
  char* _targetLimit = nullptr;
  int32_t _pending = 0;
  UConverter* _source = nullptr;
  UConverter* _utf8 = nullptr;
  int32_t _produced = 0;
  bool _detect = false;
  UChar _pivot[kBufferSize];
  UChar* _pivotSource = nullptr;
  UChar* _pivotTarget = nullptr;
  UChar* _pivotLimit = nullptr;
  EncodingOutput* _out;
};

}  // namespace tessary

#endif  // TESSARY_CORE_ENCODING_CONVERTER_H_
