/*
 * Parses JSON text strictly with RapidJSON: encoding validated and numbers read at full precision.
 */
#include "support/json_check.h"

#include <rapidjson/error/en.h>

namespace tessary::testing {

namespace {

// Bad UTF-8 is rejected, and doubles are parsed exactly rather than by the fast approximate path.
constexpr unsigned kStrict = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

}  // namespace

rapidjson::Document parseJson(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse<kStrict>(text.data(), text.size());
  // A failed parse yields a null document, so callers can check IsNull() without seeing partial
  // content.
  if (doc.HasParseError()) doc.SetNull();
  return doc;
}

::testing::AssertionResult isJson(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse<kStrict>(text.data(), text.size());
  if (!doc.HasParseError()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not JSON: " << rapidjson::GetParseError_En(doc.GetParseError())
                                       << " at offset " << doc.GetErrorOffset() << " of: " << text;
}

}  // namespace tessary::testing
