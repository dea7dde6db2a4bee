// Natives of sel/Parser: scripts and expressions compiled and run for Java.
//
// The Java Parser holds the native parser in _nativePtr and its two output
// buffers in _nativePtrStdout and _nativePtrTraceout; the parser refers to
// the buffers too (the debug buffer also takes its trace), so close(ptr)
// frees all three from the parser alone.
// Errors come back inside the Result, never thrown.
#include <jni.h>

#include <memory>
#include <optional>
#include <string>

#include "bridge/class_cache.h"
#include "bridge/debug_buffer.h"
#include "bridge/execution_lock.h"
#include "bridge/java_prototype.h"
#include "bridge/java_strings.h"
#include "bridge/jni_env.h"
#include "bridge/jni_handle.h"
#include "bridge/jni_refs.h"
#include "bridge/native_guard.h"
#include "bridge/native_registry.h"
#include "bridge/principal_bridge.h"
#include "bridge/script_scope.h"
#include "bridge/sel_results.h"
#include "com_vesk_tessary_sel_Parser.h"
#include "core/log.h"
#include "sel/parser.h"
#include "sel/script_output.h"
#include "sel/value_ptr.h"
#include "values/any.h"

using namespace tessary;

namespace {

// Text used in place of a code or source field that is null or fails to decode.
constexpr const char kNoneSupplied[] = "none-supplied";

Parser* nativeParser(JNIEnv* env, jobject self) {
  // Null when the peer holds no parser; each native below returns early in that case.
  return heldObject<Parser>(env, self, javaCache(env).script.parserNativePtr);
}

std::string stringField(JNIEnv* env, jobject self, jfieldID field) {
  // LocalRef releases the field's local reference on return. A null or undecodable string gives
  // kNoneSupplied and clears any exception, so open never leaves one pending from this step.
  LocalRef<jstring> text(env, static_cast<jstring>(env->GetObjectField(self, field)));
  std::string out;
  if (!text || !javaStringToUtf8(env, text.get(), &out)) {
    env->ExceptionClear();
    return kNoneSupplied;
  }
  return out;
}

// The text collected in an output buffer, taken out so each text is
// reported once; none when the parser has no such buffer.
std::optional<std::string> takeText(ScriptOutput* out) {
  // An output that is not a StringOutput gives nullopt, so that report field stays empty.
  auto* buffer = dynamic_cast<StringOutput*>(out);
  if (buffer == nullptr) return std::nullopt;
  return buffer->take();
}

void takeOutputs(Parser& parser, RunReport& report) {
  // Both buffers are emptied into the report, so the next run's report starts from fresh text.
  report.output = takeText(parser.output());
  report.debugOutput = takeText(parser.debugOutput());
}

// The outcome of a parse: success only when nothing was recorded.
jobject parseResult(JNIEnv* env, Parser& parser, bool ok, Any* value, bool outputsAlways) {
  RunReport report;
  // ok alone is not enough: a parse that returns true but leaves an error object still counts as
  // failure. Output is taken only on failure unless outputsAlways is set, so after a successful
  // parse the buffered text stays for a later run to report.
  report.success = ok && parser.errorObject() == nullptr;
  report.error = parser.errorObject();
  report.value = value;
  if (outputsAlways || !report.success) takeOutputs(parser, report);
  return makeResult(env, report);
}

// The scope a run uses: the one given, else the parser's own.
ScopePtr runScope(JNIEnv* env, jobject self, jobject vs) {
  if (vs != nullptr) return scopeOf(env, vs);
  // With no scope given, the parser's own scope comes from its parserVs field, and scopeOf turns
  // it into the ScopePtr returned.
  LocalRef<jobject> own(env, env->GetObjectField(self, javaCache(env).scriptRun.parserVs));
  return scopeOf(env, own.get());
}

// A run of the parser behind self under the execution lock: run(parser,
// scope) gives whether it worked. The report is filled as both execute
// natives answer; false when there is nothing to report (no parser, or an
// exception the script left for its Java caller).
template <class Run>
bool runLocked(JNIEnv* env, jobject self, jobject vs, RunReport& report, Parser*& parser,
               Run run) {
  tesSetEnv(env);
  parser = nativeParser(env, self);
  if (parser == nullptr) return false;
  ScopePtr scope = runScope(env, self, vs);
  bool ok;
  {
    // The lock is held only while run executes and is released when hold leaves the block, before
    // the exception check and the report.
    ExecutionLock::Hold hold;
    ok = run(*parser, scope.get());
  }
  // A Java exception raised during the run stays pending for the Java caller, and no Result is
  // built.
  if (env->ExceptionCheck()) return false;
  report.success = ok && parser->errorObject() == nullptr;
  report.error = parser->errorObject();
  return true;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_Parser_open(JNIEnv* env, jobject self,
                                                            jboolean scriptlet) {
  guardNative(env, [&] {
    const JavaCache& c = javaCache(env);
    // Does nothing until the script part of the class cache is complete.
    if (!c.scriptRun.complete) return;
    std::string code = stringField(env, self, c.scriptRun.parserCode);
    std::string source = stringField(env, self, c.scriptRun.parserSource);
    auto parser = std::make_unique<Parser>(source, code, 1, 1, scriptlet == JNI_TRUE);
    auto output = std::make_unique<StringOutput>();
    parser->setOutput(output.get());
    // A second open replaces the first parser.
    jlong old = env->GetLongField(self, c.script.parserNativePtr);
    // Closing the old handle frees the old parser together with its output and debug buffers.
    if (old != 0) Java_com_vesk_tessary_sel_Parser_close(env, nullptr, old);
    // The trace handle is reset to 0 because no DebugBuffer exists until setLogLevel makes one;
    // release hands both objects to the Java fields, and close later frees them through the
    // parser.
    env->SetLongField(self, c.script.parserNativePtrStdout, toHandle(output.release()));
    env->SetLongField(self, c.script.parserNativePtrTraceout, 0);
    env->SetLongField(self, c.script.parserNativePtr, toHandle(parser.release()));
    log(_debug_sel, kTrace, 0, 0, "Parser.open: %s, %zu bytes", source.c_str(), code.size());
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_Parser_parse(JNIEnv* env, jobject self) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Parser* parser = nativeParser(env, self);
    if (parser == nullptr) return nullptr;
    bool ok = parser->parse();
    // parse never has a value; outputs are reported only on failure.
    return parseResult(env, *parser, ok, nullptr, false);
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_Parser_parseScript(JNIEnv* env, jobject self) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    // Unlike parse and parseJSON, this parse records the env with tesSetEnv first, as runLocked
    // does before a run.
    tesSetEnv(env);
    Parser* parser = nativeParser(env, self);
    if (parser == nullptr) return nullptr;
    bool ok = parser->parseScript();
    return parseResult(env, *parser, ok, nullptr, false);
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_Parser_parseJSON(JNIEnv* env, jobject self) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    Parser* parser = nativeParser(env, self);
    if (parser == nullptr) return nullptr;
    ValuePtr value = parser->parseJSON();
    bool ok = value != nullptr;
    // The parsed value, or null, becomes the Result's value; outputs are taken even on success
    // because outputsAlways is true.
    return parseResult(env, *parser, ok, value.release(), true);
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_Parser_executeScript(JNIEnv* env,
                                                                        jobject self,
                                                                        jobject principal,
                                                                        jobject vs) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    RunReport report;
    Parser* parser;
    // Runs the script with the Java principal and the given scope, or the parser's own; null comes
    // back when there is no parser or a Java exception is pending.
    if (!runLocked(env, self, vs, report, parser, [&](Parser& p, AbstractVarSet* scope) {
          return p.executeScript(getPrincipal(env, principal), scope);
        })) {
      return nullptr;
    }
    // The value is everything written so far; the output field takes the
    // text out, so it reports only what this run wrote since the last take.
    if (auto* out = dynamic_cast<StringOutput*>(parser->output()))
      report.value = new Any(out->text().c_str());
    takeOutputs(*parser, report);
    return makeResult(env, report);
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_Parser_executeExpression(JNIEnv* env,
                                                                            jobject self,
                                                                            jobject principal,
                                                                            jobject vs) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    RunReport report;
    Parser* parser;
    ValuePtr value;
    if (!runLocked(env, self, vs, report, parser, [&](Parser& p, AbstractVarSet* scope) {
          // The expression's value comes back through the out-parameter and goes into the report
          // even when the run failed, in which case it may be null.
          return p.executeExpression(getPrincipal(env, principal), scope, value);
        })) {
      return nullptr;
    }
    report.value = value.release();
    takeOutputs(*parser, report);
    return makeResult(env, report);
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_Parser_setLogLevel(JNIEnv* env, jobject self,
                                                                   jint level) {
  guardNative(env, [&] {
    Parser* parser = nativeParser(env, self);
    if (parser == nullptr) return;
    // The previous debug output is held in old and freed at return, after the parser has switched
    // to the new buffer. Each call builds a fresh DebugBuffer at the given level and installs it
    // as both the debug and the trace output.
    std::unique_ptr<ScriptOutput> old(parser->debugOutput());
    auto trace = std::make_unique<DebugBuffer>(level);
    parser->setLogLevel(level);
    parser->setDebugOutput(trace.get());
    parser->setTraceOutput(trace.get());
    env->SetLongField(self, javaCache(env).script.parserNativePtrTraceout,
                      toHandle(trace.release()));
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_Parser_close(JNIEnv* env, jclass,
                                                             jlong handle) {
  guardNative(env, [&] {
    // Static, taking the raw handle; a handle that yields no parser does nothing.
    std::unique_ptr<Parser> parser(fromHandle<Parser>(handle));
    if (!parser) return;
    // The buffers are freed along with the parser, so open and setLogLevel must keep every buffer
    // they create installed on it.
    std::unique_ptr<ScriptOutput> output(parser->output());
    std::unique_ptr<ScriptOutput> trace(parser->debugOutput());
    // The parser is destroyed first; trace and output go after it, in reverse order of
    // declaration, so no living parser holds a freed buffer.
    parser.reset();
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_Parser_registerPrototype(JNIEnv* env, jclass,
                                                                         jclass prototype) {
  guardNative(env, [&] {
    // Ignored for a null class or while the script part of the class cache is incomplete.
    if (prototype != nullptr && javaCache(env).scriptRun.complete)
      registerJavaPrototype(env, prototype);
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_sel_Parser_buildRootVarSet(JNIEnv* env, jclass) {
  return guardNative(env, jobject{}, [&]() -> jobject {
    // Returns null while the script part of the class cache is incomplete; otherwise the new root
    // scope is wrapped in a new CVariableSet.
    if (!javaCache(env).scriptRun.complete) return nullptr;
    ScopePtr root(Parser::buildRootVarSet());
    return newCVariableSet(env, root.get());
  });
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_sel_Parser_defineMtsString(JNIEnv* env, jclass,
                                                                       jobject vs, jstring name,
                                                                       jobject mts) {
  guardNative(env, [&] {
    const ScriptClasses& c = javaCache(env).script;
    AbstractVarSet* scope = cVariableSetScope(env, vs);
    std::string key;
    // Missing scope, missing value or an undecodable name: any pending exception is cleared, a
    // warning is logged and nothing is defined.
    if (scope == nullptr || mts == nullptr || !javaStringToUtf8(env, name, &key)) {
      env->ExceptionClear();
      log(_debug_java, kWarning, 0, 0, "Java: defineMtsString: no scope, name or value");
      return;
    }
    // A MultiTypeString that throws leaves its exception for the caller.
    jint type = env->CallIntMethod(mts, c.mtsGetType);
    if (env->ExceptionCheck()) return;
    LocalRef<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(mts, c.mtsGetValue)));
    if (env->ExceptionCheck()) return;
    std::string value;
    // Only types 0 through 0xFFFE are taken; a type of -1 or 0xFFFF, or text that fails to decode,
    // is logged and nothing is defined.
    if (type < 0 || type >= 0xFFFF || !javaStringToUtf8(env, text.get(), &value)) {
      env->ExceptionClear();
      log(_debug_java, kWarning, 0, 0, "Java: defineMtsString: type %d or text unusable", type);
      return;
    }
    // The name is defined as a string Any whose subtype is the MultiTypeString's type.
    auto* any = new Any(value.c_str());
    any->setSubtype(type);
    scope->define(key, any);
  });
}

}  // extern "C"

namespace tessary {

namespace {

// Each descriptor must match its Java declaration; the execute natives take a Principal and an
// AbstractVariableSet and return a Result.
const JNINativeMethod kMethods[] = {
    nativeMethod("open", "(Z)V", Java_com_vesk_tessary_sel_Parser_open),
    nativeMethod("parse", "()Lcom/vesk/tessary/sel/Result;", Java_com_vesk_tessary_sel_Parser_parse),
    nativeMethod("parseScript", "()Lcom/vesk/tessary/sel/Result;",
                 Java_com_vesk_tessary_sel_Parser_parseScript),
    nativeMethod("parseJSON", "()Lcom/vesk/tessary/sel/Result;",
                 Java_com_vesk_tessary_sel_Parser_parseJSON),
    nativeMethod("executeScript",
                 "(Lcom/vesk/tessary/Principal;Lcom/vesk/tessary/sel/AbstractVariableSet;)"
                 "Lcom/vesk/tessary/sel/Result;",
                 Java_com_vesk_tessary_sel_Parser_executeScript),
    nativeMethod("executeExpression",
                 "(Lcom/vesk/tessary/Principal;Lcom/vesk/tessary/sel/AbstractVariableSet;)"
                 "Lcom/vesk/tessary/sel/Result;",
                 Java_com_vesk_tessary_sel_Parser_executeExpression),
    nativeMethod("setLogLevel", "(I)V", Java_com_vesk_tessary_sel_Parser_setLogLevel),
    nativeMethod("close", "(J)V", Java_com_vesk_tessary_sel_Parser_close),
    nativeMethod("registerPrototype", "(Ljava/lang/Class;)V",
                 Java_com_vesk_tessary_sel_Parser_registerPrototype),
    nativeMethod("buildRootVarSet", "()Lcom/vesk/tessary/sel/CVariableSet;",
                 Java_com_vesk_tessary_sel_Parser_buildRootVarSet),
    nativeMethod("defineMtsString",
                 "(Lcom/vesk/tessary/sel/AbstractVariableSet;Ljava/lang/String;"
                 "Lcom/vesk/tessary/MultiTypeString;)V",
                 Java_com_vesk_tessary_sel_Parser_defineMtsString),
};

}  // namespace

// Table for com/vesk/tessary/sel/Parser, registered with required set to false.
const NativeTable kParserNatives("com/vesk/tessary/sel/Parser", kMethods, /*required=*/false);

}  // namespace tessary
