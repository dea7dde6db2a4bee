// Input from a peer: every malformed message fails its read cleanly, with no
// crash, no leak, and no allocation driven by a length or count it claims.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "mesg/allocation_probe.h"
#include "core/error_codes.h"
#include "mesg/mesg_test_support.h"
#include "mesg/message.h"

namespace tessary {
namespace {

using testing::Bytes;
using testing::hex;

// Fixture for reading peer input: it registers the test translators, then checks that each test
// leaves the count of live messages where it found it and that, when the allocation probe is
// active, no single allocation reached 1 MiB.
class MalformedTest : public ::testing::Test {
 protected:
  // Registration comes first so that the live-message baseline and the reset of the largest
  // allocation are taken after it, and anything it allocates is not charged to the test.
  void SetUp() override {
    testing::registerTestXlators();
    _live = MessageBase::liveMessages();
    testing::resetLargestAllocation();
  }
  // The bound is 1 << 20 = 1,048,576 bytes; a length such as 0x7FFFFFFF taken on trust and
  // allocated up front would exceed it, so this is where an oversized claim would show.
  void TearDown() override {
    EXPECT_EQ(MessageBase::liveMessages(), _live);
    if (testing::allocationProbeActive()) {
      EXPECT_LT(testing::largestAllocation(), size_t{1} << 20);
    }
  }
  int _live = 0;
};

// Reads back what writeSample wrote; returns 0 when every read succeeded.
int readSample(MessageBase& m) {
  // The reads follow the order in which sampleBytes writes: tree, string array, bytes, the point
  // taken as opaque bytes, int list, command. Each read frees what it produced before the next one
  // starts, and the first failure returns -1 at once, so a cut input leaves nothing allocated for
  // the fixture's leak check to find.
  Translatable* out = nullptr;
  if (m.readObject(testing::kTreeType, &out) != 0) return -1;
  delete out;
  char** list = nullptr;
  if (m.readStringArray(list) != 0) return -1;
  MessageBase::freeStringArray(list);
  unsigned len;
  char* data = nullptr;
  if (m.readBytes(len, data) != 0) return -1;
  MessageBase::freeBytes(data);
  // Field -1 takes the object at the current position, which here is the point, as raw bytes
  // rather than asking a translator to decode it.
  if (m.readOpaqueObjectField(-1, nullptr, &data, &len) != 0) return -1;
  MessageBase::freeOpaqueObjectBuffer(data);
  if (m.readContainer(testing::kIntListType, &out) != 0) return -1;
  delete out;
  int cmd;
  return m.readCmd(cmd);
}

// Puts nested objects, a string array with an empty entry, raw bytes, a plain object, a container
// and a command into one payload, so the cuts below fall inside every kind of item.
Bytes sampleBytes() {
  // The nullptr ends the array; the empty string checks that a zero-length entry survives the
  // round trip.
  const char* const list[] = {"alpha", "", "gamma", nullptr};
  Message m(1);
  auto tree = testing::chainOfTrees(4);
  tree->list.items.push_back(testing::chainOfTrees(2));
  m.writeObject(testing::kTreeType, tree.get());
  m.writeStringArray(list);
  m.writeBytes(6, "abcdef");
  testing::Point p;
  m.writeObject(testing::kPointType, &p);
  testing::IntList ints;
  ints.values = {1, 2, 3};
  m.writeContainer(testing::kIntListType, &ints);
  m.writeCmd(9);
  return testing::payload(m);
}

// Accepts every code from kMesgEndOfFile down to kMesgNoTranslator inclusive, plus
// kErrMarshallError.
bool isMessageError(int error) {
  return (error <= kMesgEndOfFile && error >= kMesgNoTranslator) || error == kErrMarshallError;
}

// The whole payload must read back first, so every later failure can only come from the cut. Every
// prefix, from the empty one (cut 0) to one byte short, must then fail both a full read and a run
// of skips.
TEST_F(MalformedTest, MessageCutAtEveryOffsetFailsCleanly) {
  Bytes whole = sampleBytes();
  {
    // The inner scope destroys this message before the loop, so a leak in the loop cannot hide
    // behind it.
    auto m = testing::readable(whole);
    ASSERT_EQ(readSample(*m), 0);
  }
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
    auto read = testing::readable(part);
    EXPECT_NE(readSample(*read), 0) << "cut at " << cut;
    EXPECT_TRUE(isMessageError(read->getError())) << read->getError() << " at " << cut;
    auto skip = testing::readable(part);
    // Skips until one fails. Even a prefix that ends exactly between items then fails at the end,
    // and that error must still be in the message range.
    while (skip->skipObject() == 0) {
    }
    EXPECT_TRUE(isMessageError(skip->getError())) << skip->getError() << " at " << cut;
  }
}

// Selects the single read that readWith performs on a case's bytes.
enum class Reader { kString, kBytes, kStringArray, kPoint, kIntArray, kIntList };

struct BadCase {
  const char* what;
  const char* bytes;
  Reader reader;
  // The code getError must report after the read; 0 expects a failed read that leaves no error
  // code set.
  int error;
};

// Every output starts null and is released whether or not the read succeeded, so a partly read
// value cannot outlive the test and trip the fixture's live-message check.
int readWith(MessageBase& m, Reader reader) {
  char* s = nullptr;
  char** list = nullptr;
  unsigned len = 0;
  Translatable* out = nullptr;
  int r = -1;
  switch (reader) {
    case Reader::kString:
      r = m.readString(s);
      break;
    case Reader::kBytes:
      r = m.readBytes(len, s);
      break;
    case Reader::kStringArray:
      r = m.readStringArray(list);
      break;
    case Reader::kPoint:
      r = m.readObject(testing::kPointType, &out);
      break;
    case Reader::kIntArray:
      r = m.readObject(testing::kIntArrayType, &out);
      break;
    case Reader::kIntList:
      r = m.readContainer(testing::kIntListType, &out);
      break;
  }
  std::free(s);
  MessageBase::freeStringArray(list);
  delete out;
  return r;
}

// Test parameter names may hold only letters, digits and '_', so every other character becomes
// '_'; "string one byte short" becomes "string_one_byte_short".
std::string caseName(const ::testing::TestParamInfo<BadCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// Inherits MalformedTest, so every case also gets the leak and largest-allocation checks.
class BadInputTest : public MalformedTest, public ::testing::WithParamInterface<BadCase> {};

// A second message from the same bytes is used for skipping, because the first has already moved
// and holds an error.
TEST_P(BadInputTest, FailsWithItsErrorAndSkippingFailsToo) {
  const BadCase& c = GetParam();
  auto m = testing::readable(hex(c.bytes));
  EXPECT_NE(readWith(*m, c.reader), 0);
  EXPECT_EQ(m->getError(), c.error);
  auto skip = testing::readable(hex(c.bytes));
  // The skip check applies only to the readers other than the int array and the int list.
  if (c.reader != Reader::kIntArray && c.reader != Reader::kIntList) {
    EXPECT_EQ(skip->skipObject(), -1);
    EXPECT_TRUE(isMessageError(skip->getError()));
  }
}

// Lengths and counts that are negative, longer than the input, or short by a byte. Every case must
// fail without allocating the claimed size, which the fixture's 1 MiB bound enforces.
INSTANTIATE_TEST_SUITE_P(
    Lengths, BadInputTest,
    ::testing::Values(
        BadCase{"string longer than the message", "06 7F FF FF FF 61 62 63", Reader::kString,
                kMesgIncomplete},
        BadCase{"negative string length", "06 FF FF FF FF 61", Reader::kString, kMesgIncomplete},
        BadCase{"string one byte short", "06 00 00 00 04 61 62 63", Reader::kString,
                kMesgIncomplete},
        BadCase{"string without its length", "06 00 00", Reader::kString, kMesgIncomplete},
        BadCase{"bytes longer than the message", "0E 7F FF FF F0 00", Reader::kBytes,
                kMesgIncomplete},
        BadCase{"negative bytes length", "0E 80 00 00 00", Reader::kBytes, kMesgIncomplete},
        BadCase{"string array count beyond the message", "0F 7F FF FF FF 00 00 00 01 61",
                Reader::kStringArray, kMesgIncomplete},
        BadCase{"negative string array count", "0F FF FF FF FF", Reader::kStringArray,
                kMesgIncomplete},
        BadCase{"string array entry too long", "0F 00 00 00 02 00 00 00 01 61 7F FF FF FF 62",
                Reader::kStringArray, kMesgIncomplete},
        BadCase{"negative string array entry", "0F 00 00 00 01 FF FF FF FE",
                Reader::kStringArray, kMesgIncomplete},
        BadCase{"string field too long inside an object", "09 00 00 23 29 0B 01 06 7F FF FF FF 0A",
                Reader::kPoint, kMesgIncomplete},
        BadCase{"array count beyond its fields",
                "09 00 00 23 2C 0B 01 02 7F FF FF FF 0B 02 02 00 00 00 01 0A", Reader::kIntArray,
                0}),
    caseName);

// Unknown tags, bytes where a field or trailer belongs, and markers that are missing. The expected
// error depends on where the bad byte sits.
INSTANTIATE_TEST_SUITE_P(
    Structure, BadInputTest,
    ::testing::Values(
        BadCase{"unknown tag", "11 00", Reader::kString, kMesgBadType},
        BadCase{"zero tag", "00", Reader::kPoint, kMesgBadType},
        BadCase{"unknown tag in a field", "09 00 00 23 29 0B 01 FF 0A", Reader::kPoint,
                kMesgMissingType},
        BadCase{"byte other than a field", "09 00 00 23 29 05 0A", Reader::kPoint,
                kMesgBadFieldCode},
        BadCase{"field code missing", "09 00 00 23 29 0B", Reader::kPoint, kMesgMissingFieldCode},
        BadCase{"field item missing", "09 00 00 23 29 0B 01", Reader::kPoint, kMesgMissingType},
        BadCase{"object trailer missing", "09 00 00 23 29 0B 01 02 00 00 00 01", Reader::kPoint,
                kMesgMissingFieldCode},
        BadCase{"type code cut short", "09 00 00", Reader::kPoint, kMesgIncomplete},
        BadCase{"container trailer missing", "0C 00 00 23 2E", Reader::kIntList, kMesgIncomplete},
        BadCase{"field tag inside a container", "0C 00 00 23 2E 0B 01 02 00 00 00 01 0D",
                Reader::kIntList, kMesgBadType},
        BadCase{"object trailer inside a container", "0C 00 00 23 2E 0A 0D", Reader::kIntList,
                kMesgBadType}),
    caseName);

// 100,000 levels of nesting, well formed or cut off, objects or containers.
struct Nesting {
  const char* what;
  // Builds the input only when its case runs, so at most one 100,000-level input is held at a
  // time.
  std::function<Bytes()> make;
};

// Reserves the exact final size, piece.size() × times + tail.size(), so the buffer grows once; for
// the 14-byte treeOpen, 100,000 times plus a 1-byte tail, that is 1,400,001 bytes.
Bytes repeat(const Bytes& piece, int times, const Bytes& tail = {}) {
  Bytes out;
  out.reserve(piece.size() * static_cast<size_t>(times) + tail.size());
  for (int i = 0; i < times; ++i) out.insert(out.end(), piece.begin(), piece.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// All four inputs must fail, the well-formed ones included, because a nesting limit stops the read
// before it can recurse 100,000 levels. The read leaves out null, and skipping fails with
// kMesgBadType.
TEST_F(MalformedTest, DeepNestingFailsWithoutExhaustingTheStack) {
  constexpr int kDeep = 100000;
  const Bytes treeOpen = hex("09 00 00 23 2A 0B 01 02 00 00 00 01 0B 02");
  const Nesting cases[] = {
      {"objects cut off", [&] { return repeat(treeOpen, kDeep); }},
      {"objects well formed",
       [&] {
         Bytes b = repeat(treeOpen, kDeep, hex("08"));
         // Appends one byte per level, from what the code calls the trailers, so every opened
         // level gets closed.
         Bytes trailers(kDeep, 0x0A);
         b.insert(b.end(), trailers.begin(), trailers.end());
         return b;
       }},
      {"containers cut off", [] { return repeat(hex("0C 00 00 23 2B"), kDeep); }},
      {"containers well formed",
       [] {
         Bytes b = repeat(hex("0C 00 00 23 2B"), kDeep);
         Bytes trailers(kDeep, 0x0D);
         b.insert(b.end(), trailers.begin(), trailers.end());
         return b;
       }},
  };
  for (const Nesting& c : cases) {
    Bytes bytes = c.make();
    auto m = testing::readable(bytes);
    auto skip = testing::readable(bytes);
    // Reset after the input and both readable copies exist, so the probe measures only what
    // reading allocates.
    testing::resetLargestAllocation();  // the input itself is large; reading adds nothing large
    Translatable* out = nullptr;
    EXPECT_NE(m->readObject(testing::kTreeType, &out), 0) << c.what;
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(isMessageError(m->getError())) << c.what;
    EXPECT_EQ(skip->skipObject(), -1) << c.what;
    EXPECT_EQ(skip->getError(), kMesgBadType) << c.what;
    if (testing::allocationProbeActive()) {
      EXPECT_LT(testing::largestAllocation(), size_t{1} << 20) << c.what;
    }
  }
}

// A chain 200 deep reads back and one 300 deep fails with kMesgBadType, so the nesting limit lies
// between those two depths.
TEST_F(MalformedTest, NestingWithinTheLimitReadsBack) {
  Message m(1);
  auto deep = testing::chainOfTrees(200);
  m.writeObject(testing::kTreeType, deep.get());
  m.switchToRead();
  Translatable* out = nullptr;
  ASSERT_EQ(m.readObject(testing::kTreeType, &out), 0);
  int depth = 0;
  // Depth is counted by following child pointers from the root until they run out.
  for (auto* t = static_cast<testing::Tree*>(out); t != nullptr; t = t->child.get()) ++depth;
  EXPECT_EQ(depth, 200);
  delete out;

  Message over(1);
  auto tooDeep = testing::chainOfTrees(300);
  over.writeObject(testing::kTreeType, tooDeep.get());
  over.switchToRead();
  EXPECT_NE(over.readObject(testing::kTreeType, &out), 0);
  EXPECT_EQ(over.getError(), kMesgBadType);
}

}  // namespace
}  // namespace tessary
