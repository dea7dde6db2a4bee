#include "values/string_builder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tessary {

namespace {

constexpr unsigned long long kMaxCapacity = INT_MAX;
// The room added beyond what an append needs, so that runs of small appends
// reallocate rarely.
constexpr unsigned long long kSlack = 1025;

}  // namespace

StringBuilder::~StringBuilder() { std::free(_buffer); }

bool StringBuilder::reserve(unsigned long long needed) {
  if (needed < static_cast<unsigned long long>(_capacity)) return true;
  if (needed > kMaxCapacity) return false;
  // Grows by the new bytes plus slack, and at least by half: appending n
  // bytes one at a time stays linear.
  const auto capacity = static_cast<unsigned long long>(_capacity);
  unsigned long long grown = capacity + (needed - 1 - _length) + kSlack;
  unsigned long long half = capacity + capacity / 2;
  if (grown < half) grown = half;
  if (grown > kMaxCapacity) grown = kMaxCapacity;
  auto* bigger = static_cast<char*>(std::realloc(_buffer, grown));
  if (bigger == nullptr) throw std::bad_alloc();
  _buffer = bigger;
  _capacity = static_cast<int>(grown);
  return true;
}

int StringBuilder::append(const char* s, unsigned len) {
  if (s == nullptr) return _length;
  size_t n = len == kToTerminator ? std::strlen(s) : len;
  // Length, the new bytes and the terminator must fit below the capacity.
  if (!reserve(static_cast<unsigned long long>(_length) + n + 1)) return -1;
  int before = _length;
  std::memcpy(_buffer + _length, s, n);
  _length += static_cast<int>(n);
  _buffer[_length] = '\0';
  return before;
}

char* StringBuilder::take() {
  char* out = _buffer;
  if (out == nullptr) {
    out = static_cast<char*>(std::malloc(1));
    if (out == nullptr) throw std::bad_alloc();
    out[0] = '\0';
  }
  _buffer = nullptr;
  _length = 0;
  _capacity = 0;
  return out;
}

void StringBuilder::clear() {
  std::free(_buffer);
  _buffer = nullptr;
  _length = 0;
  _capacity = 0;
}

}  // namespace tessary
