// Attributes: duplicates, replacement, ownership, equality, copies.
#include "values/values_test_support.h"

namespace tessary {
namespace {

using testing::text;

class AttributesTest : public testing::ValuesTest {};

// Copies the names from getKeys, which returns a null-terminated array that must go back through
// freeKeys, so the result keeps the map's listing order and every duplicate name.
std::vector<std::string> keys(const Attributes& map) {
  std::vector<std::string> out;
  char** k = map.getKeys();
  for (char** p = k; *p != nullptr; ++p) out.emplace_back(*p);
  Attributes::freeKeys(k);
  return out;
}

TEST_F(AttributesTest, NewestEntryOfANameWins) {
  Attributes map;
  map.setAttribute("a", "one", 1);
  // A text value never replaces an earlier entry, so "a" appears twice and both size and keys
  // count it twice. Lookups by name find the newer entry, with its hint of 2.
  map.setAttribute("a", "two", 2);  // text: always a new entry
  EXPECT_EQ(map.size(), 2);
  EXPECT_STREQ(map.getStringAttribute("a"), "two");
  EXPECT_EQ(map.getDisplayHint("a"), 2);
  EXPECT_EQ(keys(map), (std::vector<std::string>{"a", "a"}));

  map.setAttribute("n", 1, 5);
  map.setAttribute("n", 2LL, 9);  // typed: replaces, keeping the hint
  EXPECT_EQ(map.size(), 3);
  EXPECT_EQ(map.getAttribute("n")->getType(), kAnyInt64);
  EXPECT_EQ(map.getDisplayHint("n"), 5);

  // Only the newest "a" has its value replaced, which is why the size stays 3 and the older "one"
  // entry survives for the string lookup below.
  map.addOrSetAttribute("a", new Any(3), 0);  // the newest "a" takes it
  EXPECT_EQ(map.getAttribute("a")->getInt32(), 3);
  // The string lookup passes over the newest "a", which holds no text.
  EXPECT_STREQ(map.getStringAttribute("a"), "one");
  EXPECT_EQ(map.size(), 3);

  EXPECT_EQ(map.getAttribute("missing"), nullptr);
  EXPECT_EQ(map.getAttribute(nullptr), nullptr);
  EXPECT_EQ(map.getDisplayHint("missing"), 0);
  // The undefined value for a missing name is a fresh object the caller owns, unlike getAttribute,
  // which returns null.
  std::unique_ptr<Any> undefined(map.getAttributeOrUndefined("missing"));
  EXPECT_EQ(undefined->getType(), kAnyUndefined);
}

// A string lookup walks entries of the name from newest to oldest. An entry with a null value ends
// the walk with null, while an entry holding a non-text value is skipped, so "text" is still
// found.
TEST_F(AttributesTest, StringLookupStopsAtAnEntryWithoutValue) {
  Attributes map;
  map.setAttribute("s", "old", 0);
  map.addAttribute("s", nullptr, 0);
  EXPECT_EQ(map.getStringAttribute("s"), nullptr);
  Attributes skip;
  skip.setAttribute("s", "text", 0);
  skip.addAttribute("s", new Any(4), 0);
  EXPECT_STREQ(skip.getStringAttribute("s"), "text");
}

// Values set with setAttributeDontFree stay with the caller. Replacing "x" lets go of outside
// without releasing it, holding it under "y" raises its count to 1, and destroying the map drops
// the count back to 0 with the text intact.
TEST_F(AttributesTest, NotOwnedValuesSurviveTheMap) {
  Any outside("mine");
  {
    Attributes map;
    map.setAttributeDontFree("x", &outside, 0);
    map.addOrSetAttribute("x", new Any(1), 0);  // let go, not released
    EXPECT_EQ(outside.refCount(), 0);
    map.setAttributeDontFree("y", &outside, 0);
    EXPECT_EQ(outside.refCount(), 1);
  }
  EXPECT_EQ(outside.refCount(), 0);
  EXPECT_EQ(text(outside), "\"mine\"");
}

TEST_F(AttributesTest, ClearEmptiesTheMap) {
  int before = Any::liveValues();
  Attributes map;
  map.setAttribute("a", 1, 0);
  map.setAttribute("b", "x", 0);
  map.clear();
  EXPECT_EQ(map.size(), 0);
  EXPECT_EQ(map.getAttribute("a"), nullptr);
  EXPECT_EQ(Any::liveValues(), before);
  map.setAttribute("c", true, 0);
  EXPECT_EQ(text(map), "{ \"c\" : true }");
}

// The copy holds new values, so a change to the original's "c" does not reach it. It lists keys as
// c, b, a, none, clone lists them the other way round, and == still holds because order does not
// count.
TEST_F(AttributesTest, CopyReversesOrderAndSharesNothing) {
  Attributes map;
  map.setAttribute("c", 3, 0);
  map.setAttribute("b", "two", 7);
  map.setAttribute("a", 1, 0);
  map.addAttribute("none", nullptr, 0);
  Attributes copy(map);
  EXPECT_EQ(keys(copy), (std::vector<std::string>{"c", "b", "a", "none"}));
  EXPECT_EQ(copy.getDisplayHint("b"), 7);
  EXPECT_EQ(copy.getAttribute("none"), nullptr);
  EXPECT_NE(copy.getAttribute("b"), map.getAttribute("b"));
  EXPECT_TRUE(copy == map);
  map.getAttribute("c")->set(4);
  EXPECT_EQ(copy.getAttribute("c")->getInt32(), 3);

  // clone reports success with 0 and hands back through the out pointer a new object the caller
  // must delete.
  Translatable* cloned = nullptr;
  ASSERT_EQ(copy.clone(nullptr, &cloned), 0);
  std::unique_ptr<Translatable> owned(cloned);
  EXPECT_EQ(keys(*static_cast<Attributes*>(cloned)),
            (std::vector<std::string>{"none", "a", "b", "c"}));
}

TEST_F(AttributesTest, Equality) {
  auto build = [](std::initializer_list<std::tuple<const char*, Any*, int>> entries) {
    auto map = std::make_unique<Attributes>();
    for (auto& [name, value, hint] : entries) map->addAttribute(name, value, hint);
    return map;
  };
  struct Case {
    const char* what;
    std::unique_ptr<Attributes> a, b;
    bool equal;
  } cases[] = {
      {"order does not matter", build({{"x", new Any(1), 0}, {"y", new Any("s"), 0}}),
       build({{"y", new Any("s"), 0}, {"x", new Any(1), 0}}), true},
      {"hints matter", build({{"x", new Any(1), 1}}), build({{"x", new Any(1), 2}}), false},
      {"subtypes matter", build({{"x", new Any("1"), 0}}),
       build({{"x", [] { auto* v = new Any("1"); v->setSubtype(6); return v; }(), 0}}), false},
      {"types matter", build({{"x", new Any(5), 0}}), build({{"x", new Any(5LL), 0}}), false},
      {"sizes matter", build({{"x", new Any(1), 0}}), build({}), false},
      {"two missing values", build({{"x", nullptr, 0}}), build({{"x", nullptr, 0}}), true},
      {"missing against present", build({{"x", nullptr, 0}}), build({{"x", new Any(), 0}}),
       false},
      {"present against missing", build({{"x", new Any(), 0}}), build({{"x", nullptr, 0}}),
       false},
      {"every duplicate must match",
       build({{"x", new Any(1), 0}, {"x", new Any(1), 0}}),
       build({{"x", new Any(1), 0}, {"x", new Any(2), 0}}), false},
      {"empty maps", build({}), build({}), true},
  };
  // Both == and isEqual are checked on every case. out starts as the opposite of the expected
  // answer, so an isEqual that returned 0 without writing out would fail.
  for (Case& c : cases) {
    EXPECT_EQ(*c.a == *c.b, c.equal) << c.what;
    bool out = !c.equal;
    EXPECT_EQ(c.a->isEqual(nullptr, &out, c.b.get()), 0);
    EXPECT_EQ(out, c.equal) << c.what;
  }
}

TEST_F(AttributesTest, ScriptAccessByNameAndIndex) {
  Attributes map;
  map.setAttribute("k", "v", 0);
  Any* out = nullptr;
  ASSERT_EQ(map.getField(nullptr, &out, "k"), 0);
  std::unique_ptr<Any> got(out);
  EXPECT_EQ(text(*out), "\"v\"");
  EXPECT_NE(out, map.getAttribute("k"));
  // For a missing name the call returns kErrNoSuchProperty and also clears out, so callers must
  // not rely on its old value.
  EXPECT_EQ(map.getField(nullptr, &out, "missing"), kErrNoSuchProperty);
  EXPECT_EQ(out, nullptr);

  // setField on an existing name replaces the value, leaving the size at 1.
  EXPECT_EQ(map.setField(nullptr, "k", new Any(2)), 0);
  EXPECT_EQ(map.size(), 1);
  Any index("k");
  ASSERT_EQ(map.getArrayElement(nullptr, &out, &index), 0);
  got.reset(out);
  EXPECT_EQ(out->getInt32(), 2);
  // Only a text index names a field: a number is refused with kErrIllegalArgument on both get and
  // set.
  Any number(0);
  EXPECT_EQ(map.getArrayElement(nullptr, &out, &number), kErrIllegalArgument);
  int before = Any::liveValues();
  EXPECT_EQ(map.setArrayElement(nullptr, &number, new Any(1)), kErrIllegalArgument);
  // A refused setArrayElement still releases the value it was given, so callers must not delete it
  // after passing it in.
  EXPECT_EQ(Any::liveValues(), before);  // the refused value is released
  EXPECT_EQ(map.setArrayElement(nullptr, &index, new Any(3)), 0);
  EXPECT_EQ(map.getAttribute("k")->getInt32(), 3);
}

}  // namespace
}  // namespace tessary
