// After the library starts, every type code of the layers' translator tables
// resolves to its translator, and nothing else has one: a registration the
// start drops, or one made elsewhere, fails here.
#include <gtest/gtest.h>

#include <map>

#include "bridge/library_entry.h"
#include "dir/dir_xlators.h"
#include "mesg/message_base.h"
#include "mesg/object_types.h"
#include "principal/principal_xlator.h"
#include "values/value_xlators.h"

namespace tessary {
namespace {

// What the layers serve, from their own tables.
std::map<int, XlatorFn> servedByTheLayers() {
  std::map<int, XlatorFn> served;
  for (int code : {OBJ_PRINCIPAL_ID, OBJ_PRINCIPAL_ALT_ID}) served[code] = &PrincipalXlator;
  for (auto table : {valueXlators(), dirXlators()}) {
    for (const XlatorEntry& e : table)
      EXPECT_TRUE(served.emplace(e.type, e.fn).second) << e.type << " is served twice";
  }
  return served;
}

TEST(StartupTest, EveryServedTypeResolvesToItsTranslatorAfterStart) {
  const std::map<int, XlatorFn> served = servedByTheLayers();
  ASSERT_FALSE(served.empty());
  tessary_init();
  for (const ObjectTypeInfo& type : objectTypes()) {
    auto it = served.find(type.code);
    XlatorFn expected = it != served.end() ? it->second : nullptr;
    EXPECT_EQ(MessageBase::findXlatorFn(type.code), expected)
        << type.code << " (" << type.carries << ")";
  }
  for (const auto& [code, fn] : served)
    EXPECT_EQ(MessageBase::findXlatorFn(code), fn) << code << " is not in the type table";
}

}  // namespace
}  // namespace tessary
