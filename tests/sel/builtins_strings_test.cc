// String members of plain values: UTF-8 character access, searches by byte
// offset, the pieces of split, replace, slice and substring, and the
// argument errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "builtins_test_util.h"
#include "core/error_codes.h"
#include "sel/any_prototype.h"
#include "sel/vesk_pattern.h"
#include "values/any_array.h"

namespace tessary {
namespace {

using testing::callMember;
using testing::CallResult;
using testing::dbl;
using testing::lng;
using testing::num;
using testing::ref;
using testing::str;

// String members are reached through the Any prototype (_any). The String prototype (_string) is
// used for its statics and for the check that it also dispatches ordinary string members.
class StringsTest : public ::testing::Test {
 protected:
  // self lives on the stack only for this call. The argument values are handed to callMember,
  // which takes ownership of them.
  CallResult call(const char* subject, const char* name, std::initializer_list<Any*> args) {
    Any self(subject);
    return callMember(_any, &self, name, args);
  }

  AnyPrototype _any;
  AnyStringPrototype _string;
};

// Indexes count UTF-8 characters, not bytes. In 'héllo', index 1 yields the two-byte é and its
// code point 0xE9. Index 4 yields 'o', although 'o' starts at byte 5. Three- and four-byte
// sequences are returned whole. charAt results have the char type, not the string type.
TEST_F(StringsTest, CharAtCountsUtf8Characters) {
  struct Case {
    const char* subject;
    int index;
    const char* character;
    int code;
  } cases[] = {
      {"h\xC3\xA9llo", 0, "h", 'h'},
      {"h\xC3\xA9llo", 1, "\xC3\xA9", 0xE9},
      {"h\xC3\xA9llo", 2, "l", 'l'},
      {"h\xC3\xA9llo", 4, "o", 'o'},
      {"\xE2\x82\xAC" "x", 0, "\xE2\x82\xAC", 0x20AC},
      {"a\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80", 0x1F600},
  };
  for (const Case& c : cases) {
    CallResult r = call(c.subject, "charAt", {num(c.index)});
    ASSERT_EQ(r.rc, 0) << c.subject << " " << c.index;
    EXPECT_EQ(r.value->getType(), kAnyChar);
    EXPECT_EQ(r.text(), c.character);
    r = call(c.subject, "charCodeAt", {num(c.index)});
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.value->getInt32(), c.code) << c.subject << " " << c.index;
  }
}

// A string index such as "1" is not converted to a number; it is refused with kErrNotConvertible.
// On the empty string even index 0 is out of range.
TEST_F(StringsTest, CharAtRejectsBadIndexes) {
  struct Case {
    const char* name;
    Any* index;
    int rc;
  } cases[] = {
      {"charAt", num(5), kErrIndexOutOfRange},  // "héllo" has five characters, six bytes
      {"charAt", num(-1), kErrIndexOutOfRange},
      {"charCodeAt", num(5), kErrIndexOutOfRange},
      {"charAt", str("1"), kErrNotConvertible},
      {"charCodeAt", str("x"), kErrNotConvertible},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call("h\xC3\xA9llo", c.name, {c.index}).rc, c.rc) << c.name;
  EXPECT_EQ(call("abc", "charAt", {}).rc, kErrMissingArguments);
  EXPECT_EQ(call("", "charAt", {num(0)}).rc, kErrIndexOutOfRange);
}

// Offsets and the from argument are in bytes. 'héllo'.indexOf('l') is 3, not 2, because é takes
// two bytes. indexOf clamps from into 0..length: -5 becomes 0, and '' searched from 9 in 'abc'
// gives 3. lastIndexOf with -1 looks only at offset 0, so it finds 'a' but not 'b'. includes with
// '' at 4 and startsWith with -1 answer false rather than clamping.
TEST_F(StringsTest, SearchesByByteOffset) {
  struct Case {
    const char* name;
    const char* subject;
    const char* sought;
    int from;  // -100: not passed
    int result;
  } cases[] = {
      {"indexOf", "abcabc", "c", -100, 2},
      {"indexOf", "abcabc", "c", 3, 5},
      {"indexOf", "abcabc", "z", -100, -1},
      {"indexOf", "abc", "", -100, 0},
      {"indexOf", "abc", "", 2, 2},
      {"indexOf", "abc", "", 9, 3},
      {"indexOf", "abc", "c", 2, 2},
      {"indexOf", "abc", "a", 3, -1},
      {"indexOf", "abc", "a", 9, -1},
      {"indexOf", "abc", "a", -5, 0},
      {"indexOf", "h\xC3\xA9llo", "l", -100, 3},
      {"lastIndexOf", "abcabc", "c", -100, 5},
      {"lastIndexOf", "abcabc", "c", 4, 2},
      {"lastIndexOf", "abcabc", "bc", 99, 4},
      {"lastIndexOf", "abcabc", "a", -1, 0},
      {"lastIndexOf", "abcabc", "b", -1, -1},
      {"lastIndexOf", "abc", "z", -100, -1},
      {"lastIndexOf", "", "a", -100, -1},
      {"includes", "abc", "b", -100, 1},
      {"includes", "abc", "b", 2, 0},
      {"includes", "abc", "", 3, 1},
      {"includes", "abc", "", 4, 0},
      {"startsWith", "abc", "ab", -100, 1},
      {"startsWith", "abc", "bc", 1, 1},
      {"startsWith", "abc", "abcd", -100, 0},
      {"startsWith", "abc", "a", -1, 0},
      {"startsWith", "abc", "", 3, 1},
      {"startsWith", "abc", "", 4, 0},
      {"endsWith", "abc", "bc", -100, 1},
      {"endsWith", "abc", "ab", 2, 1},
      {"endsWith", "abc", "abc", 2, 0},
      {"endsWith", "ab", "zab", -100, 0},
      {"endsWith", "abc", "", 0, 1},
  };
  for (const Case& c : cases) {
    // The -100 marker selects the one-argument call, so the default start position is the one
    // tested.
    CallResult r = c.from == -100 ? call(c.subject, c.name, {str(c.sought)})
                                  : call(c.subject, c.name, {str(c.sought), num(c.from)});
    ASSERT_EQ(r.rc, 0) << c.name << "(" << c.sought << ", " << c.from << ") on " << c.subject;
    // includes, startsWith and endsWith answer booleans while the index searches answer ints. Both
    // are mapped to int so one result column serves all cases.
    int got = r.value->getType() == kAnyBool ? r.value->getBool() : r.value->getInt32();
    EXPECT_EQ(got, c.result) << c.name << "(" << c.sought << ", " << c.from << ") on "
                             << c.subject;
  }
}

// endsWith rejects an end position past the text or below zero with an error; startsWith answers
// false for the same inputs. search needs a pattern, so a plain string is kErrNotConvertible.
TEST_F(StringsTest, SearchArgumentErrors) {
  EXPECT_EQ(call("abc", "endsWith", {str("c"), num(4)}).rc, kErrIndexOutOfRange);
  EXPECT_EQ(call("abc", "endsWith", {str("c"), num(-1)}).rc, kErrIndexOutOfRange);
  EXPECT_EQ(call("abc", "indexOf", {}).rc, kErrMissingArguments);
  EXPECT_EQ(call("abc", "indexOf", {num(1)}).rc, kErrNotConvertible);
  EXPECT_EQ(call("abc", "indexOf", {str("a"), str("x")}).rc, kErrNotConvertible);
  EXPECT_EQ(call("abc", "search", {str("b")}).rc, kErrNotConvertible);
}

// replace with a plain string replaces every occurrence without rescanning what it inserted, so
// 'aaa' becomes 'aaaaaa'. An empty search text changes nothing, and a numeric replacement is
// turned into text. substring swaps reversed bounds, clamps -2 to 0 and truncates 1.9 to 1. slice
// counts negatives from the end and gives '' when start is not before end. toUpperCase leaves the
// é as it is.
TEST_F(StringsTest, TextResults) {
  struct Case {
    const char* name;
    const char* subject;
    std::initializer_list<Any*> args;
    const char* result;
  };
  const Case cases[] = {
      {"replace", "aXbXc", {str("X"), str("-")}, "a-b-c"},
      {"replace", "aaa", {str("a"), str("aa")}, "aaaaaa"},
      {"replace", "abc", {str(""), str("-")}, "abc"},
      {"replace", "abc", {str("b"), num(1)}, "a1c"},
      {"substring", "hello", {num(1), num(3)}, "el"},
      {"substring", "hello", {num(3), num(1)}, "el"},
      {"substring", "hello", {num(-2), num(2)}, "he"},
      {"substring", "hello", {num(2)}, "llo"},
      {"substring", "hello", {num(2), num(99)}, "llo"},
      {"substring", "hello", {dbl(1.9), num(3)}, "el"},
      {"slice", "hello", {num(1), num(3)}, "el"},
      {"slice", "hello", {num(-3)}, "llo"},
      {"slice", "hello", {num(-3), num(-1)}, "ll"},
      {"slice", "hello", {num(3), num(1)}, ""},
      {"slice", "hello", {num(9)}, ""},
      {"slice", "hello", {num(-99), num(2)}, "he"},
      {"slice", "hello", {num(1), num(99)}, "ello"},
      {"toUpperCase", "h\xC3\xA9llo", {}, "H\xC3\xA9LLO"},
      {"toLocaleUpperCase", "abc", {}, "ABC"},
      {"toLowerCase", "ABC-d", {}, "abc-d"},
      {"toLocaleLowerCase", "ABC", {}, "abc"},
      {"concat", "a", {str("b"), num(1), dbl(2.5)}, "ab12.5"},
      {"concat", "a", {}, "a"},
  };
  // Each case's argument values are used in exactly one call, which takes ownership of them.
  for (const Case& c : cases) {
    Any self(c.subject);
    CallResult r = callMember(_any, &self, c.name, c.args);
    ASSERT_EQ(r.rc, 0) << c.name << " on " << c.subject;
    EXPECT_EQ(r.value->getType(), kAnyString);
    EXPECT_EQ(r.text(), c.result) << c.name << " on " << c.subject;
  }
}

// A trailing empty piece is dropped, so 'a,b,' gives two pieces, but leading and inner empty
// pieces are kept. An empty subject gives an empty array. An empty separator splits into whole
// UTF-8 characters. A second argument and a numeric separator are both refused as not convertible.
TEST_F(StringsTest, SplitPieces) {
  struct Case {
    const char* subject;
    std::initializer_list<Any*> args;
    const char* pieces;
  };
  const Case cases[] = {
      {"a,b,,c", {str(",")}, "[ \"a\", \"b\", \"\", \"c\" ]"},
      {"a,b,", {str(",")}, "[ \"a\", \"b\" ]"},
      {",a", {str(",")}, "[ \"\", \"a\" ]"},
      {"a--b--c", {str("--")}, "[ \"a\", \"b\", \"c\" ]"},
      {"abc", {}, "[ \"abc\" ]"},
      {"abc", {str(";")}, "[ \"abc\" ]"},
      {"", {str(",")}, "[  ]"},
      {"h\xC3\xA9", {str("")}, "[ \"h\", \"\xC3\xA9\" ]"},
  };
  for (const Case& c : cases) {
    Any self(c.subject);
    CallResult r = callMember(_any, &self, "split", c.args);
    ASSERT_EQ(r.rc, 0) << c.subject;
    EXPECT_EQ(r.text(), c.pieces) << c.subject;
  }
  EXPECT_EQ(call("a,b", "split", {str(","), num(1)}).rc, kErrNotConvertible);
  EXPECT_EQ(call("a,b", "split", {num(1)}).rc, kErrNotConvertible);
}

TEST_F(StringsTest, PatternArguments) {
  // Wraps a new VeskPattern in a reference value, the form in which a pattern reaches string
  // members.
  auto pattern = [](const char* text, int flags) { return ref(new VeskPattern(text, flags)); };
  EXPECT_EQ(call("a1b22c", "split", {pattern("[0-9]+", VeskPattern::kGlobal)}).text(),
            "[ \"a\", \"b\", \"c\" ]");
  EXPECT_EQ(call("a1b22c", "replace", {pattern("[0-9]+", VeskPattern::kGlobal), str("_")}).text(),
            "a_b_c");
  // search with a pattern answers the byte offset of the first match: 'ab' in 'xxab' starts at 2.
  CallResult r = call("xxab", "search", {pattern("ab", 0)});
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.value->getInt32(), 2);
  EXPECT_EQ(call("abc", "replace", {str("a")}).rc, kErrMissingArguments);
  EXPECT_EQ(call("abc", "replace", {num(1), str("a")}).rc, kErrNotConvertible);
}

// A char value, as produced by charAt, is accepted both as the subject of a string member and as
// the text that indexOf looks for.
TEST_F(StringsTest, CharValuesBehaveAsStrings) {
  CallResult c = call("h\xC3\xA9", "charAt", {num(0)});
  ASSERT_EQ(c.rc, 0);
  CallResult upper = callMember(_any, c.value.get(), "toUpperCase", {});
  ASSERT_EQ(upper.rc, 0);
  EXPECT_EQ(upper.text(), "H");
  Any self("ab");
  CallResult found = callMember(_any, &self, "indexOf", {Any::createChar("b")});
  ASSERT_EQ(found.rc, 0);
  EXPECT_EQ(found.value->getInt32(), 1);
}

// A number has no string members, and neither does the prototype itself. fromCharCode is a static
// of String and cannot be reached on a string value. An encoded object that is not text fails with
// kErrTypeMismatch, unlike the kErrNoSuchFunction of the other cases.
TEST_F(StringsTest, TargetsThatAreNotStrings) {
  Any number(5);
  EXPECT_EQ(callMember(_any, &number, "indexOf", {str("5")}).rc, kErrNoSuchFunction);
  EXPECT_EQ(callMember(_any, &_any, "charAt", {num(0)}).rc, kErrNoSuchFunction);
  EXPECT_EQ(call("abc", "noSuchMember", {}).rc, kErrNoSuchFunction);
  EXPECT_EQ(call("abc", "fromCharCode", {num(65)}).rc, kErrNoSuchFunction);
  std::unique_ptr<Any> java(Any::createEncoded(OBJ_JAVAOBJECT_ID, "\x01\x02", 2));
  EXPECT_EQ(callMember(_any, java.get(), "indexOf", {str("a")}).rc, kErrTypeMismatch);
}

// fromCharCode takes int and long codes alike and keeps only the low byte of each: 0x141 & 0xFF is
// 0x41, so the result is "A". With no codes the result is empty. fromCodePoint is not implemented.
// Called with a string as self, the String prototype still serves charAt.
TEST_F(StringsTest, StringStatics) {
  EXPECT_EQ(callMember(_string, &_string, "fromCharCode", {num(72), lng(105)}).text(), "Hi");
  EXPECT_EQ(callMember(_string, &_string, "fromCharCode", {num(0x141)}).text(), "A");
  EXPECT_EQ(callMember(_string, &_string, "fromCharCode", {}).text(), "");
  EXPECT_EQ(callMember(_string, &_string, "fromCharCode", {str("A")}).rc, kErrNotConvertible);
  EXPECT_EQ(callMember(_string, &_string, "fromCodePoint", {num(65)}).rc, kErrNotImplemented);
  Any self("abc");
  EXPECT_EQ(callMember(_string, &self, "charAt", {num(2)}).text(), "c");
}

}  // namespace
}  // namespace tessary
