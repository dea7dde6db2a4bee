// After the library starts, every object type code resolves to its
// translator: translators are registered once, at start, never later by
// whatever first needs them.
#include <gtest/gtest.h>

#include <set>

#include "core/library_init.h"
#include "mesg/message_base.h"
#include "mesg/object_types.h"

namespace tessary {
namespace {

// Codes whose classes are not part of the library yet. Each subsystem that
// brings its classes registers their translators in its start-up step and
// takes their codes off this list.
const std::set<int> kNotYetBuilt = [] {
  std::set<int> codes;
  for (const ObjectTypeInfo& type : objectTypes()) codes.insert(type.code);
  for (int built : {OBJ_ANY_ID, OBJ_ATTRIBUTES_ID, OBJ_ATTRIBUTE_ID, OBJ_ATTRIBUTE_LIST_ID,
                    OBJ_ANYARRAY_ID, OBJ_JAVAOBJECT_ID})
    codes.erase(built);
  return codes;
}();

TEST(StartupTest, EveryBuiltTypeResolvesAfterLibraryStart) {
  tessary_init();
  for (const ObjectTypeInfo& type : objectTypes()) {
    if (kNotYetBuilt.count(type.code) != 0) continue;
    EXPECT_NE(MessageBase::findXlatorFn(type.code), nullptr)
        << type.code << " (" << type.carries << ") has no translator after start";
  }
}

}  // namespace
}  // namespace tessary
