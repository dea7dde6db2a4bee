// Frames received from a connection: the header in any pieces, limits that
// refuse a frame, and a payload stored as it arrives.
#include <gtest/gtest.h>

#include <string>

#include "mesg/allocation_probe.h"
#include "mesg/mesg_test_support.h"
#include "mesg/message.h"

namespace tessary {
namespace {

using testing::Bytes;
using testing::hex;

// The bytes a connection hands over: the frame after its control byte.
Bytes frameOf(Message& m) {
  m.finishFrame();
  Bytes all = testing::allBytes(m);
  all.erase(all.begin());
  return all;
}

// Feeds bytes in pieces of `piece`; returns the last result.
Message::Receive feed(Message& m, const Bytes& bytes, size_t piece, size_t* total = nullptr) {
  Message::Receive r = Message::Receive::kMore;
  size_t at = 0;
  while (at < bytes.size() && r == Message::Receive::kMore) {
    size_t used = 0;
    r = m.receive(bytes.data() + at, std::min(piece, bytes.size() - at), &used);
    at += used;
  }
  if (total != nullptr) *total = at;
  return r;
}

TEST(FrameTest, HeaderAndPayloadInAnyPieces) {
  Message out(0x123);
  out.writeString("payload");
  out.writeInt32(42);
  Bytes frame = frameOf(out);
  for (size_t piece : {size_t{1}, size_t{3}, size_t{8}, frame.size()}) {
    Message in;
    ASSERT_EQ(feed(in, frame, piece), Message::Receive::kComplete) << piece;
    EXPECT_EQ(in.getType(), 0x123);
    char* s = nullptr;
    int v = 0;
    ASSERT_EQ(in.readString(s), 0);
    EXPECT_STREQ(s, "payload");
    MessageBase::freeString(s);
    ASSERT_EQ(in.readInt32(v), 0);
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(in.hasNext());
  }
}

// Bytes after the end of a frame belong to the next command.
TEST(FrameTest, StopsAtTheEndOfItsFrame) {
  Bytes bytes = hex("00 00 00 05 00 00 00 07 02 00 00 00 01 04 01");
  Message in;
  size_t used = 0;
  ASSERT_EQ(in.receive(bytes.data(), bytes.size(), &used), Message::Receive::kComplete);
  EXPECT_EQ(used, 13u);
  EXPECT_EQ(in.receive(bytes.data() + used, 2, &used), Message::Receive::kComplete);
  EXPECT_EQ(used, 0u);
}

struct Limit {
  const char* header;
  bool accepted;
};

TEST(FrameTest, LimitsOfLengthAndType) {
  MessageBase::setMaxMessageSize(1000);
  for (const Limit& c : {Limit{"00 00 00 00 00 00 00 01", false},   // empty
                         Limit{"80 00 00 00 00 00 00 01", false},   // negative
                         Limit{"50 00 00 00 00 00 00 01", false},   // beyond 0x4FFFFFFF
                         Limit{"00 00 03 E9 00 00 00 01", false},   // beyond the configured limit
                         Limit{"00 00 00 01 01 00 00 00", false},   // type beyond 0xFFFFFF
                         Limit{"00 00 00 01 FF FF FF FF", false},
                         Limit{"00 00 03 E8 00 FF FF FF", true}}) {  // at both limits
    Message in;
    size_t used = 0;
    Bytes header = hex(c.header);
    Message::Receive r = in.receive(header.data(), header.size(), &used);
    EXPECT_EQ(r, c.accepted ? Message::Receive::kMore : Message::Receive::kRefused) << c.header;
    if (!c.accepted) {
      EXPECT_EQ(in.receive(header.data(), 1, &used), Message::Receive::kRefused);
    }
  }
  MessageBase::setMaxMessageSize(MessageBase::kDefaultMaxMessageSize);
}

// A peer announcing a large frame gets buffers only as its bytes arrive.
TEST(FrameTest, AnnouncedLengthIsNotAllocatedUpFront) {
  testing::resetLargestAllocation();
  Message in;
  Bytes start = hex("0C 80 00 00 00 00 00 01 06 0C 7F FF F0");  // 200 MiB announced
  size_t used = 0;
  ASSERT_EQ(in.receive(start.data(), start.size(), &used), Message::Receive::kMore);
  int buffers = 0;
  for (const MessageBuffer* b = in.firstBuffer(); b != nullptr; b = b->next) {
    EXPECT_LE(b->capacity, Message::kReceiveChunk);
    ++buffers;
  }
  EXPECT_EQ(buffers, 1);
  if (testing::allocationProbeActive()) {
    EXPECT_LE(testing::largestAllocation(), Message::kReceiveChunk + 4096);
  }
}

TEST(FrameTest, LargePayloadArrivesInChunks) {
  std::string data(5 * Message::kReceiveChunk / 2, 'x');
  for (size_t i = 0; i < data.size(); i += 4099) data[i] = static_cast<char>(i);
  Message out(9);
  out.writeBytes(static_cast<unsigned>(data.size()), data.data());
  out.writeInt32(1);
  Bytes frame = frameOf(out);
  Message in;
  ASSERT_EQ(feed(in, frame, 16384), Message::Receive::kComplete);
  int chunks = 0;
  for (const MessageBuffer* b = in.firstBuffer(); b != nullptr; b = b->next) {
    EXPECT_LE(b->capacity, Message::kReceiveChunk);
    ++chunks;
  }
  EXPECT_GE(chunks, 3);
  unsigned len = 0;
  char* bytes = nullptr;
  ASSERT_EQ(in.readBytes(len, bytes), 0);
  EXPECT_EQ(std::string(bytes, len), data);
  MessageBase::freeBytes(bytes);
  int v;
  ASSERT_EQ(in.readInt32(v), 0);
  EXPECT_EQ(v, 1);
}

}  // namespace
}  // namespace tessary
