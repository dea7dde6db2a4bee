// Helpers for the value tests: text forms as strings, wire round trips.
#ifndef TESSARY_TESTS_VALUES_VALUES_TEST_SUPPORT_H_
#define TESSARY_TESTS_VALUES_VALUES_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/library_entry.h"
#include "mesg/message.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"

namespace tessary::testing {

using Bytes = std::vector<uint8_t>;

// Wires the library (the value translators among it) before the suite runs.
class ValuesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { composeLibrary(); }
};

// A fresh heap text as a string; "<none>" for none.
std::string taken(char* text);
std::string text(Translatable& t);
// The JSON form; the test fails when a strict JSON parser refuses it.
std::string json(Translatable& t);

// The payload bytes of one object written with writeObject.
Bytes encode(int type, const Translatable* obj);
// Reads one object of the type from bytes; none (and the test fails) when
// the read fails.
std::unique_ptr<Translatable> decode(int type, const Bytes& bytes);
// Written and read back through a message.
std::unique_ptr<Any> roundTrip(const Any& v);
std::unique_ptr<Attributes> roundTrip(const Attributes& map);

Bytes hex(const std::string& text);

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_VALUES_VALUES_TEST_SUPPORT_H_
