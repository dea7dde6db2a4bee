// ScriptOutput: where a parser writes scriptlet and console output, and its
// debug text.
#ifndef TESSARY_SEL_SCRIPT_OUTPUT_H_
#define TESSARY_SEL_SCRIPT_OUTPUT_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace tessary {

class ScriptOutput {
 public:
  virtual ~ScriptOutput() = default;
  virtual void write(std::string_view text) = 0;
};

// Collects the output in memory.
class StringOutput : public ScriptOutput {
 public:
  void write(std::string_view text) override { _text.append(text); }
  const std::string& text() const { return _text; }
  std::string take() { return std::move(_text); }
  void clear() { _text.clear(); }

 private:
  std::string _text;
};

// Writes to an open stdio stream (not owned).
class StdioOutput : public ScriptOutput {
 public:
  explicit StdioOutput(FILE* file) : _file(file) {}
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), _file); }

 private:
  FILE* _file;
};

}  // namespace tessary

#endif  // TESSARY_SEL_SCRIPT_OUTPUT_H_
