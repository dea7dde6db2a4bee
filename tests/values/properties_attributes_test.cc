#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/properties.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/properties_attributes.h"

namespace tessary {
namespace {

// The map of a set answers every key as the set does, the newest entry of a
// repeated key first, and holds every entry as a plain string.
TEST(PropertiesAsAttributesTest, MapAnswersAsTheSet) {
  Properties p;
  p.setProperty("a", "1", 1);
  p.setProperty("b", "two", 2);
  p.setProperty("a", "3", 3);
  std::unique_ptr<Attributes> map(getProperties(p));
  ASSERT_NE(map, nullptr);

  std::vector<std::string> names;
  for (const Attributes::AttrList* e = map->head(); e != nullptr; e = e->next()) {
    names.push_back(e->name());
    EXPECT_EQ(e->hint(), 0);
    ASSERT_EQ(e->value()->getType(), kAnyString);
    EXPECT_EQ(e->value()->getSubtype(), 1);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_STREQ(map->head()->value()->getText(), "3");
  EXPECT_STREQ(map->getAttribute("b")->getText(), "two");

  std::unique_ptr<Attributes> empty(getProperties(Properties()));
  EXPECT_EQ(empty->head(), nullptr);
}

}  // namespace
}  // namespace tessary
