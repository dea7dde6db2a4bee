// JSON texts checked by a real parser (RapidJSON, Debian rapidjson-dev):
// strict JSON, valid UTF-8, numbers read exactly.
#ifndef TESSARY_TESTS_SUPPORT_JSON_CHECK_H_
#define TESSARY_TESTS_SUPPORT_JSON_CHECK_H_

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

namespace tessary::testing {

// Success when text is exactly one JSON value; the parser's complaint and
// its offset otherwise.
::testing::AssertionResult isJson(const std::string& text);

// The parsed value of text, which the caller has checked with isJson (a
// null value when it is not JSON).
rapidjson::Document parseJson(const std::string& text);

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SUPPORT_JSON_CHECK_H_
