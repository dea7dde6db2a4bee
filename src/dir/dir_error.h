// Directory error codes: positive ints, 0 for success, shared by the
// directory, the expression language, file transfer and the Java bridge.
#ifndef TESSARY_DIR_DIR_ERROR_H_
#define TESSARY_DIR_DIR_ERROR_H_

namespace tessary {

class DirError {
 public:
  static constexpr int kFirst = 1;
  static constexpr int kLast = 123;
  // The code of a failure that no other code describes.
  static constexpr int kUndefined = 86;

  // The text of a code; "Unknown" for a code without one.
  static const char* getErrorDescription(int code);
  // The code for a POSIX error number; kUndefined for numbers not mapped.
  static int fromPosix(int error);
  // The code for a URL-transfer library result (libcurl numbering);
  // kUndefined for results not mapped.
  static int fromCurl(int result);
};

}  // namespace tessary

#endif  // TESSARY_DIR_DIR_ERROR_H_
