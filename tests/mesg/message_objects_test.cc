// Objects and containers: translators, nesting, skipping, opaque copies, and
// reading across buffer boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "mesg/mesg_test_support.h"
#include "mesg/message.h"

namespace tessary {
namespace {

using testing::Bytes;
using testing::hex;
using testing::IntList;
using testing::kIntListType;
using testing::kPointType;
using testing::kTreeListType;
using testing::kTreeType;
using testing::Point;
using testing::Tree;

// Registers the test translators before every test, so reads and writes of the test types find
// them.
class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::registerTestXlators(); }
};

// A tree with a child, a list of two (one with its own child) and a value.
std::unique_ptr<Tree> sampleTree() {
  // chainOfTrees(3) gives values 1, 2 and 3 down the child chain. The first list entry is a chain
  // of two with its head changed to 20, so its child keeps 2; the second entry is a single tree
  // with value 30.
  auto t = testing::chainOfTrees(3);
  auto first = testing::chainOfTrees(2);
  first->value = 20;
  auto second = std::make_unique<Tree>();
  second->value = 30;
  t->list.items.push_back(std::move(first));
  t->list.items.push_back(std::move(second));
  return t;
}

// Checks exactly the shape sampleTree builds. Each ASSERT guards the dereference after it and ends
// the helper early if the pointer is null.
void expectSampleTree(const Tree& t) {
  EXPECT_EQ(t.value, 1);
  ASSERT_NE(t.child, nullptr);
  EXPECT_EQ(t.child->value, 2);
  ASSERT_NE(t.child->child, nullptr);
  EXPECT_EQ(t.child->child->value, 3);
  EXPECT_EQ(t.child->child->child, nullptr);
  ASSERT_EQ(t.list.items.size(), 2u);
  EXPECT_EQ(t.list.items[0]->value, 20);
  ASSERT_NE(t.list.items[0]->child, nullptr);
  EXPECT_EQ(t.list.items[0]->child->value, 2);
  EXPECT_EQ(t.list.items[1]->value, 30);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Ownership passes
// to the unique_ptr, which is null if the read failed.
std::unique_ptr<Tree> readTree(MessageBase& m) {
  Translatable* out = nullptr;
  EXPECT_EQ(m.readObject(kTreeType, &out), 0);
  return std::unique_ptr<Tree>(static_cast<Tree*>(out));
}

TEST_F(ObjectsTest, NestedObjectsAndContainersRoundTrip) {
  Message m(1);
  auto tree = sampleTree();
  m.writeObject(kTreeType, tree.get());
  m.writeInt32(99);
  m.switchToRead();
  auto back = readTree(m);
  ASSERT_NE(back, nullptr);
  expectSampleTree(*back);
  int v;
  ASSERT_EQ(m.readInt32(v), 0);
  EXPECT_EQ(v, 99);
}

// An object's translator that reads sequentially reads what follows the
// object, as when the object was indexed whole before its translator ran.
constexpr int kPeekingType = 9100;

// Write mode does nothing and returns 0. Read mode takes x from field 1 of the object and y with a
// sequential read. On failure the unique_ptr frees the Point and *obj is left untouched.
int peekingXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) return 0;
  auto p = std::make_unique<Point>();
  if (m->readInt32Field(1, p->x) != 0 || m->readInt32(p->y) != 0) return -1;
  *obj = p.release();
  return 0;
}

// The container header, the objects, an int after each object and the trailer are written by hand.
// hasNext turning false after two objects shows that each int was consumed by the translator's
// sequential read.
TEST_F(ObjectsTest, SequentialReadInsideATranslatorReadsAfterTheObject) {
  MessageBase::registerObjectXlator(kPeekingType, peekingXlator);
  Message m(1);
  IntList list;
  m.writeContainerHeader(kIntListType);
  for (int i = 0; i < 2; ++i) {
    m.writeObjectHeader(kPeekingType);
    m.writeInt32Field(1, 10 + i);
    m.writeObjectTrailer();
    m.writeInt32(20 + i);
  }
  m.writeContainerTrailer();
  m.switchToRead();
  int type;
  // Reading the header by hand puts the message inside the container, so the readObject calls
  // below take its items one at a time.
  ASSERT_EQ(m.readContainerHeader(nullptr, &type), 0);
  for (int i = 0; i < 2; ++i) {
    Translatable* out = nullptr;
    ASSERT_EQ(m.readObject(kPeekingType, &out), 0);
    EXPECT_EQ(static_cast<Point*>(out)->x, 10 + i);
    EXPECT_EQ(static_cast<Point*>(out)->y, 20 + i);
    delete out;
  }
  EXPECT_FALSE(m.hasNext());
  EXPECT_EQ(m.readContainerTrailer(nullptr), 0);
}

// out starts as the non-null value 1, so the test proves that readObject stores null for a null
// object. getError staying 0 shows a null object is a result, not an error.
TEST_F(ObjectsTest, NullObjectReadsAsNone) {
  Message m(1);
  m.writeObject(kPointType, nullptr);
  m.switchToRead();
  Translatable* out = reinterpret_cast<Translatable*>(1);
  ASSERT_EQ(m.readObject(kPointType, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(m.getError(), 0);
}

// Another type code than the one asked for fails and stays unread.
TEST_F(ObjectsTest, TypeMismatchLeavesTheObjectUnread) {
  // recover clears the error so the same object can be read again with the right type, which shows
  // the mismatch consumed nothing.
  Message m(1);
  Point p;
  m.writeObject(kPointType, &p);
  m.switchToRead();
  Translatable* out = nullptr;
  EXPECT_EQ(m.readObject(kTreeType, &out), -1);
  EXPECT_EQ(m.getError(), kMesgBadType);
  m.recover();
  ASSERT_EQ(m.readObject(kPointType, &out), 0);
  delete out;
}

TEST_F(ObjectsTest, UnregisteredTypeCannotBeRead) {
  // Type 12345 has no registered translator, so the read fails with kMesgNoTranslator.
  auto m = testing::readable(hex("09 00 00 30 39 0A"));
  Translatable* out = nullptr;
  EXPECT_EQ(m->readObject(12345, &out), -1);
  EXPECT_EQ(m->getError(), kMesgNoTranslator);
}

// kFailingType's translator fails. out stays null, and the next int reads without a recover, so
// the position has already moved past the whole object.
TEST_F(ObjectsTest, FailingTranslatorFailsTheReadAndMovesPastTheObject) {
  Message m(1);
  Point p;
  m.writeObjectHeader(testing::kFailingType);
  m.writeObjectField(1, kPointType, &p);
  m.writeObjectTrailer();
  m.writeInt32(5);
  m.switchToRead();
  Translatable* out = nullptr;
  EXPECT_NE(m.readObject(testing::kFailingType, &out), 0);
  EXPECT_EQ(out, nullptr);
  int v;
  ASSERT_EQ(m.readInt32(v), 0);
  EXPECT_EQ(v, 5);
}

// An object without a translator is written as a null object: the rest of
// the message stays readable.
TEST_F(ObjectsTest, WritingWithoutTranslatorWritesANullObject) {
  // Field 3 names type 424242, which has no translator. The expected bytes show the fields after
  // it still written in order, and reading back y = 9 shows they stay readable.
  Message m(1);
  Point p;
  m.writeObjectHeader(kPointType);
  m.writeObjectField(3, 424242, &p);
  m.writeInt32Field(1, 8);
  m.writeInt32Field(2, 9);
  m.writeObjectTrailer();
  EXPECT_EQ(testing::toHex(testing::payload(m)),
            "09 00 00 23 29 0B 03 08 0B 01 02 00 00 00 08 0B 02 02 00 00 00 09 0A");
  m.switchToRead();
  Translatable* out = nullptr;
  ASSERT_EQ(m.readObject(kPointType, &out), 0);
  EXPECT_EQ(static_cast<Point*>(out)->y, 9);
  delete out;
}

// Both writes name type 424242, which has no translator, so the payload holds only the int written
// after them.
TEST_F(ObjectsTest, ContainerWithoutTranslatorWritesNothing) {
  Message m(1);
  IntList list;
  m.writeContainer(424242, &list);
  m.writeContainerField(2, 424242, &list);
  m.writeInt32(1);
  EXPECT_EQ(testing::toHex(testing::payload(m)), "02 00 00 00 01");
}

// For an empty container the header still reports its type, hasNext is false at once, and the
// trailer and the int after it read normally.
TEST_F(ObjectsTest, EmptyContainerHasNoNext) {
  Message m(1);
  IntList empty;
  m.writeContainer(kIntListType, &empty);
  m.writeInt32(3);
  m.switchToRead();
  int type = 0;
  ASSERT_EQ(m.readContainerHeader(nullptr, &type), 0);
  EXPECT_EQ(type, kIntListType);
  EXPECT_FALSE(m.hasNext());
  ASSERT_EQ(m.readContainerTrailer(nullptr), 0);
  int v;
  ASSERT_EQ(m.readInt32(v), 0);
  EXPECT_EQ(v, 3);
}

TEST_F(ObjectsTest, ContainerItemsReadInOrder) {
  Message m(1);
  IntList list;
  list.values = {4, 5, 6};
  m.writeContainer(kIntListType, &list);
  m.switchToRead();
  Translatable* out = nullptr;
  ASSERT_EQ(m.readContainer(kIntListType, &out), 0);
  std::unique_ptr<IntList> back(static_cast<IntList*>(out));
  EXPECT_EQ(back->values, list.values);
  EXPECT_FALSE(m.hasNext());
}

// A list reader that gives up must not pass a shortened list for the whole;
// the reader can recover and go on after the container.
TEST_F(ObjectsTest, FailingContainerTranslatorFailsTheRead) {
  // Unlike the failing object above, a recover is needed here before the int after the container
  // can be read.
  Message m(1);
  IntList list;
  list.values = {1, 2, 3};
  m.writeContainer(testing::kFailingListType, &list);
  m.writeInt32(77);
  m.switchToRead();
  Translatable* out = nullptr;
  EXPECT_NE(m.readContainer(testing::kFailingListType, &out), 0);
  EXPECT_EQ(out, nullptr);
  m.recover();
  int v;
  ASSERT_EQ(m.readInt32(v), 0);
  EXPECT_EQ(v, 77);
}

// A container whose translator stops before the end has no trailer where
// one is expected.
TEST_F(ObjectsTest, ContainerItemsLeftUnreadFailTheRead) {
  // The list translator stops at the bool, so the read finds that item where the trailer should be
  // and fails with kMesgBadType, leaving out null.
  auto m = testing::readable(hex("0C 00 00 23 2E 02 00 00 00 01 01 01 0D"));  // int, then a bool
  Translatable* out = nullptr;
  EXPECT_EQ(m->readContainer(kIntListType, &out), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(m->getError(), kMesgBadType);
}

// The input ends where the trailer should be, so the error is kMesgIncomplete rather than
// kMesgBadType.
TEST_F(ObjectsTest, ContainerWithoutTrailerFails) {
  auto m = testing::readable(hex("0C 00 00 23 2E 02 00 00 00 01"));
  Translatable* out = nullptr;
  EXPECT_EQ(m->readContainer(kIntListType, &out), -1);
  EXPECT_EQ(m->getError(), kMesgIncomplete);
  EXPECT_EQ(out, nullptr);
}

// Skipping follows every kind of nesting and stops exactly after the item.
TEST_F(ObjectsTest, SkipLandsOnTheNextItem) {
  // Type 500 is skipped without ever calling a translator. Its fields cover an array with an empty
  // entry, a nested tree, bytes that resemble markers and a null string. Three skips pass the
  // object, the container and the array and land on the command; a fourth skip at the end fails
  // with kMesgEndOfFile.
  const char* const list[] = {"one", "", "three", nullptr};
  Message m(1);
  auto tree = sampleTree();
  m.writeObjectHeader(500);
  m.writeStringArrayField(1, list);
  m.writeObjectField(2, kTreeType, tree.get());
  m.writeBytesField(3, 5, "\x0A\x0D\x09\x0B\x0C");  // trailer-like bytes inside a body
  m.writeStringField(4, nullptr);
  m.writeObjectTrailer();
  IntList ints;
  ints.values = {1, 2};
  m.writeContainer(kIntListType, &ints);
  m.writeStringArray(list);
  m.writeCmd(17);
  m.switchToRead();
  ASSERT_EQ(m.skipObject(), 0);
  ASSERT_EQ(m.skipObject(), 0);
  ASSERT_EQ(m.skipObject(), 0);
  int cmd;
  ASSERT_EQ(m.readCmd(cmd), 0);
  EXPECT_EQ(cmd, 17);
  EXPECT_EQ(m.skipObject(), -1);
  EXPECT_EQ(m.getError(), kMesgEndOfFile);
}

// skipToCmd passes a string and a whole tree and stops before the command. The second call passes
// the int, finds no command and fails with kMesgEndOfFile.
TEST_F(ObjectsTest, SkipToCmdStopsBeforeTheCommand) {
  Message m(1);
  auto tree = sampleTree();
  m.writeString("x");
  m.writeObject(kTreeType, tree.get());
  m.writeCmd(3);
  m.writeInt32(1);
  m.switchToRead();
  ASSERT_EQ(m.skipToCmd(), 0);
  int cmd;
  ASSERT_EQ(m.readCmd(cmd), 0);
  EXPECT_EQ(cmd, 3);
  EXPECT_EQ(m.skipToCmd(), -1);  // no command left
  EXPECT_EQ(m.getError(), kMesgEndOfFile);
}

// An object of a type this process cannot decode passes through unchanged.
TEST_F(ObjectsTest, OpaqueCopyIsByteIdentical) {
  // Field 6 of object type 1 is indexed and copied out as raw bytes. Writing those bytes back as
  // field 6 of a new type-1 object must reproduce the first payload exactly, and writing them as a
  // standalone object must read back as the sample tree.
  Message first(1);
  auto tree = sampleTree();
  first.writeObjectHeader(1);
  first.writeObjectField(6, kTreeType, tree.get());
  first.writeObjectTrailer();
  Bytes written = testing::payload(first);
  first.switchToRead();
  int type;
  ASSERT_EQ(first.indexObject(nullptr, &type), 0);
  char* data = nullptr;
  unsigned len = 0;
  ASSERT_EQ(first.readOpaqueObjectField(6, nullptr, &data, &len), 0);
  // Releases the index built by indexObject once the field has been copied out.
  first.freeObjectIndex();

  Message second(1);
  second.writeObjectHeader(1);
  second.writeOpaqueObjectField(6, kTreeType, data, len);
  second.writeObjectTrailer();
  EXPECT_EQ(testing::payload(second), written);

  Message third(1);
  third.writeOpaqueObject(kTreeType, data, len);
  third.switchToRead();
  expectSampleTree(*readTree(third));
  // The duplicate and the original are separate buffers, and each is released with
  // freeOpaqueObjectBuffer.
  char* copy = MessageBase::dupOpaqueObjectBuffer(data, len);
  EXPECT_EQ(std::string(copy, len), std::string(data, len));
  MessageBase::freeOpaqueObjectBuffer(copy);
  MessageBase::freeOpaqueObjectBuffer(data);
}

// The null object is reported by the return value kMesgNullObject, with data left null and no
// error set. The following point is copied, and hasNext is then false, so the opaque reads
// consumed both objects.
TEST_F(ObjectsTest, OpaqueReadAtTheCurrentPosition) {
  Message m(1);
  Point p;
  m.writeObject(kPointType, nullptr);
  m.writeObject(kPointType, &p);
  m.switchToRead();
  char* data = nullptr;
  unsigned len = 0;
  EXPECT_EQ(m.readOpaqueObjectField(-1, nullptr, &data, &len), kMesgNullObject);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(m.getError(), 0);  // a result, not an error
  ASSERT_EQ(m.readOpaqueObjectField(-1, nullptr, &data, &len), 0);
  EXPECT_EQ(len, 20u);
  MessageBase::freeOpaqueObjectBuffer(data);
  EXPECT_FALSE(m.hasNext());
}

// A header and trailer read by hand (as a generic decoder does) with the
// items read from the position the message hands out.
TEST_F(ObjectsTest, ContainerReadByHandInsideAnObject) {
  // The outer object is indexed and findField locates the container in field 2. Each item is
  // indexed at the position the message hands out and its index freed before the next item. The
  // trailer is read at the field's location before the outer index is freed. The list yields {0,
  // 5}, since the first tree keeps its default value, and the -1 read last shows the position ends
  // after the outer object.
  Message m(1);
  Tree a, b;
  a.value = 1;
  b.value = 2;
  testing::TreeList list;
  list.items.emplace_back(std::make_unique<Tree>());
  list.items.emplace_back(std::make_unique<Tree>());
  list.items[1]->value = 5;
  m.writeObjectHeader(600);
  m.writeInt32Field(1, 1);
  m.writeContainerField(2, kTreeListType, &list);
  m.writeObjectTrailer();
  m.writeInt32(-1);
  m.switchToRead();
  int type;
  ASSERT_EQ(m.indexObject(nullptr, &type), 0);
  MessageBase::_BufferLocation at;
  ASSERT_EQ(m.findField(2, &at), 0);
  int listType;
  ASSERT_EQ(m.readContainerHeader(&at, &listType), 0);
  EXPECT_EQ(listType, kTreeListType);
  std::vector<int> values;
  while (m.hasNext()) {
    int itemType;
    ASSERT_EQ(m.indexObject(m.getLocation(), &itemType), 0);
    int v;
    ASSERT_EQ(m.readInt32Field(1, v), 0);
    values.push_back(v);
    m.freeObjectIndex();
  }
  ASSERT_EQ(m.readContainerTrailer(&at), 0);
  m.freeObjectIndex();
  EXPECT_EQ(values, (std::vector<int>{0, 5}));
  int v;
  ASSERT_EQ(m.readInt32(v), 0);
  EXPECT_EQ(v, -1);
}

// Writes a mix of items of many sizes until the message holds `bytes`.
std::vector<int> writeMix(MessageBase& m, size_t bytes, size_t (*size)(MessageBase&)) {
  std::vector<int> kinds;
  auto tree = sampleTree();
  std::string text(200, 'q');
  for (int i = 0; size(m) < bytes; ++i) {
    int kind = i % 5;
    kinds.push_back(kind);
    switch (kind) {
      case 0:
        m.writeInt32(i);
        break;
      case 1:
        m.writeString(text.substr(0, static_cast<size_t>(i % 200)).c_str());
        break;
      case 2:
        m.writeObject(kTreeType, tree.get());
        break;
      case 3:
        m.writeInt64(-static_cast<long long>(i) << 33);
        break;
      case 4:
        m.writeBytes(static_cast<unsigned>(i % 61), text.data());
        break;
    }
  }
  return kinds;
}

// Recomputes each expected value from the item's index, then requires the message to be fully
// consumed with no error.
void readMix(MessageBase& m, const std::vector<int>& kinds) {
  for (size_t i = 0; i < kinds.size(); ++i) {
    int n = static_cast<int>(i);
    switch (kinds[i]) {
      case 0: {
        int v;
        ASSERT_EQ(m.readInt32(v), 0) << i;
        ASSERT_EQ(v, n);
        break;
      }
      case 1: {
        char* s = nullptr;
        ASSERT_EQ(m.readString(s), 0) << i;
        ASSERT_EQ(std::string(s), std::string(static_cast<size_t>(n % 200), 'q'));
        MessageBase::freeString(s);
        break;
      }
      case 2: {
        Translatable* out = nullptr;
        ASSERT_EQ(m.readObject(kTreeType, &out), 0) << i;
        std::unique_ptr<Tree> t(static_cast<Tree*>(out));
        expectSampleTree(*t);
        break;
      }
      case 3: {
        long long v;
        ASSERT_EQ(m.readInt64(v), 0) << i;
        ASSERT_EQ(v, -static_cast<long long>(n) << 33);
        break;
      }
      case 4: {
        unsigned len;
        char* data;
        ASSERT_EQ(m.readBytes(len, data), 0) << i;
        ASSERT_EQ(len, static_cast<unsigned>(n % 61));
        MessageBase::freeBytes(data);
        break;
      }
    }
  }
  EXPECT_FALSE(m.hasNext());
  EXPECT_EQ(m.getError(), 0);
}

// Adds up the used bytes of each buffer in the chain; the cast requires `m` to be a Message.
size_t messageSize(MessageBase& m) {
  size_t n = 0;
  for (const MessageBuffer* b = static_cast<Message&>(m).firstBuffer(); b != nullptr; b = b->next)
    n += b->used;
  return n;
}

// Capacities double from 256. Those up to 16384 total 32,512 bytes, less than 40,000, so an eighth
// buffer of 32768 is expected.
TEST_F(ObjectsTest, LargeMessageSpansGrowingBuffers) {
  Message m(1);
  std::vector<int> kinds = writeMix(m, 40000, messageSize);
  std::vector<uint32_t> capacities;
  for (const MessageBuffer* b = m.firstBuffer(); b != nullptr; b = b->next)
    capacities.push_back(b->capacity);
  EXPECT_EQ(capacities, (std::vector<uint32_t>{256, 512, 1024, 2048, 4096, 8192, 16384, 32768}));
  m.switchToRead();
  readMix(m, kinds);
}

// A message whose every append is cut into buffers of a few bytes, so that
// every item, header and field straddles buffer boundaries.
class SplitMessage : public MessageBase {
 public:
  SplitMessage() : MessageBase(kModeWrite, -1) {}
  // Each append is cut into buffers of exactly 1, 2, 3, 5, 7 and 11 bytes in turn. _next carries
  // over between calls, so the cut points shift from item to item. A 4-byte int written with _next
  // at 0 becomes pieces of 1, 2 and 1, leaving _next at 3.
  void appendBytes(const void* src, unsigned len) override {
    static const uint32_t kSizes[] = {1, 2, 3, 5, 7, 11};
    auto* p = static_cast<const uint8_t*>(src);
    while (len > 0) {
      uint32_t n = std::min(len, kSizes[_next++ % 6]);
      MessageBuffer* b = chain().addBuffer(n);
      ASSERT_NE(b, nullptr);
      std::memcpy(b->data(), p, n);
      b->used = n;
      p += n;
      len -= n;
      _size += n;
    }
  }
  // The total of bytes appended; writeMix stops on this because messageSize only walks a Message.
  size_t size() const { return _size; }

 private:
  unsigned _next = 0;
  size_t _size = 0;
};

TEST_F(ObjectsTest, ItemsStraddlingBufferBoundariesReadBack) {
  SplitMessage m;
  std::vector<int> kinds =
      writeMix(m, 40000, [](MessageBase& b) { return static_cast<SplitMessage&>(b).size(); });
  m.switchToRead();
  readMix(m, kinds);
}

// A message whose bytes arrive only when a read asks for them, a few at a
// time, as from a connection; buffers read past are released.
class TrickleMessage : public MessageBase {
 public:
  // Read mode, with every byte held back until fetchMore hands it out.
  explicit TrickleMessage(Bytes bytes) : MessageBase(kModeRead, -1), _bytes(std::move(bytes)) {}
  void appendBytes(const void*, unsigned) override {}
  // Ignores the requested count and adds one buffer of at most 13 bytes. It returns the bytes
  // added, or 0 once everything has been handed out; about 40,000 bytes take some 3,000 calls.
  int fetchMore(unsigned) override {
    if (_next == _bytes.size()) return 0;
    size_t n = std::min<size_t>(13, _bytes.size() - _next);
    MessageBuffer* b = chain().addBuffer(static_cast<uint32_t>(n));
    std::memcpy(b->data(), _bytes.data() + _next, n);
    b->used = static_cast<uint32_t>(n);
    _next += n;
    return static_cast<int>(n);
  }
  size_t buffersHeld() {
    size_t n = 0;
    for (MessageBuffer* b = chain().head(); b != nullptr; b = b->next) ++n;
    return n;
  }

 private:
  Bytes _bytes;
  size_t _next = 0;
};

// Ints are read and checked, and every other item is skipped. The peak number of buffers held,
// taken after each item, must stay under 100, which shows that buffers already read past are
// released.
TEST_F(ObjectsTest, BytesFetchedOnDemandReadBackAndAreReleased) {
  Message source(1);
  std::vector<int> kinds = writeMix(source, 40000, messageSize);
  TrickleMessage m(testing::payload(source));
  size_t most = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    switch (kinds[i]) {
      case 0: {
        int v;
        ASSERT_EQ(m.readInt32(v), 0);
        ASSERT_EQ(v, static_cast<int>(i));
        break;
      }
      default:
        ASSERT_EQ(m.skipObject(), 0) << i;
    }
    most = std::max(most, m.buffersHeld());
  }
  EXPECT_FALSE(m.hasNext());
  EXPECT_LT(most, 100u);  // a few items' worth, not the 3,000 buffers of the message
}

}  // namespace
}  // namespace tessary
