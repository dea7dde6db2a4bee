/*
 * Tests the assertion reporter and the shutdown handlers. A non-fatal assertion writes a marked
 * line with the expression, file and line to the current log, followed by a stack trace, and then
 * returns. s_fireShutdownHandlers runs the registered handlers newest first and only once, and
 * afterwards assertions log nothing. The shutdown flag never resets, so these steps share one test
 * in a fixed order, and the fatal case runs inside a death-test child process.
 */
#include "core/assert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/log.h"
#include "support/scratch_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

class Recorder : public ShutdownHandler {
 public:
  Recorder(std::vector<int>* order, int id) : _order(order), _id(id) {}
  void onShutdown() override { _order->push_back(_id); }

 private:
  std::vector<int>* _order;
  int _id;
};

std::string logOf(const std::function<void()>& action) {
  testing::ScratchDir dir("tessary-assert");
  fs::path file = dir / "a.log";
  // The log goes to a scratch file only while action runs. setLog(nullptr) switches it back before
  // the scratch dir is removed, and the file's text is returned.
  setLog(file.c_str());
  action();
  setLog(nullptr);
  return testing::ScratchDir::read(file);
}

// One test: the shutdown flag, once set, stays set for the process.
TEST(AssertTest, ReportsAndReturnsUntilShutdownThenIsSilent) {
  std::string text = logOf([] { _tessary_assert("x == 1", "thing.cc", 12); });
  EXPECT_NE(text.find("|||== assertion failure: x == 1, at thing.cc:12"), std::string::npos);
  EXPECT_NE(text.find("Assertion..."), std::string::npos);
  EXPECT_NE(text.find("  #0 "), std::string::npos) << "no stack frames in\n" << text;

  std::vector<int> order;
  Recorder first(&order, 1), second(&order, 2);
  s_addShutdownHandler(&first);
  s_addShutdownHandler(&second);
  EXPECT_FALSE(s_isShuttingDown());
  s_fireShutdownHandlers();
  EXPECT_TRUE(s_isShuttingDown());
  EXPECT_EQ(order, (std::vector<int>{2, 1}));  // newest first
  s_fireShutdownHandlers();                    // the list was consumed
  EXPECT_EQ(order.size(), 2u);

  EXPECT_EQ(logOf([] { _tessary_assert("y", "f.cc", 1); }), "");
}

TEST(AssertDeathTest, FatalAssertionsEndTheProcessAbnormally) {
  // s_setAssertionsFatal(true) runs inside the death-test child, so the parent process keeps
  // non-fatal assertions.
  EXPECT_DEATH(
      {
        s_setAssertionsFatal(true);
        _tessary_assert("fatal", "f.cc", 2);
      },
      "");
}

}  // namespace
}  // namespace tessary
