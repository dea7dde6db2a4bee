// Where an EncodingConverter (core/encoding_converter.h) sends its work. The
// input streams (Input) implement it.
#ifndef TESSARY_CORE_ENCODING_OUTPUT_H_
#define TESSARY_CORE_ENCODING_OUTPUT_H_

namespace tessary {

class EncodingOutput {
 public:
  virtual ~EncodingOutput() = default;
  // Converted UTF-8 bytes; may be called several times per append.
  virtual void fromConverter(const char* data, int len) = 0;
  // A conversion problem, as text. The call that reports it stops; the
  // converter may be called again.
  virtual void encodingError(const char* message) = 0;
};

}  // namespace tessary

#endif  // TESSARY_CORE_ENCODING_OUTPUT_H_
