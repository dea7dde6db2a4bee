// The Java Result, Error and Location objects that the expression language's
// natives return: parse and run errors travel inside them, never as thrown
// exceptions.
#ifndef TESSARY_BRIDGE_SEL_RESULTS_H_
#define TESSARY_BRIDGE_SEL_RESULTS_H_

#include <jni.h>

#include <optional>
#include <string>

namespace tessary {

class Any;
class Error;
class Location;

// New local references; Java null when the object cannot be made (an
// exception may then be pending).
jobject makeLocation(JNIEnv* env, const Location& location);
jobject makeError(JNIEnv* env, const Error& error);

// What a native reports: the outcome, the value (taken; none gives Java
// null), the error and the two output texts (none gives Java null).
struct RunReport {
  bool success = false;
  Any* value = nullptr;
  const Error* error = nullptr;
  std::optional<std::string> output;
  std::optional<std::string> debugOutput;
};

// A new Java Result. A failure always carries an error: one that recorded
// none reports the generic EvalError; a success never carries one.
jobject makeResult(JNIEnv* env, RunReport& report);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_SEL_RESULTS_H_
