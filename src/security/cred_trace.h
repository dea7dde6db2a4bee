// The credential helper's optional trace file, in the log directory. Never
// given a password.
#ifndef TESSARY_SECURITY_CRED_TRACE_H_
#define TESSARY_SECURITY_CRED_TRACE_H_

#include <string>

namespace tessary {

class CredTrace {
 public:
  CredTrace() = default;
  ~CredTrace();
  CredTrace(const CredTrace&) = delete;
  CredTrace& operator=(const CredTrace&) = delete;

  // Opens "<dir>/tessary-testcred.out" for appending: never through a
  // symbolic link, created readable by the owner only. Nothing when `dir`
  // is empty.
  void open(const std::string& dir);
  // One line; nothing when no file is open.
  void line(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  int _fd = -1;
};

}  // namespace tessary

#endif  // TESSARY_SECURITY_CRED_TRACE_H_
