/*
 * Checks ControlEncoder, which packs each control command and the message frame header into a
 * ControlBytes of raw bytes and size. Sizes are compared with controlPayloadSize plus the command
 * byte, the byte layout is checked directly, and each command is decoded again by a FrameReader.
 * The FrameEvent it produces exposes the command, the raw payload and word(n), a 32-bit value read
 * from payload offset n in the encoder's byte order.
 */
#include "coms/control_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "coms/coms_test_util.h"
#include "coms/frame_reader.h"
#include "core/error_codes.h"

namespace tessary::testing {
namespace {

// What the reader hands back for one encoded command.
FrameEvent roundTrip(const ControlBytes& c) {
  // A fresh reader per command keeps state from one command out of the next; if no event came out,
  // a default FrameEvent is returned after the failure is recorded, so callers never index an
  // empty vector.
  FrameReader reader;
  std::vector<FrameEvent> events;
  EXPECT_EQ(kErrNone, reader.feed(c.data(), c.size, &events));
  EXPECT_EQ(1u, events.size());
  return events.empty() ? FrameEvent() : std::move(events[0]);
}

TEST(ControlEncoderTest, SizesMatchThePayloadTable) {
  // Eight zero bytes serve as the latency request that latencyReply echoes.
  const uint8_t request[8] = {};
  const ControlBytes all[] = {
      ControlEncoder::bare(C_HB),          ControlEncoder::bare(C_CLOSE),
      ControlEncoder::bare(C_COMPLETE),    ControlEncoder::bare(C_AUTHFAIL),
      ControlEncoder::bare(C_ENABLE_TIMING), ControlEncoder::type(1, false),
      ControlEncoder::type2(1, false, 1),  ControlEncoder::setTiming(1, 2),
      ControlEncoder::complete2(1),        ControlEncoder::getLatency(1, 2),
      ControlEncoder::latencyReply(request, 1, 2), ControlEncoder::frameHeader(0, 0),
  };
  for (const ControlBytes& c : all) {
    SCOPED_TRACE(static_cast<int>(c.bytes[0]));
    // Each encoding is its command byte followed by exactly the table's payload; for type2 that is
    // 1 + 9 = 10 bytes.
    EXPECT_EQ(static_cast<size_t>(controlPayloadSize(c.bytes[0])) + 1, c.size);
  }
}

TEST(ControlEncoderTest, PayloadsAreBigEndian) {
  ControlBytes c = ControlEncoder::type2(0x01020304, true, -2);
  // 0x01020304 becomes 1 2 3 4, most significant byte first; true becomes the flag byte 1; and -2
  // as a 32-bit two's complement word is FF FF FF FE.
  const uint8_t expected[] = {C_TYPE2, 1, 2, 3, 4, 1, 0xFF, 0xFF, 0xFF, 0xFE};
  ASSERT_EQ(sizeof expected, c.size);
  EXPECT_EQ(0, std::memcmp(expected, c.bytes, c.size));
}

TEST(ControlEncoderTest, CommandsRoundTripThroughTheReader) {
  FrameEvent e = roundTrip(ControlEncoder::type(448, true));
  EXPECT_EQ(C_TYPE, e.command);
  EXPECT_EQ(448u, e.word(0));
  // The flag is the byte after the 4-byte type word; for type2 the version word follows it at
  // offset 5.
  EXPECT_EQ(1, e.payload[4]);

  e = roundTrip(ControlEncoder::type(333, false));
  EXPECT_EQ(0, e.payload[4]);

  e = roundTrip(ControlEncoder::type2(448, false, 2));
  EXPECT_EQ(C_TYPE2, e.command);
  EXPECT_EQ(448u, e.word(0));
  EXPECT_EQ(0, e.payload[4]);
  EXPECT_EQ(2u, e.word(5));

  e = roundTrip(ControlEncoder::setTiming(20000, 4500));
  EXPECT_EQ(C_SETTIMING, e.command);
  EXPECT_EQ(20000u, e.word(0));
  EXPECT_EQ(4500u, e.word(4));

  e = roundTrip(ControlEncoder::complete2(7));
  EXPECT_EQ(C_COMPLETE2, e.command);
  EXPECT_EQ(7u, e.word(0));

  e = roundTrip(ControlEncoder::getLatency(1700000000u, 999999));
  EXPECT_EQ(C_GET_LD, e.command);
  EXPECT_EQ(1700000000u, e.word(0));
  EXPECT_EQ(999999u, e.word(4));

  // A reply echoes the request's payload verbatim.
  FrameEvent reply = roundTrip(ControlEncoder::latencyReply(e.payload, 5, 6));
  EXPECT_EQ(C_LD_REPLY, reply.command);
  // The reply's first 8 bytes are the request; the two new values follow at offsets 8 and 12, 16
  // payload bytes in all.
  EXPECT_EQ(0, std::memcmp(e.payload, reply.payload, 8));
  EXPECT_EQ(5u, reply.word(8));
  EXPECT_EQ(6u, reply.word(12));
}

TEST(ControlEncoderTest, FrameHeaderRoundTrips) {
  Bytes bytes = frame(0xABCDEF, "items");
  FrameReader reader;
  std::vector<FrameEvent> events;
  ASSERT_EQ(kErrNone, reader.feed(bytes.data(), bytes.size(), &events));
  ASSERT_EQ(1u, events.size());
  // 0xABCDEF is 11259375 in decimal, and "cmd 3" is the message-frame command as describe() prints
  // it.
  EXPECT_EQ("cmd 3 type 11259375 body 'items'", describe(events[0]));
}

}  // namespace
}  // namespace tessary::testing
