// Directory names: the text syntax and its printing, equality and hashes,
// the wire form, and the text buffer the printers use.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesg/message.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"
#include "values/string_builder.h"
#include "values/values_test_support.h"

namespace tessary {
namespace {

using testing::Bytes;
using testing::decode;
using testing::encode;
using testing::taken;

class DirNameTest : public testing::ValuesTest {};

// The parsed structure: the prefix, then per component its class ([cls], or
// <cls> for an expression) and its attributes (name='text' or name=<text>).
std::string shape(const DirName& name) {
  // A domain reference prints "//" and wins over the rooted flag. Components are joined with " |
  // ", and a missing class or value shows as "(none)".
  std::string out = name.isDomainReference() ? "//" : name.isRooted() ? "/" : "";
  for (int i = 0; i < name.count(); ++i) {
    const DirNameEntry* e = name.get(i);
    if (i > 0) out += " | ";
    const char* cls = e->getClassName();
    out += e->classIsExpression() ? "<" : "[";
    out += cls != nullptr ? cls : "(none)";
    out += e->classIsExpression() ? ">" : "]";
    for (const DirNameEntry::AttrList* a = e->head(); a != nullptr; a = a->next()) {
      const char* v = a->value() != nullptr ? a->value()->getText() : nullptr;
      out += std::string(" ") + a->name() + "=" + (a->isExpression() ? "<" : "'") +
             (v != nullptr ? v : "(none)") + (a->isExpression() ? ">" : "'");
    }
  }
  return out;
}

// toString returns heap text; taken frees it after copying.
std::string printed(DirName& name) { return taken(name.toString(nullptr)); }

std::string repeat(char c, size_t n) { return std::string(n, c); }

TEST_F(DirNameTest, ParsesAndPrintsNames) {
  // err is the code createFromString reports. The table pairs, for instance, an unclosed quote
  // with 1 and an over-long component with 3. "c:v=" plus 251 x's is exactly 255 characters and
  // parses, and the quoted form also parses because quotes are not counted; 252 x's fails with 3.
  struct Case {
    std::string text;
    int err;
    std::string shape;    // of the parsed name
    std::string printed;  // its text form
  } cases[] = {
      {"host:name=box1", 0, "[host] name='box1'", "host:name=\"box1\""},
      {"host:name=box1,", 0, "[host] name='box1'", "host:name=\"box1\""},
      {"host:name=\"box1\",port=22", 0, "[host] name='box1' port='22'",
       "host:name=\"box1\",port=\"22\""},
      {"<expr>:name=<x+1>", 0, "<expr> name=<x+1>", "expr:name=<x+1>"},
      {"<>:", 0, "<>", ":"},
      {"//domain:name=d/host:name=h", 0, "//[domain] name='d' | [host] name='h'",
       "//domain:name=\"d\"/host:name=\"h\""},
      {"/a:/b:", 0, "/[a] | [b]", "/a:/b:"},
      {"a:x=1/", 0, "[a] x='1'", "a:x=\"1\""},
      {"", 0, "", ""},
      {"/", 0, "/", "/"},
      {"//", 0, "//", "//"},
      {"a:=x", 0, "[a] ='x'", "a:=\"x\""},
      // Quotes hide delimiters at every level, and quoted text is literal.
      {"\"a:b\":x=1", 0, "[a:b] x='1'", "\"a:b\":x=\"1\""},
      {"\"x/y\":", 0, "[x/y]", "\"x/y\":"},
      {"f:path=\"a,b\"", 0, "[f] path='a,b'", "f:path=\"a,b\""},
      {"f:path=\"/etc/x\"/g:", 0, "[f] path='/etc/x' | [g]", "f:path=\"/etc/x\"/g:"},
      {"f:t=\"a:b\"", 0, "[f] t='a:b'", "f:t=\"a:b\""},
      {"f:q=a=b", 0, "[f] q='a=b'", "f:q=\"a=b\""},
      {"f:\"a=b\"=1", 0, "[f] a=b='1'", "f:\"a=b\"=\"1\""},
      {"f:\"b,c\"=1", 0, "[f] b,c='1'", "f:\"b,c\"=\"1\""},
      {"f:v=\"<x>\"", 0, "[f] v='<x>'", "f:v=\"<x>\""},
      {"\"<x>\":", 0, "[<x>]", "\"<x>\":"},
      {"f:v=a\"b\"c", 0, "[f] v='abc'", "f:v=\"abc\""},
      {"f:v=\"a\"\"b\"", 0, "[f] v='a\"b'", "f:v=\"a\"\"b\""},
      {"f:v=\"\"", 0, "[f] v=''", "f:v=\"\""},
      {"f:v=\"\"\"\"", 0, "[f] v='\"'", "f:v=\"\"\"\""},
      {"f:v=<\"g(a,b)\">", 0, "[f] v=<g(a,b)>", "f:v=<\"g(a,b)\">"},
      {"f:v=<\"a/b\">/g:", 0, "[f] v=<a/b> | [g]", "f:v=<\"a/b\">/g:"},
      {"h:x=1,x=2", 0, "[h] x='1' x='2'", "h:x=\"1\",x=\"2\""},
      // Errors.
      {"host", 4, "", ""},
      {"host:name", 5, "", ""},
      {"host:a=1,,b=2", 5, "", ""},
      {"host:name=\"box1", 1, "", ""},
      {"a:x=\"1/b:", 1, "", ""},
      {"a:x=1\"", 1, "", ""},
      {"<host:name=x", 8, "", ""},
      {"<:", 8, "", ""},
      {"f:v=<", 8, "", ""},
      {"f:v=<x", 8, "", ""},
      {"f:v=<x\">\"", 8, "", ""},  // a quoted '>' closes nothing
      {"a://b:", 4, "", ""},
      {"///a:", 4, "", ""},
      // Limits: 255 characters to a component; quotes do not count.
      {"c:v=" + repeat('x', 251), 0, "[c] v='" + repeat('x', 251) + "'",
       "c:v=\"" + repeat('x', 251) + "\""},
      {"c:v=\"" + repeat('x', 251) + "\"", 0, "[c] v='" + repeat('x', 251) + "'",
       "c:v=\"" + repeat('x', 251) + "\""},
      {"c:v=" + repeat('x', 252), 3, "", ""},
      {"a:/c:v=" + repeat('x', 252) + "/b:", 3, "", ""},
      {repeat('c', 256), 3, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at -1, so a parse that never writes the code fails the check.
    int err = -1;
    std::unique_ptr<DirName> name(DirName::createFromString(c.text.c_str(), &err));
    EXPECT_EQ(err, c.err);
    if (c.err != 0) {
      EXPECT_EQ(name, nullptr);
      continue;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(shape(*name), c.shape);
    std::string text = printed(*name);
    EXPECT_EQ(text, c.printed);
    // Printing and parsing again gives an equal name with the same hash.
    std::unique_ptr<DirName> again(DirName::createFromString(text.c_str(), &err));
    ASSERT_NE(again, nullptr) << text;
    EXPECT_TRUE(*again == *name);
    EXPECT_TRUE(*name == *again);
    EXPECT_EQ(again->hashValue(), name->hashValue());
    EXPECT_EQ(printed(*again), text);
  }
}

// Parses a single component. A '/' is not a separator here, so it stays inside the value.
TEST_F(DirNameTest, EntriesParseOnTheirOwn) {
  struct Case {
    std::string text;
    int err;
    std::string printed;
  } cases[] = {
      {"a:x=\"1,2\",y=3", 0, "a:x=\"1,2\",y=\"3\""},
      {"a:x=1/2", 0, "a:x=\"1/2\""},  // '/' separates components, not attributes
      {"abc", 4, ""},
      {"", 4, ""},
      {"\"abc", 1, ""},              // an unclosed quote in the class is an error
      {repeat('c', 255) + ":", 0, repeat('c', 255) + ":"},
      {repeat('c', 256) + ":", 3, ""},  // never cut to fit
      {"a:" + repeat('n', 254) + "=1", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int err = -1;
    std::unique_ptr<DirNameEntry> e(DirNameEntry::createFromString(c.text.c_str(), &err));
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(e == nullptr, c.err != 0);
    if (e != nullptr) {
      EXPECT_EQ(taken(e->toString(nullptr)), c.printed);
    }
  }
  // A null error pointer is accepted; the parse of "x" still fails and returns null.
  std::unique_ptr<DirNameEntry> noErr(DirNameEntry::createFromString("x", nullptr));
  EXPECT_EQ(noErr, nullptr);
}

// pos ends just past the delimiter that stopped the scan: "ab,cd" stops at 3, after the comma.
// kRemove turns a doubled quote inside quotes into one quote, and an unclosed quote runs to the
// end, reporting kScanUnmatchedQuote with the text gathered so far.
TEST_F(DirNameTest, ScansKeepOrDropQuotes) {
  struct Case {
    const char* text;
    const char* delimiters;
    DirNameEntry::Quotes quotes;
    int result;
    const char* out;
    size_t pos;
  } cases[] = {
      {"ab,cd", ",", DirNameEntry::Quotes::kRemove, kScanDelimiter, "ab", 3},
      {"\"a,b\",c", ",", DirNameEntry::Quotes::kRemove, kScanDelimiter, "a,b", 6},
      {"\"a,b\",c", ",", DirNameEntry::Quotes::kKeep, kScanDelimiter, "\"a,b\"", 6},
      {"\"a\"\"b\"", ",", DirNameEntry::Quotes::kKeep, kScanEnd, "\"a\"\"b\"", 6},
      {"\"a\"\"b\"", ",", DirNameEntry::Quotes::kRemove, kScanEnd, "a\"b", 6},
      {"\"a,b", ",", DirNameEntry::Quotes::kRemove, kScanUnmatchedQuote, "a,b", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    size_t pos = 0;
    EXPECT_EQ(DirNameEntry::parseNextString(c.text, &pos, c.delimiters, &out, c.quotes), c.result);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(pos, c.pos);
  }
}

// An integer, a null value and a subtyped string all print as the quoted text null, so the printed
// form of such an entry does not parse back to the same values.
TEST_F(DirNameTest, PrintsWhatItCannotParseAsNull) {
  DirNameEntry e("x");
  e.setAttribute("n", 5LL);
  e.addAttribute("none", nullptr, false);
  Any* dated = new Any("1");
  dated->setSubtype(kMtsInt32Text);  // not a plain string
  e.addAttribute("typed", dated, false);
  EXPECT_EQ(taken(e.toString(nullptr)), "x:n=\"null\",none=\"null\",typed=\"null\"");
}

// For each name, only the first attribute on the left is compared, and it is compared with the
// first attribute of that name on the right. Extra names on the right are ignored. So "a:x=1,x=2"
// equals "a:x=1", but "a:x=1" does not equal "a:x=2,x=1", whose first x is 2.
TEST_F(DirNameTest, EntryEqualityLooksOnlyAtTheLeftAttributes) {
  auto parse = [](const char* text) {
    return std::unique_ptr<DirNameEntry>(DirNameEntry::createFromString(text, nullptr));
  };
  struct Case {
    const char* left;
    const char* right;
    bool equal;
  } cases[] = {
      {"a:x=1", "a:x=1,y=2", true},
      {"a:x=1,y=2", "a:x=1", false},
      {"a:x=1", "a:x=2", false},
      {"a:", "A:", false},  // class names are case-sensitive
      // Later attributes of a name hide behind the first, on both sides.
      {"a:x=1,x=2", "a:x=1,x=2", true},
      {"a:x=1,x=2", "a:x=1", true},
      {"a:x=2,x=1", "a:x=1", false},
      {"a:x=1", "a:x=2,x=1", false},
      {"a:x=1", "a:y=0,x=1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " == " + c.right);
    EXPECT_EQ(*parse(c.left) == *parse(c.right), c.equal);
  }
  // A missing value equals only a missing value.
  DirNameEntry none("a");
  none.addAttribute("x", nullptr, false);
  DirNameEntry absent("a");
  EXPECT_FALSE(none == *parse("a:x=1"));
  EXPECT_FALSE(*parse("a:x=1") == none);
  EXPECT_TRUE(none == absent);
  // An entry with no class differs from one whose class is "a".
  EXPECT_FALSE(DirNameEntry() == absent);  // no class is not an empty class
}

TEST_F(DirNameTest, NameEqualityComparesFlagsAndComponents) {
  auto parse = [](const char* text) {
    return std::unique_ptr<DirName>(DirName::createFromString(text, nullptr));
  };
  EXPECT_TRUE(*parse("/a:x=1/b:") == *parse("/a:x=1,y=2/b:"));
  EXPECT_FALSE(*parse("/a:") == *parse("a:"));
  EXPECT_FALSE(*parse("//a:") == *parse("/a:"));
  EXPECT_FALSE(*parse("a:/b:") == *parse("a:"));
  EXPECT_FALSE(*parse("a:/b:") == *parse("b:/a:"));
}

// A component hashes as its class hash times 59 plus, for the single attribute here, name hash
// times 33 plus value hash. Two components combine as the first times 33 plus the second, as the
// fourth case spells out, and the leading '/' adds nothing to it.
TEST_F(DirNameTest, HashesFollowTheDefinedArithmetic) {
  struct Case {
    const char* text;
    int hash;
  } cases[] = {
      {"", 0},
      {"a:", 177670},  // the string hash of "a"
      // 177670 * 59 + hash("x") * 33 + hash("1")
      {"a:x=1", 16524021},
      {"/a:/a:x=1", 177670 * 33 + 16524021},
      // Wraps in 32 bits.
      {"//domain:name=d/host:name=box1/endpoint:name=ssh,port=22", 1699581024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<DirName> name(DirName::createFromString(c.text, nullptr));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->hashValue(), c.hash);
  }
  DirNameEntry numbers("n");
  numbers.setAttribute("i", 7);
  // hash("n") * 59 + hash("i") * 33 + 7, in 32 bits.
  uint32_t expected = 177683u * 59u + 177678u * 33u + 7u;
  EXPECT_EQ(numbers.hashValue(), static_cast<int>(expected));
}

// prepend puts the domain entry at index 0, so the tagged host entry is at index 1 in the copy.
// Its entry and values are new objects, yet the tag carries over.
TEST_F(DirNameTest, CopiesAreDeepAndKeepTheTag) {
  DirName name;
  name.setRooted(true);
  auto* e = new DirNameEntry("host", "name", "box1");
  e->setTag(42);
  e->setAttributeExpression("port", "p+1");
  name.append(e);
  name.prepend(new DirNameEntry("domain", "name", "d"));
  DirName copy(name);
  EXPECT_TRUE(copy == name);
  EXPECT_EQ(copy.get(1)->getTag(), 42);
  EXPECT_NE(copy.get(1), name.get(1));
  EXPECT_NE(copy.get(1)->getAttributeValue("name"), name.get(1)->getAttributeValue("name"));
  EXPECT_EQ(printed(copy), "/domain:name=\"d\"/host:name=\"box1\",port=<p+1>");
  EXPECT_EQ(copy.get(2), nullptr);
  EXPECT_EQ(copy.get(-1), nullptr);
  // Setting the domain-reference flag clears the rooted flag, so a name is never both.
  name.setDomainReference(true);
  EXPECT_FALSE(name.isRooted());
}

// setAttribute adds a second "a" rather than replacing the first (count 3), and lookups by name
// return the first. Index lookups start at 0 and return null outside the range.
TEST_F(DirNameTest, LookupsFindTheFirstAttributeOfAName) {
  DirNameEntry e("c", "a", "one");
  e.setAttribute("a", "two");
  e.setAttribute("n", 3);
  EXPECT_STREQ(e.getStringAttributeValue("a"), "one");
  EXPECT_EQ(e.getStringAttributeValue("n"), nullptr);
  EXPECT_EQ(e.getAttributeValue("missing"), nullptr);
  EXPECT_STREQ(e.getAttributeName(1), "a");
  EXPECT_EQ(e.getAttributeValue(2)->getInt32(), 3);
  EXPECT_EQ(e.getAttributeName(3), nullptr);
  EXPECT_EQ(e.getAttributeName(-1), nullptr);
  EXPECT_EQ(e.attributeCount(), 3);
}

// ---- wire form

std::unique_ptr<DirName> wireCopy(const DirName& name) {
  // Encodes and decodes through a real message; the caller takes the result as a DirName.
  auto out = decode(OBJ_DIRNAME_ID, encode(OBJ_DIRNAME_ID, &name));
  return std::unique_ptr<DirName>(static_cast<DirName*>(out.release()));
}

// The wire form keeps what text cannot: an expression class, a 64-bit value type, the expression
// flag, a null value and an entry with no class.
TEST_F(DirNameTest, NamesTravelWithFlagsTypesAndExpressions) {
  DirName name;
  name.setDomainReference(true);
  auto* e = new DirNameEntry("host");
  e->setClassName("h", true);
  e->setAttribute("n", 5LL);  // values keep their type on the wire
  e->setAttributeExpression("x", "a+1");
  e->addAttribute("none", nullptr, false);
  name.append(e);
  name.append(new DirNameEntry(nullptr));
  auto back = wireCopy(name);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isDomainReference());
  EXPECT_FALSE(back->isRooted());
  ASSERT_EQ(back->count(), 2);
  const DirNameEntry* b = back->get(0);
  EXPECT_STREQ(b->getClassName(), "h");
  EXPECT_TRUE(b->classIsExpression());
  EXPECT_EQ(b->getAttributeValue("n")->getType(), kAnyInt64);
  EXPECT_TRUE(b->attribute(1)->isExpression());
  EXPECT_EQ(b->getAttributeValue("none"), nullptr);
  EXPECT_EQ(back->get(1)->getClassName(), nullptr);
  EXPECT_TRUE(*back == name);
  EXPECT_TRUE(name == *back);

  auto entry = decode(OBJ_DIRNAMEENTRY_ID, encode(OBJ_DIRNAMEENTRY_ID, e));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(*static_cast<DirNameEntry*>(entry.get()) == *e);
}

TEST_F(DirNameTest, MalformedWireFormsFailCleanly) {
  std::unique_ptr<DirName> name(
      DirName::createFromString("/a:x=1,y=<z>/b:n=\"q\"", nullptr));
  Bytes whole = encode(OBJ_DIRNAME_ID, name.get());
  int before = Any::liveValues();
  // Every cut of the bytes fails without leaking or reading past the end.
  for (size_t n = 0; n < whole.size(); ++n) {
    // Every prefix shorter than the whole encoding, including zero bytes, must make readObject
    // fail, leave out null and leak no values.
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
    Message m(reinterpret_cast<const char*>(cut.data()), static_cast<unsigned>(cut.size()));
    Translatable* out = nullptr;
    EXPECT_NE(m.readObject(OBJ_DIRNAME_ID, &out), 0) << n;
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(Any::liveValues(), before);

  // A component without its entry and an attribute without a name are refused.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      // 1007 { 1: 0, 2: 0, 3: container 1009 [ 1008 { 1: null } ] }
      {"component without entry",
       testing::hex("09 000003EF 0B 01 02 00000000 0B 02 02 00000000 0B 03 0C 000003F1"
                    " 09 000003F0 0B 01 08 0A 0D 0A")},
      // 1004 { 1: "a", 2: 0, 3: container 1006 [ 1005 { 1: null, 2: 0, 3: null } ] }
      {"attribute without name",
       testing::hex("09 000003EC 0B 01 06 00000001 61 0B 02 02 00000000 0B 03 0C 000003EE"
                    " 09 000003ED 0B 01 07 0B 02 02 00000000 0B 03 08 0A 0D 0A")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Message m(reinterpret_cast<const char*>(c.bytes.data()),
              static_cast<unsigned>(c.bytes.size()));
    Translatable* out = nullptr;
    // Byte 4 tells the two hand-written cases apart: the first is read as a DirName and the second
    // as a DirNameEntry.
    int type = c.bytes[4] == 0xEF ? OBJ_DIRNAME_ID : OBJ_DIRNAMEENTRY_ID;
    EXPECT_NE(m.readObject(type, &out), 0);
    EXPECT_EQ(out, nullptr);
  }
}

// ---- text buffer

TEST(StringBuilderTest, KeepsEveryAppendedByte) {
  StringBuilder b;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    char c = static_cast<char>('a' + i % 26);
    // append returns the offset where the new bytes begin, so the i-th single-byte append returns
    // i.
    EXPECT_EQ(b.append(&c, 1), i);
    expected.push_back(c);
  }
  EXPECT_EQ(b.length(), 3000);
  EXPECT_EQ(std::string(b.get()), expected);  // terminated right after the text
  // After 3000 appends the capacity exceeds the length, which leaves room for the terminator that
  // get relies on.
  EXPECT_GT(b.capacity(), b.length());

  // Only the 2 requested bytes of "xyz" are copied; a null pointer adds nothing and just returns
  // the current length, 3003.
  EXPECT_EQ(b.append("xyz", 2), 3000);
  EXPECT_EQ(b.append("!"), 3002);
  EXPECT_EQ(b.append(nullptr, 5), 3003);
  EXPECT_EQ(std::string(b.get()).substr(3000), "xy!");

  // take hands the text to the caller and leaves the builder empty but usable.
  std::string took = taken(b.take());
  EXPECT_EQ(took.size(), 3003u);
  EXPECT_EQ(b.length(), 0);
  EXPECT_STREQ(b.get(), "");
  EXPECT_EQ(taken(b.take()), "");  // an empty builder hands out empty text

  b.append("again");
  b.clear();
  EXPECT_EQ(b.length(), 0);
  // Unlike take, clear also gives up the storage, leaving a capacity of 0.
  EXPECT_EQ(b.capacity(), 0);
  EXPECT_STREQ(b.get(), "");
}

}  // namespace
}  // namespace tessary
