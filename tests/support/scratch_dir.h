// A directory of its own for one test, removed with everything in it when the
// test ends; and the fixture that gives each test of a suite one.
#ifndef TESSARY_TESTS_SUPPORT_SCRATCH_DIR_H_
#define TESSARY_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tessary::testing {

class ScratchDir {
 public:
  // Made under $TMPDIR (or /tmp) with a name that starts with `label`.
  explicit ScratchDir(const std::string& label = "tessary") {
    const char* tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + label + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) _path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Empty when the directory could not be made.
  const std::filesystem::path& path() const { return _path; }
  std::filesystem::path operator/(const std::string& name) const { return _path / name; }

  // Writes `text` to `name`, making the folders on the way.
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    std::filesystem::path file = _path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
  }
  // The whole content of a file; empty when it cannot be read.
  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path _path;
};

// Gives each test a fresh scratch directory, `dir`.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch.path().empty()) << "no scratch directory"; }

  ScratchDir scratch;
  const std::filesystem::path& dir = scratch.path();
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SUPPORT_SCRATCH_DIR_H_
