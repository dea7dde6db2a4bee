// Names and name components from Java, peers and scripts: any text parses or
// fails without fault, and what parses prints as text that parses back into
// an equal name with the same hash and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "values/dir_name.h"
#include "values/dir_name_entry.h"

namespace {

std::string printed(tessary::Translatable& t) {
  char* text = t.toString(nullptr);
  std::string out(text);
  std::free(text);
  return out;
}

template <class T>
void checkRoundTrip(const std::string& text) {
  int err = -1;
  std::unique_ptr<T> first(T::createFromString(text.c_str(), &err));
  if (first == nullptr) {
    if (err == 0) abort();  // a failure always says why
    return;
  }
  if (err != 0) abort();
  std::string once = printed(*first);
  std::unique_ptr<T> second(T::createFromString(once.c_str(), &err));
  if (second == nullptr) abort();
  if (!(*first == *second) || !(*second == *first)) abort();
  if (first->hashValue() != second->hashValue()) abort();
  if (printed(*second) != once) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // names reach the parser as terminated text
  checkRoundTrip<tessary::DirName>(text);
  checkRoundTrip<tessary::DirNameEntry>(text);
  return 0;
}
