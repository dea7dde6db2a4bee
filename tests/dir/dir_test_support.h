// Helpers for the directory tests: the translators registered, objects
// through the wire and back, text forms as strings.
#ifndef TESSARY_TESTS_DIR_DIR_TEST_SUPPORT_H_
#define TESSARY_TESTS_DIR_DIR_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesg/message.h"
#include "mesg/translatable.h"

namespace tessary::testing {

using Bytes = std::vector<uint8_t>;

// Registers the value and directory translators and the value releaser
// before the suite runs.
class DirTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
};

// The payload bytes of what write puts into a fresh message.
Bytes written(const std::function<void(MessageBase&)>& write);
// The payload bytes of one object written with writeObject.
Bytes encode(int type, const Translatable* obj);
// Reads one object of the type; sets *result to the read's return code.
std::unique_ptr<Translatable> decode(int type, const Bytes& bytes, int* result);

template <typename T>
std::unique_ptr<T> decodeAs(int type, const Bytes& bytes, int* result) {
  return std::unique_ptr<T>(static_cast<T*>(decode(type, bytes, result).release()));
}

// A fresh heap text as a string; "<none>" for none.
std::string taken(char* text);

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_DIR_DIR_TEST_SUPPORT_H_
