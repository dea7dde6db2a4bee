// The byte format of every item, and items surviving a write and a read.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "core/error_codes.h"
#include "mesg/mesg_test_support.h"
#include "mesg/message.h"

namespace tessary {
namespace {

using testing::Bytes;
using testing::hex;
using testing::payload;
using testing::toHex;

// One table row: a readable name, a function that writes into a fresh message, and the payload it
// must produce, as space-separated hex pairs.
struct Encoding {
  const char* what;
  std::function<void(Message&)> write;
  const char* bytes;
};

class EncodingTest : public ::testing::TestWithParam<Encoding> {
 protected:
  // Rows that write objects or containers of the test point and list types need those translators
  // registered before each case.
  void SetUp() override { testing::registerTestXlators(); }
};

// Comparing hex text rather than raw bytes makes a failure print both byte sequences readably, and
// a correct payload must also leave the error code at 0.
TEST_P(EncodingTest, WritesExactBytes) {
  Message m(1);
  GetParam().write(m);
  EXPECT_EQ(toHex(payload(m)), toHex(hex(GetParam().bytes)));
  EXPECT_EQ(m.getError(), 0);
}

// writeStringArray counts entries up to the null terminator, so this list encodes as count 2, then
// each entry as length and bytes with no tag of its own: 00 00 00 01 61, 00 00 00 02 62 63.
const char* const kList[] = {"a", "bc", nullptr};
// Holding only the terminator, this writes count zero (0F 00 00 00 00), unlike a null array
// pointer, which writes the null tag 07.
const char* const kEmptyList[] = {nullptr};

// Each row pairs a write with its expected payload: a tag byte, then any fixed-width values
// big-endian. For example, int32 5 is 02 00 00 00 05, INT_MIN is 02 80 00 00 00, float 1.5 is its
// IEEE bits 3F C0 00 00, and command 666 (0x29A) is 10 00 00 02 9A. A null string or string array
// writes the lone tag 07, and a null object writes 08.
INSTANTIATE_TEST_SUITE_P(
    Items, EncodingTest,
    ::testing::Values(
        Encoding{"true", [](Message& m) { m.writeBool(true); }, "01 01"},
        Encoding{"false", [](Message& m) { m.writeBool(false); }, "01 00"},
        Encoding{"int32 5", [](Message& m) { m.writeInt32(5); }, "02 00 00 00 05"},
        Encoding{"int32 -1", [](Message& m) { m.writeInt32(-1); }, "02 FF FF FF FF"},
        Encoding{"int32 min", [](Message& m) { m.writeInt32(INT_MIN); }, "02 80 00 00 00"},
        Encoding{"int64", [](Message& m) { m.writeInt64(0x100000005LL); },
                 "03 00 00 00 01 00 00 00 05"},
        Encoding{"int64 -2", [](Message& m) { m.writeInt64(-2); }, "03 FF FF FF FF FF FF FF FE"},
        Encoding{"float", [](Message& m) { m.writeFloat(1.5f); }, "04 3F C0 00 00"},
        Encoding{"double", [](Message& m) { m.writeDouble(-2.0); }, "05 C0 00 00 00 00 00 00 00"},
        Encoding{"string", [](Message& m) { m.writeString("abc"); }, "06 00 00 00 03 61 62 63"},
        Encoding{"empty string", [](Message& m) { m.writeString(""); }, "06 00 00 00 00"},
        Encoding{"null string", [](Message& m) { m.writeString(nullptr); }, "07"},
        Encoding{"bytes", [](Message& m) { m.writeBytes(3, "\0\1\2"); }, "0E 00 00 00 03 00 01 02"},
        Encoding{"no bytes", [](Message& m) { m.writeBytes(0, nullptr); }, "0E 00 00 00 00"},
        Encoding{"string array", [](Message& m) { m.writeStringArray(kList); },
                 "0F 00 00 00 02 00 00 00 01 61 00 00 00 02 62 63"},
        Encoding{"empty string array", [](Message& m) { m.writeStringArray(kEmptyList); },
                 "0F 00 00 00 00"},
        Encoding{"null string array", [](Message& m) { m.writeStringArray(nullptr); }, "07"},
        Encoding{"command", [](Message& m) { m.writeCmd(666); }, "10 00 00 02 9A"},
        Encoding{"null object", [](Message& m) { m.writeObject(testing::kPointType, nullptr); },
                 "08"},
        Encoding{"bool field", [](Message& m) { m.writeBoolField(1, true); }, "0B 01 01 01"},
        Encoding{"field code keeps its low byte", [](Message& m) { m.writeInt32Field(300, 7); },
                 "0B 2C 02 00 00 00 07"},
        Encoding{"string field", [](Message& m) { m.writeStringField(2, "x"); },
                 "0B 02 06 00 00 00 01 78"},
        Encoding{"null string field", [](Message& m) { m.writeStringField(2, nullptr); },
                 "0B 02 07"},
        Encoding{"object from its parts",
                 [](Message& m) {
                   // The header carries tag 09 and the type code 1014 (0x3F6, written 00 00 03
                   // F6), fields follow as 0B, code and item, and the trailer writes 0A. The three
                   // calls must come in this order to frame the object.
                   m.writeObjectHeader(1014);
                   m.writeStringField(1, "abc");
                   m.writeObjectTrailer();
                 },
                 "09 00 00 03 F6 0B 01 06 00 00 00 03 61 62 63 0A"},
        Encoding{"object through its translator",
                 [](Message& m) {
                   // The translator writes x and y as int32 fields 1 and 2, so -2 appears as 02 FF
                   // FF FF FE inside field 2.
                   testing::Point p;
                   p.x = 1;
                   p.y = -2;
                   m.writeObject(testing::kPointType, &p);
                 },
                 "09 00 00 23 29 0B 01 02 00 00 00 01 0B 02 02 FF FF FF FE 0A"},
        Encoding{"object field",
                 [](Message& m) {
                   testing::Point p;
                   // A point left at its defaults still writes both fields, each with value 0.
                   m.writeObjectField(4, testing::kPointType, &p);
                 },
                 "0B 04 09 00 00 23 29 0B 01 02 00 00 00 00 0B 02 02 00 00 00 00 0A"},
        Encoding{"null object field",
                 [](Message& m) { m.writeObjectField(4, testing::kPointType, nullptr); },
                 "0B 04 08"},
        Encoding{"container",
                 [](Message& m) {
                   // A container is tag 0C and its type code, then each element as a tagged int32
                   // with no field header, closed by 0D.
                   testing::IntList list;
                   list.values = {7, 8};
                   m.writeContainer(testing::kIntListType, &list);
                 },
                 "0C 00 00 23 2E 02 00 00 00 07 02 00 00 00 08 0D"},
        Encoding{"empty container",
                 [](Message& m) {
                   // An empty list still writes the container head and the 0D end, six bytes in
                   // all.
                   testing::IntList list;
                   m.writeContainer(testing::kIntListType, &list);
                 },
                 "0C 00 00 23 2E 0D"},
        Encoding{"missing list: empty container",
                 [](Message& m) { m.writeContainerField(3, testing::kIntListType, nullptr); },
                 "0B 03 0C 00 00 23 2E 0D"},
        Encoding{"opaque object field",
                 [](Message& m) { m.writeOpaqueObjectField(5, 0, "\x09\x00\x00\x00\x01\x0A", 6); },
                 "0B 05 09 00 00 00 01 0A"},
        Encoding{"empty opaque object field: null object",
                 [](Message& m) { m.writeOpaqueObjectField(5, 0, nullptr, 0); }, "0B 05 08"}),
    [](const ::testing::TestParamInfo<Encoding>& param) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // an underscore: "int32 -1" becomes int32__1. The cast avoids passing a negative char to
      // isalnum.
      std::string name;
      for (const char* c = param.param.what; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// The full frame is a 03 byte, a four-byte payload length, then the four-byte message type (00 01
// 02 03 here), followed by the payload. An empty message has no buffer at all and finishFrame
// reports 0.
TEST(FrameHeaderTest, CarriesTypeAndPayloadLength) {
  Message m(0x010203);
  EXPECT_EQ(m.finishFrame(), 0u);  // nothing written, nothing to send
  EXPECT_EQ(m.firstBuffer(), nullptr);
  m.writeInt32(5);
  EXPECT_EQ(toHex(testing::allBytes(m)), "03 00 00 00 00 00 01 02 03 02 00 00 00 05");
  // finishFrame patches the length field, left zero until now, with the payload size: 5, the int32
  // tag plus four bytes.
  EXPECT_EQ(m.finishFrame(), 5u);
  EXPECT_EQ(toHex(testing::allBytes(m)), "03 00 00 00 05 00 01 02 03 02 00 00 00 05");
}

// Bitwise comparison, so that NaN and -0.0 are checked exactly.
template <class T>
bool sameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Items are read back strictly in the order written, so each read loop below must mirror its write
// loop exactly.
TEST(RoundTripTest, EveryPrimitiveReadsBackUnchanged) {
  // Signed zero, NaN, the infinities and the smallest subnormal are values that a conversion or
  // widening on the way would alter.
  const float floats[] = {0.0f, -0.0f, 1.5f, -3.25e-20f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::denorm_min()};
  const double doubles[] = {0.0, -0.0, 1e308, -5e-324, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  const int ints[] = {0, 1, -1, INT_MAX, INT_MIN};
  const long long longs[] = {0, -1, LLONG_MAX, LLONG_MIN, 0x123456789LL};
  // The null entry must read back as a null pointer, distinct from the empty string, and the
  // non-ASCII bytes must survive unchanged.
  const char* const strings[] = {"", "abc", "\xc3\xa9t\xc3\xa9", nullptr};
  const char* const list[] = {"", "x", "a longer entry", nullptr};

  Message m(7);
  for (float f : floats) m.writeFloat(f);
  for (double d : doubles) m.writeDouble(d);
  for (int i : ints) m.writeInt32(i);
  for (long long l : longs) m.writeInt64(l);
  for (const char* s : strings) m.writeString(s);
  m.writeBool(true);
  m.writeBool(false);
  m.writeBytes(4, "\0\xff\0\x01");
  m.writeStringArray(list);
  m.writeStringArray(nullptr);
  m.writeCmd(-5);
  // Reading starts only after switchToRead turns the written message into one read from its first
  // item.
  m.switchToRead();

  for (float f : floats) {
    float v;
    ASSERT_EQ(m.readFloat(v), 0);
    EXPECT_TRUE(sameBits(v, f)) << f;
  }
  for (double d : doubles) {
    double v;
    ASSERT_EQ(m.readDouble(v), 0);
    EXPECT_TRUE(sameBits(v, d)) << d;
  }
  for (int i : ints) {
    int v;
    ASSERT_EQ(m.readInt32(v), 0);
    EXPECT_EQ(v, i);
  }
  for (long long l : longs) {
    long long v;
    ASSERT_EQ(m.readInt64(v), 0);
    EXPECT_EQ(v, l);
  }
  for (const char* s : strings) {
    // v starts as a non-null dummy so the null case proves readString stored null rather than
    // leaving v alone. freeString is called in both cases.
    char* v = reinterpret_cast<char*>(1);
    ASSERT_EQ(m.readString(v), 0);
    if (s == nullptr) {
      EXPECT_EQ(v, nullptr);
    } else {
      EXPECT_STREQ(v, s);
    }
    MessageBase::freeString(v);
  }
  bool b;
  ASSERT_EQ(m.readBool(b), 0);
  EXPECT_TRUE(b);
  ASSERT_EQ(m.readBool(b), 0);
  EXPECT_FALSE(b);
  unsigned len;
  char* bytes;
  ASSERT_EQ(m.readBytes(len, bytes), 0);
  // The bytes hold zeros, so both sides are built with explicit lengths rather than as C strings.
  EXPECT_EQ(std::string(bytes, len), std::string("\0\xff\0\x01", 4));
  MessageBase::freeBytes(bytes);
  char** strs;
  ASSERT_EQ(m.readStringArray(strs), 0);
  ASSERT_NE(strs, nullptr);
  for (int i = 0; list[i] != nullptr; ++i) EXPECT_STREQ(strs[i], list[i]);
  // Three entries were written, so the returned array ends with null at index 3.
  EXPECT_EQ(strs[3], nullptr);
  MessageBase::freeStringArray(strs);
  // The second array was written as null and reads back as a null pointer, not as an empty array.
  ASSERT_EQ(m.readStringArray(strs), 0);
  EXPECT_EQ(strs, nullptr);
  int cmd;
  ASSERT_EQ(m.readCmd(cmd), 0);
  EXPECT_EQ(cmd, -5);
  EXPECT_FALSE(m.hasNext());
  EXPECT_EQ(m.getError(), 0);
}

TEST(RoundTripTest, AnyBooleanByteOtherThanOneIsFalse) {
  // Three bool items with value bytes 02, FF and 01. Only 01 reads as true.
  auto m = testing::readable(hex("01 02 01 FF 01 01"));
  bool v = true;
  ASSERT_EQ(m->readBool(v), 0);
  EXPECT_FALSE(v);
  ASSERT_EQ(m->readBool(v), 0);
  EXPECT_FALSE(v);
  ASSERT_EQ(m->readBool(v), 0);
  EXPECT_TRUE(v);
}

// A plain read converts nothing: the other width fails and stays unread, so
// the reader can recover and read it as what it is.
TEST(RoundTripTest, PlainReadsDoNotWiden) {
  Message m(1);
  m.writeInt64(0x100000005LL);
  m.writeInt32(-1);
  m.switchToRead();
  int i;
  long long l;
  // The next item carries the int64 tag 03, so readInt32 returns -1, sets kMesgBadType and leaves
  // the item unread.
  EXPECT_EQ(m.readInt32(i), -1);
  EXPECT_EQ(m.getError(), kMesgBadType);
  EXPECT_EQ(m.readInt64(l), -1);  // sticky until recover()
  m.recover();
  ASSERT_EQ(m.readInt64(l), 0);
  EXPECT_EQ(l, 0x100000005LL);
  // Now the int32 item is next, so the int64 read fails in the same way and the error must again
  // be cleared before readInt32 succeeds.
  EXPECT_EQ(m.readInt64(l), -1);
  m.recover();
  ASSERT_EQ(m.readInt32(i), 0);
  EXPECT_EQ(i, -1);
}

TEST(RoundTripTest, ReadingPastTheEndIsEndOfFile) {
  Message m(1);
  m.writeInt32(1);
  m.switchToRead();
  int v;
  ASSERT_EQ(m.readInt32(v), 0);
  EXPECT_FALSE(m.hasNext());
  EXPECT_EQ(m.getError(), 0);  // hasNext at the end sets nothing
  // Only an actual read past the last item fails, with -1 and kMesgEndOfFile.
  EXPECT_EQ(m.readInt32(v), -1);
  EXPECT_EQ(m.getError(), kMesgEndOfFile);
}

TEST(RoundTripTest, MessageWithoutBytesIsAMarshallError) {
  // A message that never received any bytes fails its first read with kErrMarshallError rather
  // than end of file.
  Message m(1);
  m.switchToRead();
  int v;
  EXPECT_EQ(m.readInt32(v), -1);
  EXPECT_EQ(m.getError(), kErrMarshallError);
}

TEST(RoundTripTest, ReturnedByteIsReadAgain) {
  auto m = testing::readable(hex("02 00 00 00 09"));
  uint8_t tag;
  // readLocBytes at the current location takes only the raw tag byte. returnByte puts it back so
  // readInt32 sees the whole item 02 00 00 00 09 and returns 9.
  ASSERT_EQ(m->readLocBytes(m->getLocation(), &tag, 1), 0);
  EXPECT_EQ(tag, 2);
  ASSERT_EQ(m->returnByte(tag), 0);
  int v;
  ASSERT_EQ(m->readInt32(v), 0);
  EXPECT_EQ(v, 9);
}

}  // namespace
}  // namespace tessary
