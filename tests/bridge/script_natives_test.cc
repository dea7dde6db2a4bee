// The expression language from Java: Parser and Strings through their Java
// methods, Java classes as prototypes answering through Parser.callHelper,
// and the execution lock, with the VM checking every JNI call.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bridge/jvm_fixture.h"
#include "bridge/library_entry.h"
#include "bridge/native_registry.h"
#include "core/log.h"
#include "jvm/jvm_environment.h"

namespace tessary::testing {
namespace {

// Signature of the no-argument Parser entries (parse, parseScript, parseJSON); step() calls each
// by name with it.
constexpr const char kResultSig[] = "()Lcom/vesk/tessary/sel/Result;";
// Signature of executeScript and executeExpression; run() always passes a null Principal with the
// variable set.
constexpr const char kRunSig[] =
    "(Lcom/vesk/tessary/Principal;Lcom/vesk/tessary/sel/AbstractVariableSet;)"
    "Lcom/vesk/tessary/sel/Result;";
// Signature shared by Strings.expand and Strings.expandScriptlet; stringsCall fills it in order:
// null Principal, source, input, variable set, two flags, log level.
constexpr const char kExpandSig[] =
    "(Lcom/vesk/tessary/Principal;Ljava/lang/String;Ljava/lang/String;"
    "Lcom/vesk/tessary/sel/AbstractVariableSet;ZZI)Lcom/vesk/tessary/sel/Result;";

// A Java Result read back into plain C++.
struct ResultView {
  // False only when the Java call returned null, as a closed parser or a null source does; every
  // other field then keeps its default.
  bool present = false;
  bool success = false;
  std::optional<std::string> value;  // a string's text, else the value's JSON
  // Left empty when the getter returned null, so a test can tell no output from an empty one.
  std::optional<std::string> output, debug;
  // Set only when getError returned an object; type, code, message and traceback are read only
  // then and otherwise stay 0 or empty.
  bool hasError = false;
  int type = 0, code = 0;
  std::string message;
  struct Place {
    std::string source;
    int line, column;
  };
  // One entry per element of the Error's Location array, in array order; the tests read the first
  // as where the fault lies.
  std::vector<Place> traceback;
};

// The prototypes are registered once per suite, and each test runs in a local frame so the many
// unreleased references from the helpers below are freed together.
class ScriptNativesTest : public StartedLibraryTest {
 protected:
  // Natives are registered before any prototype, and Gadget is passed to registerPrototype as
  // well, so OnlyClassesWithAnObjectIdBecomePrototypes sees that call turn it down.
  static void SetUpTestSuite() {
    StartedLibraryTest::SetUpTestSuite();
    composeLibrary();
    JNIEnv* e = testEnv();
    registerNativeMethods(e);
    jclass parser = e->FindClass("com/vesk/tessary/sel/Parser");
    jmethodID reg = e->GetStaticMethodID(parser, "registerPrototype", "(Ljava/lang/Class;)V");
    for (const char* name : {"com/vesk/wf/var/api/Widget", "com/vesk/wf/var/api/Gadget"}) {
      jclass cls = e->FindClass(name);
      ASSERT_NE(cls, nullptr) << name;
      e->CallStaticVoidMethod(parser, reg, cls);
      ASSERT_FALSE(e->ExceptionCheck());
      // Suite setup runs outside any test's local frame, so each class reference is dropped by
      // hand.
      e->DeleteLocalRef(cls);
    }
    e->DeleteLocalRef(parser);
  }
  void SetUp() override {
    StartedLibraryTest::SetUp();
    // The helpers return fresh local references and never delete them; PopLocalFrame in TearDown
    // frees them all at once.
    ASSERT_EQ(env()->PushLocalFrame(256), 0);
  }
  void TearDown() override {
    env()->PopLocalFrame(nullptr);
    StartedLibraryTest::TearDown();
  }

  jclass cls(const char* name) { return env()->FindClass(name); }

  // Every call into Java is checked, as -Xcheck:jni requires; a throw fails
  // the test in view() or TearDown.
  template <class T>
  T checked(T result) {
    env()->ExceptionCheck();
    return result;
  }
  template <class... A>
  jobject obj(jobject o, const char* name, const char* sig, A... args) {
    // The method is looked up on the object's runtime class on every call, so a name works on any
    // subclass; a missing one gives a null ID and an EXPECT failure in method().
    return checked(env()->CallObjectMethod(o, method(o, name, sig), args...));
  }
  template <class... A>
  jint i32(jobject o, const char* name, const char* sig, A... args) {
    return checked(env()->CallIntMethod(o, method(o, name, sig), args...));
  }
  template <class... A>
  jobject staticObj(const char* className, const char* name, const char* sig, A... args) {
    jclass c = cls(className);
    return checked(env()->CallStaticObjectMethod(c, env()->GetStaticMethodID(c, name, sig), args...));
  }

  // Only the ID is kept; the class reference is deleted at once so repeated lookups do not pile up
  // locals.
  jmethodID method(jobject obj, const char* name, const char* sig) {
    jclass c = env()->GetObjectClass(obj);
    jmethodID m = env()->GetMethodID(c, name, sig);
    env()->DeleteLocalRef(c);
    EXPECT_NE(m, nullptr) << name << sig;
    return m;
  }

  // A new, opened Java Parser.
  jobject parser(const char* code, bool scriptlet = false, jobject vs = nullptr,
                 const char* source = "test.js") {
    // Builds Parser(code, source, vs) and then opens it; threw() is checked after each step, so a
    // failure points at either construction or open.
    jclass c = cls("com/vesk/tessary/sel/Parser");
    jobject p = env()->NewObject(
        c, env()->GetMethodID(c, "<init>",
                              "(Ljava/lang/String;Ljava/lang/String;"
                              "Lcom/vesk/tessary/sel/AbstractVariableSet;)V"),
        jstr(code), jstr(source), vs);
    EXPECT_FALSE(threw());
    // In scriptlet mode, text outside the <?JS ... ?> blocks becomes output, as
    // ScriptletValueIsItsOutputAndEachRunReportsItsOwn shows.
    env()->CallVoidMethod(p, method(p, "open", "(Z)V"), scriptlet ? JNI_TRUE : JNI_FALSE);
    EXPECT_FALSE(threw());
    return p;
  }
  ResultView step(jobject p, const char* name) {
    return view(obj(p, name, kResultSig));
  }
  // vs may be null; the parser's own scope then applies, as the end of
  // ExpressionsSeeVariablesDefinedFromJava checks.
  ResultView run(jobject p, const char* name, jobject vs = nullptr) {
    return view(obj(p, name, kRunSig, nullptr, vs));
  }
  // Parses code as a script (or an expression) and runs it.
  ResultView script(const char* code, bool scriptlet = false, jobject vs = nullptr) {
    // The parser is built with no scope of its own; vs reaches only the run.
    jobject p = parser(code, scriptlet);
    ResultView parsed = step(p, "parseScript");
    // A failed parse is recorded but the run still goes ahead, and its Result is what the caller
    // sees.
    EXPECT_TRUE(parsed.success) << code << ": " << parsed.message;
    return run(p, "executeScript", vs);
  }
  ResultView expression(const char* code, jobject vs = nullptr) {
    jobject p = parser(code);
    ResultView parsed = step(p, "parse");
    EXPECT_TRUE(parsed.success) << code << ": " << parsed.message;
    return run(p, "executeExpression", vs);
  }

  jobject rootSet() {
    jobject vs = staticObj("com/vesk/tessary/sel/Parser", "buildRootVarSet",
                           "()Lcom/vesk/tessary/sel/CVariableSet;");
    EXPECT_NE(vs, nullptr);
    return vs;
  }
  // Wraps text in a MultiTypeString of the given type, 1 by default, and hands it to
  // Parser.defineMtsString under name.
  void define(jobject vs, const char* name, const char* text, int type = 1) {
    jclass mtsClass = cls("com/vesk/tessary/MultiTypeString");
    jobject mts = env()->NewObject(
        mtsClass, env()->GetMethodID(mtsClass, "<init>", "(ILjava/lang/String;)V"), type, jstr(text));
    jclass c = cls("com/vesk/tessary/sel/Parser");
    EXPECT_FALSE(threw());
    env()->CallStaticVoidMethod(
        c,
        env()->GetStaticMethodID(c, "defineMtsString",
                                 "(Lcom/vesk/tessary/sel/AbstractVariableSet;Ljava/lang/String;"
                                 "Lcom/vesk/tessary/MultiTypeString;)V"),
        vs, jstr(name), mts);
    EXPECT_FALSE(threw());
  }

  // A null input or source becomes a null Java string, which ExpandOfNullSourceOrInputIsNull
  // needs; a and b are the two booleans that expand() calls checkOnly and doubleMarker.
  jobject stringsCall(const char* name, const char* input, jobject vs, bool a = false,
                      bool b = false, int logLevel = 0, const char* source = "tpl") {
    return staticObj("com/vesk/tessary/sel/Strings", name, kExpandSig, nullptr,
                     source ? jstr(source) : nullptr, input ? jstr(input) : nullptr, vs, a, b,
                     logLevel);
  }
  ResultView expand(const char* input, jobject vs = nullptr, bool checkOnly = false,
                    bool doubleMarker = false, int logLevel = 0) {
    return view(stringsCall("expand", input, vs, checkOnly, doubleMarker, logLevel));
  }

  int widgetMostInside() {
    jclass c = cls("com/vesk/wf/var/api/Widget");
    return checked(env()->CallStaticIntMethod(c, env()->GetStaticMethodID(c, "mostInside", "()I")));
  }

  std::optional<std::string> optionalText(jobject text) {
    if (text == nullptr) return std::nullopt;
    return str(static_cast<jstring>(text));
  }

  // The pending-exception check comes before any other JNI call, so an exception left by the
  // native is caught before the next call runs into it.
  ResultView view(jobject result) {
    ResultView v;
    EXPECT_FALSE(threw()) << "a native left an exception pending";
    if (result == nullptr) return v;
    v.present = true;
    v.success = checked(env()->CallBooleanMethod(result, method(result, "isSuccess", "()Z")));
    // A null getValue leaves value empty.
    if (jobject value = obj(result, "getValue", "()Lcom/vesk/tessary/Any;")) {
      jobject text = obj(value, "getString", "()Ljava/lang/String;");
      // getString throws on a value that is not a string; the exception must be cleared before
      // toJSON, since no JNI call may run while one is pending.
      if (env()->ExceptionCheck()) {
        env()->ExceptionClear();  // not a string: its JSON
        text = obj(value, "toJSON", "()Ljava/lang/String;");
      }
      v.value = optionalText(text);
    }
    v.output = optionalText(obj(result, "getOutput", "()Ljava/lang/String;"));
    v.debug = optionalText(obj(result, "getDebugOutput", "()Ljava/lang/String;"));
    jobject error = obj(result, "getError", "()Lcom/vesk/tessary/sel/Error;");
    // With no Error the view is complete here, and hasError and the error fields keep their
    // defaults.
    if (error == nullptr) return v;
    v.hasError = true;
    v.type = i32(error, "getType", "()I");
    v.code = i32(error, "getCode", "()I");
    v.message = str(static_cast<jstring>(obj(error, "getMessage", "()Ljava/lang/String;")));
    auto places = static_cast<jobjectArray>(
        obj(error, "getTraceback", "()[Lcom/vesk/tessary/sel/Location;"));
    for (jsize i = 0; i < env()->GetArrayLength(places); ++i) {
      jobject place = env()->GetObjectArrayElement(places, i);
      v.traceback.push_back({str(static_cast<jstring>(obj(place, "getSource", "()Ljava/lang/String;"))),
                             i32(place, "getLine", "()I"), i32(place, "getColumn", "()I")});
      // Each element is a fresh local reference; deleting it stops a long traceback from filling
      // the frame.
      env()->DeleteLocalRef(place);
    }
    return v;
  }
};

// ---- Parser

TEST_F(ScriptNativesTest, ParseErrorsComeBackInTheResult) {
  // Each case is malformed input for one parse entry, with the line the fault is on; the second
  // input fails on its second line.
  struct Case {
    const char* code;
    const char* entry;
    int line;
  } cases[] = {
      {"1 +", "parse", 1},
      {"var a = 1;\nvar b = (2 + ;", "parseScript", 2},
      {"{\"a\": 1,", "parseJSON", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A source name other than the default test.js shows that the traceback carries the name given
    // to the constructor.
    ResultView r = step(parser(c.code, false, nullptr, "bad.js"), c.entry);
    ASSERT_TRUE(r.present);
    EXPECT_FALSE(r.success);
    EXPECT_FALSE(r.value.has_value());
    ASSERT_TRUE(r.hasError);
    EXPECT_EQ(r.type, 1);
    // Expression, script and JSON parsing are all expected to give the same type 1 and code 105.
    EXPECT_EQ(r.code, 105);
    ASSERT_EQ(r.traceback.size(), 1u);
    EXPECT_EQ(r.traceback[0].source, "bad.js");
    EXPECT_EQ(r.traceback[0].line, c.line);
    EXPECT_GT(r.traceback[0].column, 0);
  }
}

TEST_F(ScriptNativesTest, GoodParsesSucceedWithoutErrorOrOutput) {
  ResultView expr = step(parser("1 + 2"), "parse");
  EXPECT_TRUE(expr.success);
  EXPECT_FALSE(expr.hasError);
  EXPECT_FALSE(expr.output.has_value());
  ResultView json = step(parser("{\"a\": [1, 2]}"), "parseJSON");
  EXPECT_TRUE(json.success);
  // A parsed JSON value is not a string, so view() reads it through toJSON, in the spaced form
  // shown here.
  EXPECT_EQ(json.value, "{ \"a\" : [ 1, 2 ] }");
}

TEST_F(ScriptNativesTest, ScriptletValueIsItsOutputAndEachRunReportsItsOwn) {
  // Output joins the text around the block with the block's print: Hello, then 3 from 1 + 2, then
  // world.
  jobject p = parser("Hello <?JS console.print(1 + 2); ?> world", /*scriptlet=*/true);
  ASSERT_TRUE(step(p, "parseScript").success);
  // Two runs of one parse: the second run's output must hold only its own text and must not add to
  // the first run's.
  for (int run = 0; run < 2; ++run) {
    ResultView r = this->run(p, "executeScript");
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(r.hasError);
    EXPECT_EQ(r.value, "Hello 3 world");
    EXPECT_EQ(r.output, "Hello 3 world");
  }
}

TEST_F(ScriptNativesTest, FailedRunIsNeverSuccessAndAlwaysCarriesAnError) {
  // The print runs before the undefined name fails, so output keeps what was printed up to the
  // failure.
  ResultView r = script("console.print(\"partial\"); undefinedName.member();");
  EXPECT_FALSE(r.success);
  EXPECT_TRUE(r.hasError);
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(r.output, "partial");
}

TEST_F(ScriptNativesTest, ExpressionsSeeVariablesDefinedFromJava) {
  jobject vs = rootSet();
  define(vs, "host", "web1");
  define(vs, "role", "db");
  struct Case {
    const char* code;
    const char* value;
  } cases[] = {
      {"host == \"web1\" && role != \"www\"", "true"},
      {"host + \":\" + role", "web1:db"},
      {"host.length", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ResultView r = expression(c.code, vs);
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_EQ(r.value, c.value);
  }
  // The scope given when the parser was made serves when the run names none.
  jobject p = parser("role", false, vs);
  ASSERT_TRUE(step(p, "parse").success);
  EXPECT_EQ(run(p, "executeExpression").value, "db");
}

// Without setLogLevel the Result carries no debug text at all; with level 1 it carries some, and
// the value stays 2.
TEST_F(ScriptNativesTest, SetLogLevelCollectsTheParsersDebugText) {
  jobject quiet = parser("1 + 1");
  ASSERT_TRUE(step(quiet, "parse").success);
  EXPECT_FALSE(run(quiet, "executeExpression").debug.has_value());

  jobject traced = parser("1 + 1");
  env()->CallVoidMethod(traced, method(traced, "setLogLevel", "(I)V"), 1);
  ASSERT_FALSE(threw());
  ASSERT_TRUE(step(traced, "parse").success);
  ResultView r = run(traced, "executeExpression");
  EXPECT_EQ(r.value, "2");
  ASSERT_TRUE(r.debug.has_value());
  EXPECT_FALSE(r.debug->empty());
}

TEST_F(ScriptNativesTest, ClosedParserAnswersNull) {
  jobject p = parser("1");
  env()->CallVoidMethod(p, method(p, "close", "()V"));
  ASSERT_FALSE(threw());
  // After close, every entry answers with a null Result, which view() reports as not present.
  EXPECT_FALSE(step(p, "parse").present);
  EXPECT_FALSE(run(p, "executeExpression").present);
}

// ---- Java prototypes

TEST_F(ScriptNativesTest, JavaMembersAnswerThroughCallHelper) {
  // The expected code is called code_ because code holds the script; fail(15) is expected to carry
  // its argument as the error code, while both a throw and an unknown member are expected to give
  // 25.
  struct Case {
    const char* code;
    bool success;
    const char* value;
    int code_;
  } cases[] = {
      {"Widget.make(\"abc\").name()", true, "abc", 0},
      {"Widget.make(\"abcd\").scaled(3)", true, "12", 0},
      {"Widget.make(\"w1\").toString()", true, "{\"widget\":\"w1\"}", 0},
      {"Widget.nameOf(Widget.make(\"back\"))", true, "back!", 0},
      {"Widget.fail(15)", false, nullptr, 15},
      {"Widget.boom()", false, nullptr, 25},
      {"Widget.noSuchMember()", false, nullptr, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ResultView r = expression(c.code);
    EXPECT_EQ(r.success, c.success) << r.message;
    // No Java exception may reach the caller through callHelper, even when the member threw.
    EXPECT_FALSE(env()->ExceptionCheck());
    if (c.success) {
      EXPECT_EQ(r.value, c.value);
    } else {
      ASSERT_TRUE(r.hasError);
      EXPECT_EQ(r.type, 2);  // EvalError
      EXPECT_EQ(r.code, c.code_);
    }
  }
}

TEST_F(ScriptNativesTest, JavaObjectsLiveInScriptVariables) {
  // v and w name the same Widget; scaled gives name length times factor (abcd by 3 is 12), so xy
  // by 5 prints 10.
  ResultView r = script(
      "var w = Widget.make(\"xy\");\n"
      "var v = w;\n"
      "console.print(v.name() + \"=\" + w.scaled(5));");
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.output, "xy=10");
}

TEST_F(ScriptNativesTest, OnlyClassesWithAnObjectIdBecomePrototypes) {
  // Widget (com.vesk.wf.var.api.Widget) answers by its short name; Gadget
  // has no objectID and was not registered.
  EXPECT_TRUE(expression("Widget.make(\"a\").name()").success);
  ResultView r = expression("Gadget.hello()");
  EXPECT_FALSE(r.success);
  EXPECT_TRUE(r.hasError);
}

TEST_F(ScriptNativesTest, NestedExpansionOnTheSameThreadDoesNotDeadlock) {
  // The inner expansion runs from within a script already executing on this thread; its block
  // gives 3, and the outer call returns 3! without blocking.
  ResultView r = expression("Widget.expandInside(\"<?1 + 2?>!\")");
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.value, "3!");
}

TEST_F(ScriptNativesTest, ParsedOnOneThreadRunOnAnother) {
  // Parsed here, then run by ScriptThreads on a new thread; a scriptlet's value is its output, so
  // the value is t.
  jobject p = parser("<?JS console.print(Widget.make(\"t\").name()); ?>", /*scriptlet=*/true);
  ASSERT_TRUE(step(p, "parseScript").success);
  jclass threads = cls("com/vesk/tessary/sel/ScriptThreads");
  jobject result = env()->CallStaticObjectMethod(
      threads,
      env()->GetStaticMethodID(threads, "executeOnNewThread",
                               "(Lcom/vesk/tessary/sel/Parser;)Lcom/vesk/tessary/sel/Result;"),
      p);
  ResultView r = view(result);
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_EQ(r.value, "t");
}

TEST_F(ScriptNativesTest, ScriptsOfSeveralThreadsNeverOverlap) {
  jclass threads = cls("com/vesk/tessary/sel/ScriptThreads");
  // Four threads each run enter then leave; a mostInside of 1 shows that no two scripts were ever
  // inside at once.
  jboolean ok = env()->CallStaticBooleanMethod(
      threads, env()->GetStaticMethodID(threads, "runOnThreads", "(ILjava/lang/String;)Z"), 4,
      jstr("Widget.enter(); Widget.leave();"));
  ASSERT_FALSE(threw());
  EXPECT_TRUE(ok);
  EXPECT_EQ(widgetMostInside(), 1);
}

// ---- Strings

TEST_F(ScriptNativesTest, ExpandFillsBlocks) {
  jobject vs = rootSet();
  define(vs, "name", "web1");
  struct Case {
    const char* input;
    bool doubleMarker;
    const char* value;
  } cases[] = {
      {"Host <?name?> is up", false, "Host web1 is up"},
      {"Host <?name?> is up", true, "Host <?name?> is up"},
      {"Host <??name?> is up", true, "Host web1 is up"},
      {"<?undefined?> and <?1 + 2?>", false, "undefined and 3"},
      {"a <?? b", false, "a <?? b"},
      {"no blocks at all", false, "no blocks at all"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ResultView r = expand(c.input, vs, false, c.doubleMarker);
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_FALSE(r.hasError);
    EXPECT_EQ(r.value, c.value);
  }
}

TEST_F(ScriptNativesTest, ExpandFailuresKeepTheTextBeforeAndSayWhere) {
  struct Case {
    const char* input;
    const char* value;
    // value is the text expanded before the failing block; a type or code of 0 means that field is
    // not checked, and a column of 0 means only the line is.
    int type, code, line, column;
  } cases[] = {
      {"a <? 1 +", "a ", 1, 106, 1, 5},
      {"x<?1?>\ny <?(?>", "x1\ny ", 1, 105, 2, 0},
      {"<?nothing.here?>", "", 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ResultView r = expand(c.input);
    EXPECT_FALSE(r.success);
    ASSERT_TRUE(r.hasError);
    EXPECT_EQ(r.value, c.value);
    if (c.type != 0) { EXPECT_EQ(r.type, c.type); }
    if (c.code != 0) { EXPECT_EQ(r.code, c.code); }
    ASSERT_FALSE(r.traceback.empty());
    EXPECT_EQ(r.traceback[0].source, "tpl");
    EXPECT_EQ(r.traceback[0].line, c.line);
    // The error is inside the failing block, not before it.
    if (c.column != 0) { EXPECT_EQ(r.traceback[0].column, c.column); }
    // In y <?(?> the ( is at column 5, so a column of 5 or more lies inside the failing block.
    if (c.line == 2) { EXPECT_GE(r.traceback[0].column, 5); }
  }
}

TEST_F(ScriptNativesTest, CheckOnlyParsesWithoutEvaluating) {
  // checkOnly parses without running, so Widget.fail(15), which fails when run, passes, while a
  // block that cannot parse still gives 105.
  ResultView fine = expand("<?Widget.fail(15)?>", nullptr, /*checkOnly=*/true);
  EXPECT_TRUE(fine.success) << fine.message;
  ResultView bad = expand("ok <?(?>", nullptr, /*checkOnly=*/true);
  EXPECT_FALSE(bad.success);
  EXPECT_EQ(bad.code, 105);
}

TEST_F(ScriptNativesTest, ExpandOfNullSourceOrInputIsNull) {
  // A null input or a null source each give a null Result, with nothing left pending.
  EXPECT_EQ(stringsCall("expand", nullptr, nullptr), nullptr);
  EXPECT_EQ(stringsCall("expand", "x", nullptr, false, false, 0, nullptr), nullptr);
  EXPECT_EQ(stringsCall("expandScriptlet", nullptr, nullptr), nullptr);
  EXPECT_FALSE(threw());
}

// Expanded texts carry passwords: the expansion logs their sizes only.
TEST_F(ScriptNativesTest, LogLevelCollectsDebugTextButTheLogNeverHoldsTheTexts) {
  // The expanded value holds the marker text, so any log line holding it would expose the expanded
  // text.
  const char* input = "pw=<?\"s3cr3t-in\"?>";
  ResultView quiet = expand(input);
  EXPECT_FALSE(quiet.debug.has_value());
  EXPECT_EQ(logText().find("s3cr3t"), std::string::npos) << logText();

  // _debug_sel is process-wide, so it is raised only around the traced call and restored right
  // after it for later tests.
  int saved = _debug_sel;
  _debug_sel = kTrace;
  ResultView traced = expand(input, nullptr, false, false, /*logLevel=*/1);
  _debug_sel = saved;
  ASSERT_TRUE(traced.debug.has_value());
  EXPECT_EQ(traced.value, "pw=s3cr3t-in");
  std::istringstream lines(logText());
  int expandLines = 0;
  for (std::string line; std::getline(lines, line);) {
    // Only lines about expansion are checked, and at least one must exist, so an empty log cannot
    // pass.
    if (line.find("Expand") == std::string::npos && line.find("expand") == std::string::npos)
      continue;
    ++expandLines;
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  }
  EXPECT_GT(expandLines, 0);
}

TEST_F(ScriptNativesTest, ExpandScriptletRunsScriptBlocks) {
  jobject vs = rootSet();
  define(vs, "who", "ops");
  ResultView r = view(stringsCall(
      "expandScriptlet", "Hi <?JS console.print(who); for (var i = 0; i < 3; i++) console.print(i); ?>!", vs));
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_FALSE(r.value.has_value());
  EXPECT_EQ(r.output, "Hi ops012!");
  ResultView bad = view(stringsCall("expandScriptlet", "<?JS var = ; ?>", nullptr));
  EXPECT_FALSE(bad.success);
  EXPECT_EQ(bad.code, 105);
}

TEST_F(ScriptNativesTest, TestExpandAnswersFalse) {
  jclass c = cls("com/vesk/tessary/sel/Strings");
  // testExpand answers false even for the valid block <?1?>.
  EXPECT_FALSE(checked(env()->CallStaticBooleanMethod(
      c, env()->GetStaticMethodID(c, "testExpand", "(Ljava/lang/String;)Z"), jstr("<?1?>"))));
}

}  // namespace
}  // namespace tessary::testing
