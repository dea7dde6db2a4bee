// Fields of an object: found by code in any order, the first of a repeated
// code counts, unknown ones are passed over, a missing one is an error that
// stays until recover().
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/error_codes.h"
#include "mesg/mesg_test_support.h"
#include "mesg/message.h"

namespace tessary {
namespace {

// An object of type 77, written field by field, read through its index.
class FieldsTest : public ::testing::Test {
 protected:
  // Each test starts inside an open object of type 77, so its writes become fields of that object.
  void SetUp() override {
    testing::registerTestXlators();
    _out.writeObjectHeader(77);
  }
  // Finishes the object and opens its index for reading.
  MessageBase& open() {
    // The trailer closes the object before the switch. indexObject then scans its fields, so reads
    // can find them by code, and reports the type from the header.
    _out.writeObjectTrailer();
    _out.switchToRead();
    int type = 0;
    EXPECT_EQ(_out.indexObject(nullptr, &type), 0);
    EXPECT_EQ(type, 77);
    return _out;
  }
  // One message serves as writer and then reader: what SetUp and the test body write is read back
  // through open().
  Message _out{1};
};

TEST_F(FieldsTest, AreFoundInAnyOrder) {
  _out.writeInt32Field(3, 30);
  _out.writeInt32Field(1, 10);
  _out.writeInt32Field(2, 20);
  MessageBase& m = open();
  int v;
  // Code 2 is read twice, which shows that a field read does not consume the field.
  for (int code : {2, 3, 1, 2}) {
    ASSERT_EQ(m.readInt32Field(code, v), 0);
    EXPECT_EQ(v, code * 10);
  }
  EXPECT_EQ(m.fieldCount(), 3);
}

TEST_F(FieldsTest, UnknownFieldsArePassedOver) {
  const char* const list[] = {"x", "y", nullptr};
  testing::Point p;
  testing::IntList ints;
  ints.values = {1, 2, 3};
  // Fields of every compound kind come before the wanted one, so the index must skip string
  // arrays, nested objects, containers and bytes to reach code 1.
  _out.writeStringArrayField(9, list);
  _out.writeObjectField(10, testing::kPointType, &p);
  _out.writeContainerField(11, testing::kIntListType, &ints);
  _out.writeBytesField(12, 2, "ab");
  _out.writeStringField(1, "wanted");
  MessageBase& m = open();
  char* s = nullptr;
  ASSERT_EQ(m.readStringField(1, s), 0);
  EXPECT_STREQ(s, "wanted");
  MessageBase::freeString(s);
}

TEST_F(FieldsTest, FirstOfARepeatedCodeCounts) {
  // Both fields carry code 1; only the first one written is returned.
  _out.writeStringField(1, "first");
  _out.writeStringField(1, "second");
  MessageBase& m = open();
  char* s = nullptr;
  ASSERT_EQ(m.readStringField(1, s), 0);
  EXPECT_STREQ(s, "first");
  MessageBase::freeString(s);
}

TEST_F(FieldsTest, MissingFieldFailsEveryReadUntilRecover) {
  _out.writeInt32Field(1, 10);
  MessageBase& m = open();
  int v;
  // After the miss the error sticks: even the present field 1 fails until recover().
  EXPECT_EQ(m.readInt32Field(2, v), -1);
  EXPECT_EQ(m.getError(), kMesgMissingField);
  EXPECT_EQ(m.readInt32Field(1, v), -1);
  EXPECT_EQ(m.getError(), kMesgMissingField);
  m.recover();
  ASSERT_EQ(m.readInt32Field(1, v), 0);
  EXPECT_EQ(v, 10);
}

// Only the field forms convert, and only between the two integer widths.
TEST_F(FieldsTest, IntegerWidthsConvertInFieldsOnly) {
  // 0x100000005 holds 5 in its low 32 bits, so the narrowing read returns 5. -1 read as 64 bits
  // keeps its sign.
  _out.writeInt64Field(1, 0x100000005LL);
  _out.writeInt32Field(2, -1);
  _out.writeStringField(3, "5");
  _out.writeFloatField(4, 5.0f);
  MessageBase& m = open();
  int i;
  long long l;
  ASSERT_EQ(m.readInt32Field(1, i), 0);
  EXPECT_EQ(i, 5);  // low 32 bits
  ASSERT_EQ(m.readInt64Field(2, l), 0);
  EXPECT_EQ(l, -1);  // sign extended
  // A string or a float field converts to neither integer width, even when its value is 5.
  // recover() clears each failure so that the next read is judged on its own.
  for (int code : {3, 4}) {
    EXPECT_EQ(m.readInt32Field(code, i), -1);
    EXPECT_EQ(m.getError(), kMesgBadType);
    m.recover();
    EXPECT_EQ(m.readInt64Field(code, l), -1);
    EXPECT_EQ(m.getError(), kMesgBadType);
    m.recover();
  }
}

// A field read of the wrong kind consumes nothing: the same field reads as
// what it is afterwards.
TEST_F(FieldsTest, WrongKindLeavesTheFieldReadable) {
  _out.writeStringField(1, "text");
  MessageBase& m = open();
  double d;
  // Reading the string as a double fails. The string read after recover still succeeds, so the
  // failed read left the field in place.
  EXPECT_EQ(m.readDoubleField(1, d), -1);
  m.recover();
  char* s = nullptr;
  ASSERT_EQ(m.readStringField(1, s), 0);
  EXPECT_STREQ(s, "text");
  MessageBase::freeString(s);
}

TEST_F(FieldsTest, EveryKindReadsBackFromItsField) {
  const char* const list[] = {"p", "q", nullptr};
  testing::Point p;
  p.x = 3;
  p.y = 4;
  _out.writeBoolField(1, true);
  _out.writeFloatField(2, 2.5f);
  _out.writeDoubleField(3, -0.125);
  // The embedded zero checks that a bytes field keeps its length instead of stopping at a
  // terminator.
  _out.writeBytesField(4, 3, "a\0b");
  _out.writeStringArrayField(5, list);
  _out.writeObjectField(6, testing::kPointType, &p);
  // Code 7 holds a null object, which must read back as a null pointer without an error.
  _out.writeObjectField(7, testing::kPointType, nullptr);
  MessageBase& m = open();
  bool b = false;
  float f = 0;
  double d = 0;
  unsigned len = 0;
  char* bytes = nullptr;
  char** strs = nullptr;
  Translatable* obj = nullptr;
  ASSERT_EQ(m.readBoolField(1, b), 0);
  EXPECT_TRUE(b);
  ASSERT_EQ(m.readFloatField(2, f), 0);
  EXPECT_EQ(f, 2.5f);
  ASSERT_EQ(m.readDoubleField(3, d), 0);
  EXPECT_EQ(d, -0.125);
  ASSERT_EQ(m.readBytesField(4, len, bytes), 0);
  EXPECT_EQ(std::string(bytes, len), std::string("a\0b", 3));
  MessageBase::freeBytes(bytes);
  ASSERT_EQ(m.readStringArrayField(5, strs), 0);
  EXPECT_STREQ(strs[0], "p");
  EXPECT_STREQ(strs[1], "q");
  EXPECT_EQ(strs[2], nullptr);
  MessageBase::freeStringArray(strs);
  ASSERT_EQ(m.readObjectField(6, testing::kPointType, &obj), 0);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(static_cast<testing::Point*>(obj)->x, 3);
  EXPECT_EQ(static_cast<testing::Point*>(obj)->y, 4);
  delete obj;
  // obj is set to a non-null marker first, so the test proves that the read writes nullptr into it
  // rather than leaving it untouched.
  obj = reinterpret_cast<Translatable*>(1);
  ASSERT_EQ(m.readObjectField(7, testing::kPointType, &obj), 0);  // a null object
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(m.getError(), 0);
}

TEST_F(FieldsTest, FieldsAreReadOnlyInsideAnObject) {
  // A field written outside any object is not indexed, so reads by code miss and fieldCount
  // reports -1.
  Message m(1);
  m.writeInt32Field(1, 5);
  m.switchToRead();
  int v;
  EXPECT_EQ(m.readInt32Field(1, v), -1);
  EXPECT_EQ(m.getError(), kMesgMissingField);
  EXPECT_EQ(m.fieldCount(), -1);
}

// Field codes wrap past 255; a long list is read by order of appearance.
TEST_F(FieldsTest, LongListsAreReadByOrderOfAppearance) {
  // Codes above 255 wrap when written: 256 goes out as 0 and 257 as 1, so the 300 fields hold
  // repeated codes.
  for (int code = 1; code <= 300; ++code) _out.writeInt32Field(code, code);
  MessageBase& m = open();
  int v;
  // fieldInOrder(k) names the field at position k, so position 256 finds the value 256 even though
  // its code wrapped.
  ASSERT_EQ(m.readInt32Field(MessageBase::fieldInOrder(256), v), 0);
  EXPECT_EQ(v, 256);
  ASSERT_EQ(m.readInt32Field(MessageBase::fieldInOrder(300), v), 0);
  EXPECT_EQ(v, 300);
  ASSERT_EQ(m.readInt32Field(0, v), 0);  // code 256 written as 0
  EXPECT_EQ(v, 256);
  ASSERT_EQ(m.readInt32Field(1, v), 0);  // code 257 also wrote 1: the first counts
  EXPECT_EQ(v, 1);
  // Only 300 fields exist, so position 301 misses.
  EXPECT_EQ(m.readInt32Field(MessageBase::fieldInOrder(301), v), -1);
  EXPECT_EQ(m.getError(), kMesgMissingField);
}

class IntArrayTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { testing::registerTestXlators(); }
};

TEST_P(IntArrayTest, RoundTripsAtEveryLength) {
  testing::IntArray in;
  for (int i = 0; i < GetParam(); ++i) in.values.push_back(i * 7 - 1000);
  Message m(1);
  // The trailing int32 shows that the array reader consumed exactly its own object and left the
  // next item readable.
  m.writeObject(testing::kIntArrayType, &in);
  m.writeInt32(-42);
  m.switchToRead();
  Translatable* out = nullptr;
  ASSERT_EQ(m.readObject(testing::kIntArrayType, &out), 0);
  std::unique_ptr<testing::IntArray> array(static_cast<testing::IntArray*>(out));
  EXPECT_EQ(array->values, in.values);
  int sentinel;
  ASSERT_EQ(m.readInt32(sentinel), 0);
  EXPECT_EQ(sentinel, -42);
}

// Lengths 253 to 255 cross the point where intArrayXlator switches from codes to positions. At
// 5000 the count still passes the fieldCount check, because every element is written as a field.
INSTANTIATE_TEST_SUITE_P(Lengths, IntArrayTest, ::testing::Values(0, 1, 253, 254, 255, 300, 5000));

}  // namespace
}  // namespace tessary
