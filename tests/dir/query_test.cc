// Searches and listings: the filter a search compiles, the result
// containers and their wire forms, and both queries through a session over
// an in-memory tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "dir/class_enumeration.h"
#include "dir/directory.h"
#include "dir/directory_enumeration.h"
#include "dir/memory_provider.h"
#include "dir/provider_table.h"
#include "dir/search_helper.h"
#include "dir_test_support.h"
#include "mesg/object_types.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"

namespace tessary::testing {
namespace {

// Parses `text` into a name entry. A parse error is reported as a test failure that names the
// text, and whatever createFromString returned is still passed back.
std::unique_ptr<DirNameEntry> entryOf(const char* text) {
  int err = 0;
  std::unique_ptr<DirNameEntry> e(DirNameEntry::createFromString(text, &err));
  EXPECT_EQ(0, err) << text;
  return e;
}

// Does the same as entryOf, but for a whole name.
std::unique_ptr<DirName> nameOf(const char* text) {
  int err = 0;
  std::unique_ptr<DirName> name(DirName::createFromString(text, &err));
  EXPECT_EQ(0, err) << text;
  return name;
}

// Builds a fresh Attributes from name and value pairs in the order given. The caller takes the
// returned pointer, either wrapping it in a unique_ptr or handing it to append or tree.add.
Attributes* attrsOf(std::initializer_list<std::pair<const char*, Any*>> values) {
  auto* a = new Attributes();
  for (const auto& [name, value] : values) a->appendAttribute(name, value, 0);
  return a;
}

class SearchHelperTest : public DirTest {};

// A plain class must equal the child's class exactly, so "host:" does not match "hostA". A class
// in angle brackets is a pattern that must match the whole string, so "myhost" fails against
// "host.*". No filter matches any class, a null class fails against a pattern, and a filter with
// an empty class matches nothing.
TEST_F(SearchHelperTest, ClassesMatchExactlyOrByWholePattern) {
  struct Case {
    const char* filter;  // none: no filter at all
    const char* cls;
    bool matches;
  };
  const Case cases[] = {
      {nullptr, "anything", true},
      {"host:", "host", true},
      {"host:", "hostA", false},
      {"<host.*>:", "hostA", true},
      {"<host.*>:", "myhost", false},  // a whole-string match
      {"<host.*>:", nullptr, false},
      {":a=b", "host", false},         // no class matches nothing
  };
  for (const Case& c : cases) {
    SearchHelper h;
    // A null filter text gives a null entry, so set is tested with no filter at all.
    auto filter = c.filter != nullptr ? entryOf(c.filter) : nullptr;
    EXPECT_EQ(0, h.set(filter.get(), nullptr)) << c.filter;
    EXPECT_EQ(c.matches, h.classMatches(c.cls)) << (c.filter ? c.filter : "<none>") << " / "
                                                << (c.cls ? c.cls : "<none>");
  }
}

// A pattern attribute accepts only string values that match it in full. The number 5 fails even
// though the filter has an "os" pattern, and a child that lacks the attribute fails as well. A
// name the filter does not mention always matches, while a null string never matches a pattern.
TEST_F(SearchHelperTest, PatternAttributesAcceptOnlyMatchingStrings) {
  SearchHelper h;
  auto filter = entryOf("<host.*>:os=<Lin.*>");
  ASSERT_EQ(0, h.set(filter.get(), nullptr));
  auto child = entryOf("hostA:name=web1");
  std::unique_ptr<Attributes> linux(attrsOf({{"os", new Any("Linux")}}));
  std::unique_ptr<Attributes> number(attrsOf({{"os", new Any(5)}}));
  std::unique_ptr<Attributes> none(attrsOf({{"cpu", new Any("x86")}}));
  EXPECT_TRUE(h.classMatches("hostA"));
  EXPECT_TRUE(h.attributesMatch(child.get(), linux.get()));
  EXPECT_FALSE(h.attributesMatch(child.get(), number.get())) << "5 is not a string";
  EXPECT_FALSE(h.attributesMatch(child.get(), none.get())) << "a missing attribute fails";
  EXPECT_TRUE(h.attributeMatches("cpu", "x86")) << "no filter of that name";
  EXPECT_FALSE(h.attributeMatches("os", static_cast<const char*>(nullptr)));
}

// The name attribute is met by the child's own naming attribute "name=web1", while port must come
// from its attributes and compare as the same type. The filter's "80" is text, so the number 80
// fails. The entry named web2 fails on name, even though its port is the text "80".
TEST_F(SearchHelperTest, ExactAttributesCompareValuesAndFallBackToNamingAttributes) {
  SearchHelper h;
  auto filter = entryOf("host:name=web1,port=80");
  ASSERT_EQ(0, h.set(filter.get(), nullptr));
  // "80" in a name is text; the child's port is the number 80 in its
  // attributes, and its name only a naming attribute.
  auto child = entryOf("host:name=web1");
  std::unique_ptr<Attributes> numeric(attrsOf({{"port", new Any(80)}}));
  std::unique_ptr<Attributes> textual(attrsOf({{"port", new Any("80")}}));
  EXPECT_FALSE(h.attributesMatch(child.get(), numeric.get())) << "text and number differ";
  EXPECT_TRUE(h.attributesMatch(child.get(), textual.get()));
  auto other = entryOf("host:name=web2");
  EXPECT_FALSE(h.attributesMatch(other.get(), textual.get()));
}

// A pattern that does not compile makes set return kErrIllegalRegex. The class pattern that failed
// then matches nothing, not even "(". The same helper is reused, and after the failed attribute
// pattern the class "host" it did build still matches.
TEST_F(SearchHelperTest, BadPatternsGiveTenAndMatchNothing) {
  SearchHelper h;
  auto badClass = entryOf("<(>:");
  EXPECT_EQ(kErrIllegalRegex, h.set(badClass.get(), nullptr));
  EXPECT_FALSE(h.classMatches("("));

  auto badAttr = entryOf("host:os=<(>");
  EXPECT_EQ(kErrIllegalRegex, h.set(badAttr.get(), nullptr));
  EXPECT_TRUE(h.classMatches("host")) << "what could be built still works";
  EXPECT_FALSE(h.attributeMatches("os", "("));

  // Built by hand because a parsed name cannot carry a number as a pattern. The third argument of
  // addAttribute marks the value as a pattern.
  DirNameEntry numberPattern("host");
  numberPattern.addAttribute("os", new Any(5), true);
  EXPECT_EQ(kErrIllegalRegex, h.set(&numberPattern, nullptr)) << "a pattern must be a string";
}

// With no filter, every attribute is added whatever the list says.
TEST_F(SearchHelperTest, TheAttributeListNamesWhatRowsCarry) {
  // Without a filter nothing is narrowed: the list is not even kept.
  SearchHelper all;
  all.set(nullptr, "a");
  EXPECT_TRUE(all.shouldAddAttribute("c"));
  struct Case {
    const char* list;
    const char* name;
    bool added;
  };
  // Names may be separated by commas, spaces or both, and a name must match whole. A null list, an
  // empty list, or one holding only separators narrows nothing.
  const Case cases[] = {
      {nullptr, "c", true}, {"", "c", true},     {" , ", "c", true},
      {"a, b", "a", true},  {"a, b", "b", true}, {"a, b", "c", false},
      {"a b", "b", true},   {"ab", "a", false},
  };
  // A filter is needed here, because without one the list is ignored.
  auto filter = entryOf("host:");
  for (const Case& c : cases) {
    SearchHelper h;
    h.set(filter.get(), c.list);
    EXPECT_EQ(c.added, h.shouldAddAttribute(c.name)) << (c.list ? c.list : "<none>") << " / "
                                                     << c.name;
  }
}

class EnumerationTest : public DirTest {};

// takeContents moves every row of `b` to the end of `a` and leaves `b` empty. The cursor returns a
// null name before the first next and again after the last, and next stays false once the rows run
// out.
TEST_F(EnumerationTest, RowsComeBackInOrderAndMoveWhole) {
  DirectoryEnumeration a, b;
  // release hands the entry to the enumeration, which keeps it with the row.
  a.append(entryOf("host:name=1").release(), nullptr, nullptr);
  b.append(entryOf("host:name=2").release(), new Attributes(), nullptr);
  b.append(entryOf("host:name=3").release(), nullptr, new Acl("read:`group`Administrators"));
  EXPECT_EQ(nullptr, a.getName()) << "no row before the first next";
  a.takeContents(&b);
  EXPECT_EQ(3, a.count());
  EXPECT_EQ(0, b.count());
  EXPECT_FALSE(b.next());
  std::vector<std::string> names;
  while (a.next()) names.push_back(a.getName()->getStringAttributeValue("name"));
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), names);
  EXPECT_EQ(nullptr, a.getName()) << "past the end";
  EXPECT_FALSE(a.next());

  ClassEnumeration c, d;
  c.append("host");
  d.append("ou");
  // A null class is accepted by append but does not appear when the classes are iterated.
  d.append(nullptr);
  c.takeContents(&d);
  std::vector<std::string> classes;
  while (c.next()) classes.push_back(c.getClass());
  EXPECT_EQ((std::vector<std::string>{"host", "ou"}), classes);
}

// Both containers survive an encode and decode round trip. A null name or ACL in a row stays null,
// and string attributes come back as text.
TEST_F(EnumerationTest, BothResultsTravelThroughMessages) {
  DirectoryEnumeration rows;
  rows.append(entryOf("host:name=web1").release(), attrsOf({{"os", new Any("Linux")}}), nullptr);
  rows.append(nullptr, nullptr, nullptr);
  int result = -1;
  auto back = decodeAs<DirectoryEnumeration>(OBJ_DIRECTORYENUMERATION_ID,
                                             encode(OBJ_DIRECTORYENUMERATION_ID, &rows), &result);
  ASSERT_EQ(0, result);
  ASSERT_EQ(2, back->count());
  EXPECT_STREQ("web1", back->row(0).name->getStringAttributeValue("name"));
  EXPECT_STREQ("Linux", back->row(0).attrs->getAttribute("os")->getText());
  EXPECT_EQ(nullptr, back->row(0).acl);
  EXPECT_EQ(nullptr, back->row(1).name);

  ClassEnumeration classes;
  classes.append("host");
  classes.append("ou");
  auto listed = decodeAs<ClassEnumeration>(OBJ_CLASSENUMERATION_ID,
                                           encode(OBJ_CLASSENUMERATION_ID, &classes), &result);
  ASSERT_EQ(0, result);
  ASSERT_EQ(2, listed->count());
  EXPECT_EQ("ou", listed->at(1));
}

// The class enumeration's encoding holds each row's own encoding as one contiguous run of bytes.
TEST_F(EnumerationTest, TheWireFormIsAContainerOfRows) {
  // Hand-made: a class enumeration of one class "h".
  ClassEnumeration one;
  one.append("h");
  const Bytes bytes = encode(OBJ_CLASSENUMERATION_ID, &one);
  ClassEnumeration::EnumEntry item("h");
  const Bytes itemBytes = encode(OBJ_CLASSENUMERATION_ENTRY_ID, &item);
  // The row's own encoding appears whole inside the enumeration's.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), itemBytes.begin(), itemBytes.end()),
            bytes.end());
  // A cut message fails instead of giving a partial result.
  int result = 0;
  // Every proper prefix, from one byte up to all but the last, must decode with a nonzero result.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    Bytes part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    auto read = decode(OBJ_CLASSENUMERATION_ID, part, &result);
    EXPECT_NE(0, result) << "cut at " << cut;
  }
}

// Builds a tree with one "ou" node holding four children, added in this order: web1 (os "Linux",
// cpu "x86", with an ACL), web2 (os as the number 5), the printer p1 with no attributes, and db1
// (os "Linux"). A server session is then started over the tree.
class QueryTest : public DirTest {
 protected:
  void SetUp() override {
    hosts = tree.add(MemoryProvider::kRoot, entryOf("ou:name=hosts").release(), nullptr, nullptr);
    tree.add(hosts, entryOf("hostA:name=web1").release(),
             attrsOf({{"os", new Any("Linux")}, {"cpu", new Any("x86")}}), new Acl("read:`group`Administrators"));
    tree.add(hosts, entryOf("hostA:name=web2").release(), attrsOf({{"os", new Any(5)}}), nullptr);
    tree.add(hosts, entryOf("printer:name=p1").release(), nullptr, nullptr);
    tree.add(hosts, entryOf("hostA:name=db1").release(), attrsOf({{"os", new Any("Linux")}}),
             nullptr);
    int err = 0;
    session = Directory::startServerDirectoryService(&tree, nullptr, nullptr, nullptr, &err);
    ASSERT_NE(nullptr, session);
  }
  // Disposes of the session each test started.
  void TearDown() override { Directory::dispose(session); }

  // Runs a search and collects the name attribute of each row in the order returned. A null result
  // gives an empty vector, and the error code is left in `err`.
  std::vector<std::string> searchNames(const char* name, const char* attrs, int* err) {
    std::unique_ptr<DirectoryEnumeration> rows(session->search(*nameOf(name), attrs, err));
    std::vector<std::string> out;
    if (!rows) return out;
    while (rows->next()) out.push_back(rows->getName()->getStringAttributeValue("name"));
    return out;
  }

  MemoryProvider tree{"acme"};
  MemoryProvider::NodeId hosts = 0;
  Directory* session = nullptr;
};

// Results keep the order of the children. "<.*>" matches all four children, "hostA:" drops the
// printer, and the os pattern also drops web2, whose os is a number. An exact naming attribute
// picks one child, and an unknown class finds nothing while still returning 0.
TEST_F(QueryTest, SearchesFilterTheChildrenInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"/ou:name=hosts/<.*>:", {"web1", "web2", "p1", "db1"}},
      {"/ou:name=hosts/hostA:", {"web1", "web2", "db1"}},
      {"/ou:name=hosts/<host.*>:os=<Lin.*>", {"web1", "db1"}},
      {"/ou:name=hosts/hostA:name=web2", {"web2"}},
      {"/ou:name=hosts/nothing:", {}},
  };
  for (const Case& c : cases) {
    int err = -1;
    EXPECT_EQ(c.found, searchNames(c.name, nullptr, &err)) << c.name;
    EXPECT_EQ(0, err) << c.name;
  }
}

// Asking for "cpu" alone gives a row with only that attribute, even though web1 also has "os". The
// row still carries web1's ACL, the name that was searched for, and the session that ran the
// search.
TEST_F(QueryTest, RowsCarryTheAttributesAskedForAndTheAcl) {
  int err = -1;
  std::unique_ptr<DirectoryEnumeration> rows(
      session->search(*nameOf("/ou:name=hosts/hostA:name=web1"), "cpu", &err));
  ASSERT_EQ(0, err);
  ASSERT_TRUE(rows->next());
  EXPECT_TRUE(rows->getAttributes()->hasAttribute("cpu"));
  EXPECT_FALSE(rows->getAttributes()->hasAttribute("os"));
  EXPECT_NE(nullptr, rows->getAcl());
  ASSERT_NE(nullptr, rows->searchName());
  EXPECT_EQ(session, rows->directory());
}

// A missing parent gives kErrObjectNotFound, and neither search nor list returns a result.
TEST_F(QueryTest, FailuresGiveNoResult) {
  int err = 0;
  EXPECT_TRUE(searchNames("/ou:name=none/hostA:", nullptr, &err).empty());
  EXPECT_EQ(kErrObjectNotFound, err);
  EXPECT_EQ(nullptr, session->list(*nameOf("/ou:name=none"), &err));
  EXPECT_EQ(kErrObjectNotFound, err);
}

// The three hostA children give one "hostA", and the printer gives one "printer". Classes come
// back in the order in which they first appear among the children.
TEST_F(QueryTest, ListingGivesEachChildClassOnce) {
  int err = -1;
  std::unique_ptr<ClassEnumeration> classes(session->list(*nameOf("/ou:name=hosts"), &err));
  ASSERT_EQ(0, err);
  std::vector<std::string> found;
  while (classes->next()) found.push_back(classes->getClass());
  EXPECT_EQ((std::vector<std::string>{"hostA", "printer"}), found);
}

}  // namespace
}  // namespace tessary::testing
