/*
 * Builds the Java Location, Error and Result objects that report a script run. makeResult takes
 * the run's value, turns it into a CAny peer and adds an Error built by makeError from the
 * recorded error or a generic one. makeError fills an array of Locations from the traceback. Each
 * builder works in a local frame and pops only the finished object to the caller.
 */
#include "bridge/sel_results.h"

#include "bridge/class_cache.h"
#include "bridge/java_strings.h"
#include "bridge/jni_refs.h"
#include "bridge/local_frame.h"
#include "bridge/value_peers.h"
#include "core/error_codes.h"
#include "sel/script_error.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

jstring optionalString(JNIEnv* env, const std::optional<std::string>& text) {
  // An empty optional gives Java null; text is passed with its size, so it may contain zero bytes.
  return text ? newJavaString(env, text->data(), text->size()) : nullptr;
}

}  // namespace

jobject makeLocation(JNIEnv* env, const Location& location) {
  const ScriptClasses& c = javaCache(env).script;
  LocalRef<jstring> function(
      env, location.functionName() ? newJavaString(env, location.functionName()->c_str()) : nullptr);
  LocalRef<jstring> source(env, newJavaString(env, location.source().c_str()));
  return env->NewObject(c.selLocation, c.locationInit, function.get(), source.get(),
                        static_cast<jint>(location.line()), static_cast<jint>(location.column()));
}

jobject makeError(JNIEnv* env, const Error& error) {
  const ScriptClasses& c = javaCache(env).script;
  const auto& traceback = error.traceback();
  // Each Location is freed after it is stored, so eight local slots are enough for any traceback
  // length.
  LocalFrame frame(env, 8);
  if (!frame.ok()) return nullptr;
  jobjectArray places =
      env->NewObjectArray(static_cast<jsize>(traceback.size()), c.selLocation, nullptr);
  // A traceback of zero entries still gives an empty array; only a failed allocation returns none.
  if (places == nullptr) return nullptr;
  for (size_t i = 0; i < traceback.size(); ++i) {
    LocalRef<jobject> place(env, makeLocation(env, traceback[i]));
    if (!place) return nullptr;
    env->SetObjectArrayElement(places, static_cast<jsize>(i), place.get());
  }
  jstring message = newJavaString(env, error.message().c_str());
  jobject out = env->NewObject(c.selError, c.errorInit, static_cast<jint>(error.getType()),
                               static_cast<jint>(error.code()), message, places);
  return frame.pop(out);
}

jobject makeResult(JNIEnv* env, RunReport& report) {
  const ScriptClasses& c = javaCache(env).script;
  // The value goes with the report whatever happens below.
  Any* value = report.value;
  // Clearing the field means a second call with the same report gives a null value rather than
  // converting it again.
  report.value = nullptr;
  LocalFrame frame(env, 8);
  // If the frame cannot be made, the value is released here, since nothing else will take it.
  if (!frame.ok()) {
    releaseRef(value);
    return nullptr;
  }
  jobject jvalue = value != nullptr ? makeCAny(env, value) : nullptr;
  jobject jerror = nullptr;
  if (!report.success) {
    if (report.error != nullptr) {
      jerror = makeError(env, *report.error);
    } else {
      // A failure with no recorded error reports EvalError with kErrUndefined and an empty
      // traceback, so a failed Result always has an error.
      Error generic(Error::kEvalError, kErrUndefined, {});
      jerror = makeError(env, generic);
    }
    // When the Error cannot be built, no Result is made at all.
    if (jerror == nullptr) return nullptr;
  }
  jstring output = optionalString(env, report.output);
  jstring debug = optionalString(env, report.debugOutput);
  jobject out = env->NewObject(c.selResult, c.resultInit, report.success ? JNI_TRUE : JNI_FALSE,
                               jvalue, jerror, output, debug);
  return frame.pop(out);
}

}  // namespace tessary
