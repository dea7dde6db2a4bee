// The properties parser reads a file any local user may have edited. Whatever
// the bytes, it must not crash, keys must stay within their limit and hold no
// separator or line break, values must start with no blank, and a copy of the
// set must answer every key as the set does.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/properties.h"

namespace {

std::string g_path;

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = "/tmp/fuzz-properties-" + std::to_string(getpid());
  tessary::setLog("/dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fopen(g_path.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  tessary::Properties p;
  bool equalsMode = size > 0 && data[0] == '=';
  const char separator = equalsMode ? '=' : ':';
  bool ok = p.load(g_path.c_str(), equalsMode);
  if (!ok) return 0;
  tessary::Properties copy(p);
  for (const auto& e : p.entriesOldestFirst()) {
    check(e.key.size() <= tessary::kMaxPropertyKey);
    check(e.key.find(separator) == std::string::npos);
    check(e.key.find('\n') == std::string::npos && e.value.find('\n') == std::string::npos);
    check(e.value.empty() || !isspace(static_cast<unsigned char>(e.value[0])));
    check(e.line >= 1);
    const char* a = p.getProperty(e.key.c_str());
    const char* b = copy.getProperty(e.key.c_str());
    check(a != nullptr && b != nullptr && strcmp(a, b) == 0);
    int i;
    bool flag;
    double d;
    p.intFromProperty(e.key.c_str(), "F", false, i, 0);
    p.levelFromProperty(e.key.c_str(), "F", false, i, 0);
    p.boolFromProperty(e.key.c_str(), "F", false, flag, false);
    p.doubleFromProperty(e.key.c_str(), "F", false, d, 0);
  }
  return 0;
}
