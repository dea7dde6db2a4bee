// MemoryFile: a file that collects what is written to it in memory, for
// output that is kept rather than written out (a script's output, say).
#ifndef TESSARY_SFS_MEMORY_FILE_H_
#define TESSARY_SFS_MEMORY_FILE_H_

#include <string>

#include "sfs/sfs.h"

namespace tessary {

class MemoryFile : public SfsFile {
 public:
  MemoryFile() = default;

  // Not readable: -1.
  int read(char* buf, int size) override;
  // Appends; the length written.
  int write(const char* buf, int len) override;
  int close() override { return 0; }
  int md5sum(int, char* out) override {
    out[0] = '\0';
    return 0;
  }
  int seek(int64_t) override { return 0; }
  // No descriptor: -1 (0 would be standard input).
  int getFd() override { return -1; }

  const std::string& text() const { return _text; }
  // Hands the text out and empties the file.
  std::string take() { return std::move(_text); }

 private:
  std::string _text;
};

}  // namespace tessary

#endif  // TESSARY_SFS_MEMORY_FILE_H_
