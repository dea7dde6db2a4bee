// Natives of sel/Strings: expansion of texts with embedded expressions, and
// scriptlets, for Java. Both run under the execution lock.
//
// Texts given to expand carry passwords often enough: the log gets their
// sizes, never their contents.
#include <jni.h>

#include <memory>
#include <string>

#include "bridge/class_cache.h"
#include "bridge/debug_buffer.h"
#include "bridge/execution_lock.h"
#include "bridge/java_strings.h"
#include "bridge/jni_env.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "bridge/principal_bridge.h"
#include "bridge/script_scope.h"
#include "bridge/sel_results.h"
#include "com_vesk_tessary_sel_Strings.h"
#include "core/log.h"
#include "sel/parser.h"
#include "sel/script_output.h"
#include "sel/string_expand.h"
#include "values/any.h"

using namespace tessary;

namespace {

// The arguments both natives share, read from Java once.
struct ExpandCall {
  // Source name of the text; unlike the input, it is logged in full.
  std::string source;
  // The text to expand or run. Only its byte count reaches the log, and expand moves it away, so
  // it is empty once the StringExpand is built.
  std::string input;
  const Principal* principal = nullptr;
  ScopePtr scope;
  int logLevel = 0;
  // Collects what the expansion or script writes; report moves it into the result.
  StringOutput output;
  // Placeholder until read rebuilds the buffer at the caller's log level.
  DebugBuffer trace{1};

  // Must run before any field is used. Returns false, with no Java exception left pending, when
  // either text is null or cannot be turned into UTF-8; the caller then answers null.
  bool read(JNIEnv* env, jobject jprincipal, jstring jsource, jstring jinput, jobject vs,
            jint level) {
    if (jsource == nullptr || jinput == nullptr) return false;
    if (!javaStringToUtf8(env, jsource, &source) || !javaStringToUtf8(env, jinput, &input)) {
      env->ExceptionClear();
      return false;
    }
    principal = getPrincipal(env, jprincipal);
    scope = scopeOf(env, vs);
    logLevel = level;
    trace = DebugBuffer(level);
    return true;
  }

  // Moves the collected output into the report. The trace is handed over only when a log level was
  // asked for, so at level 0 Java gets no debug output.
  void report(RunReport& out) {
    out.output = output.take();
    if (logLevel != 0) out.debugOutput = trace.take();
  }
};

}  // namespace

extern "C" {

// Reads the arguments, expands the input under the execution lock, and answers a Result built from
// the success flag, the error, the value and the collected output.
JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_Strings_expand(
    JNIEnv* env, jclass, jobject principal, jstring source, jstring input, jobject vs,
    jboolean checkOnly, jboolean doubleMarker, jint logLevel) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    tesSetEnv(env);
    ExpandCall call;
    if (!call.read(env, principal, source, input, vs, logLevel)) return nullptr;
    // Logs the input size here, before the next line moves the input into the expander.
    log(_debug_sel, kTrace, 0, 0, "Strings.expand: %s, %zu bytes", call.source.c_str(),
        call.input.size());
    StringExpand expand(call.source, std::move(call.input));
    expand.setOutput(&call.output);
    if (logLevel != 0) {
      expand.setLogLevel(logLevel);
      expand.setDebugOutput(&call.trace);
    }
    bool ok;
    {
      // The lock is held only for the expansion itself and is released before any Java object is
      // built.
      ExecutionLock::Hold hold;
      ok = expand.expand(call.principal, call.scope.get(), checkOnly == JNI_TRUE,
                         doubleMarker == JNI_TRUE);
    }
    // A Java exception raised during the run stays pending and reaches the caller instead of a
    // Result.
    if (env->ExceptionCheck()) return nullptr;
    RunReport report;
    // A true return still counts as failure when the expander recorded an error object.
    report.success = ok && expand.error() == nullptr;
    report.error = expand.error();
    log(_debug_sel, kTrace, 0, 0, "Strings.expand: %s, result of %zu bytes",
        report.success ? "done" : "failed", expand.output().size());
    report.value = expand.getResult();
    call.report(report);
    return makeResult(env, report);
  });
}

// Same flow as expand, but parses the input as a scriptlet and executes it. The two flags exist
// only for the shared signature and are ignored, and no result value is set.
JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_Strings_expandScriptlet(
    JNIEnv* env, jclass, jobject principal, jstring source, jstring input, jobject vs, jboolean,
    jboolean, jint logLevel) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    tesSetEnv(env);
    ExpandCall call;
    if (!call.read(env, principal, source, input, vs, logLevel)) return nullptr;
    log(_debug_sel, kTrace, 0, 0, "Strings.expandScriptlet: %s, %zu bytes", call.source.c_str(),
        call.input.size());
    Parser parser(call.source, call.input, 1, 1, true);
    parser.setOutput(&call.output);
    if (logLevel != 0) {
      parser.setLogLevel(logLevel);
      parser.setDebugOutput(&call.trace);
      // Debug and trace output share one buffer.
      parser.setTraceOutput(&call.trace);
    }
    bool ok;
    {
      ExecutionLock::Hold hold;
      // Execution runs only after a successful parse.
      ok = parser.parseScriptlet() && parser.executeScript(call.principal, call.scope.get());
    }
    if (env->ExceptionCheck()) return nullptr;
    RunReport report;
    report.success = ok && parser.errorObject() == nullptr;
    report.error = parser.errorObject();
    call.report(report);
    return makeResult(env, report);
  });
}

// Always answers false, whatever the text.
JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_sel_Strings_testExpand(JNIEnv*, jclass,
                                                                       jstring) {
  return JNI_FALSE;
}

}  // extern "C"

namespace tessary {

namespace {

// Shared by expand and expandScriptlet: principal, source, input, variable set, two flags and log
// level, returning a Result.
#define TESSARY_STRINGS_SIGNATURE                                                          \
  "(Lcom/vesk/tessary/Principal;Ljava/lang/String;Ljava/lang/String;"                      \
  "Lcom/vesk/tessary/sel/AbstractVariableSet;ZZI)Lcom/vesk/tessary/sel/Result;"

const JNINativeMethod kMethods[] = {
    nativeMethod("expand", TESSARY_STRINGS_SIGNATURE, Java_com_vesk_tessary_sel_Strings_expand),
    nativeMethod("expandScriptlet", TESSARY_STRINGS_SIGNATURE,
                 Java_com_vesk_tessary_sel_Strings_expandScriptlet),
    nativeMethod("testExpand", "(Ljava/lang/String;)Z", Java_com_vesk_tessary_sel_Strings_testExpand),
};

#undef TESSARY_STRINGS_SIGNATURE

}  // namespace

// Registered as not required for the Strings class.
const NativeTable kStringsNatives("com/vesk/tessary/sel/Strings", kMethods, /*required=*/false);

}  // namespace tessary
