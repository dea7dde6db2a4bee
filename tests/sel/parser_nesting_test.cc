// Nesting is limited so that no input can exhaust a thread's stack: the
// deepest input of each shape that the default limit accepts parses, dumps
// and is freed on a thread with a 256 KiB stack (a small Java thread), and
// one level more is a syntax error.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "core/properties.h"
#include "sel/parser.h"
#include "support/scratch_dir.h"

namespace tessary {
namespace {

// Sanitizer builds put red zones around every local, so the same depth needs
// several times the stack there; the limit is proven on the optimised build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kStackFactor = 4;
#else
constexpr size_t kStackFactor = 1;
#endif
constexpr size_t kSmallStack = 256 * 1024 * kStackFactor;

enum class Mode { kExpression, kScript, kJson };

struct Shape {
  const char* name;
  Mode mode;
  const char* open;   // repeated n times
  const char* inner;  // once
  const char* close;  // repeated n times
};

const Shape kShapes[] = {
    {"parentheses", Mode::kExpression, "(", "x", ")"},
    {"arrays", Mode::kExpression, "[", "1", "]"},
    {"objects", Mode::kExpression, "{\"a\":", "1", "}"},
    {"calls", Mode::kExpression, "f(", "1", ")"},
    {"indexes", Mode::kExpression, "a[", "0", "]"},
    {"negations", Mode::kExpression, "-(", "1", ")"},
    {"conditionals", Mode::kExpression, "a ? ", "b", " : c"},
    {"typeof", Mode::kExpression, "typeof ", "x", ""},
    {"assignments", Mode::kExpression, "a = ", "1", ""},
    {"sums", Mode::kExpression, "", "1", " + 1"},
    {"members", Mode::kExpression, "", "a", ".b"},
    {"call chains", Mode::kExpression, "", "f", "(1)"},
    {"blocks", Mode::kScript, "{", "x;", "}"},
    {"ifs", Mode::kScript, "if (x) ", "y;", ""},
    {"functions", Mode::kExpression, "function() { return ", "1", "; }"},
    {"json arrays", Mode::kJson, "[", "1", "]"},
    {"json objects", Mode::kJson, "{\"a\":", "[]", "}"},
};

std::string build(const Shape& shape, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += shape.open;
  text += shape.inner;
  for (int i = 0; i < n; ++i) text += shape.close;
  return text;
}

// Parses, dumps and frees; the error when it fails.
std::string parseWhole(const Shape& shape, const std::string& text) {
  Parser parser("nesting", text, 1, 1, false);
  bool ok = false;
  switch (shape.mode) {
    case Mode::kExpression: ok = parser.parse(); break;
    case Mode::kScript: ok = parser.parseScript(); break;
    case Mode::kJson: ok = parser.parseJSON() != nullptr; break;
  }
  if (ok) {
    parser.dumpText(true);
    return "";
  }
  return parser.error()->message + " (code " + std::to_string(parser.error()->code) + ")";
}

// The largest n accepted, searched on this (large) stack.
int deepestAccepted(const Shape& shape) {
  int n = 0;
  while (n < 100000 && parseWhole(shape, build(shape, n + 1)).empty()) ++n;
  return n;
}

void runOnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kSmallStack);
  pthread_t thread;
  auto call = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(0, pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&work)));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(ParserNestingTest, DeepestAcceptedFitsASmallStackAndOneMoreIsASyntaxError) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const int deepest = deepestAccepted(shape);
    EXPECT_GE(deepest, 40);  // real scripts nest far less
    EXPECT_LT(deepest, 100000);
    std::string result = "not run";
    const std::string text = build(shape, deepest);
    runOnSmallStack([&] { result = parseWhole(shape, text); });
    EXPECT_EQ("", result);
    EXPECT_EQ("Nesting too deep (code " + std::to_string(kErrSyntax) + ")",
              parseWhole(shape, build(shape, deepest + 1)));
  }
}

TEST(ParserNestingTest, VeryDeepInputFailsCleanlyOnASmallStack) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    std::string result;
    const std::string text = build(shape, 50000);
    runOnSmallStack([&] { result = parseWhole(shape, text); });
    EXPECT_NE("", result);
  }
}

TEST(ParserNestingTest, TheLimitComesFromThePropertiesAndAnUnusableValueKeepsTheDefault) {
  struct Case {
    const char* value;
    int accepted;  // parentheses around x
  };
  // Each parenthesis is one level, and the whole expression one more.
  const Case cases[] = {{"3", 2}, {"10", 9}, {"0", 99}, {"many", 99}};
  testing::ScratchDir dir("sel-nesting");
  time_t second = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto file = dir.write("tessary.properties",
                                std::string(Parser::kMaxNestingProperty) + ": " + c.value + "\n");
    const timespec times[2] = {{second, 0}, {second, 0}};
    ++second;
    ASSERT_EQ(0, utimensat(AT_FDCWD, file.c_str(), times, 0));
    s_setTessaryPropertiesPath(file.c_str());
    ASSERT_TRUE(s_testTessaryProperties(false, nullptr));
    EXPECT_EQ("", parseWhole(kShapes[0], build(kShapes[0], c.accepted)));
    EXPECT_EQ("Nesting too deep (code 105)", parseWhole(kShapes[0], build(kShapes[0], c.accepted + 1)));
  }
  resetTessaryPropertiesForTest();
}

}  // namespace
}  // namespace tessary
