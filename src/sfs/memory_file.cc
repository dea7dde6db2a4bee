/*
 * An in-memory file: every read fails, and each write appends its bytes to the held text.
 */
#include "sfs/memory_file.h"

namespace tessary {

int MemoryFile::read(char*, int) { return -1; }

int MemoryFile::write(const char* buf, int len) {
  if (len < 0) return -1;
  _text.append(buf, static_cast<size_t>(len));
  return len;
}

}  // namespace tessary
