/*
 * Exercises FrameReader, which takes a byte stream in arbitrary chunks through feed(), keeps
 * partial commands between calls, and appends a FrameEvent for each command or message frame as
 * soon as its last byte arrives. A message frame is a command byte, a 4-byte length and a 4-byte
 * type, then the body, and the split tests cut at those offsets. A framing error makes feed return
 * kComsNotConnected, records a Failure and leaves the reader refusing all later input. Events are
 * compared as the strings describe() makes.
 */
#include "coms/frame_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coms/coms_test_util.h"
#include "core/error_codes.h"
#include "mesg/allocation_probe.h"

namespace tessary::testing {
namespace {

// A stream of commands and frames with the start of each piece recorded, so
// that split points can be named relative to a piece.
struct Stream {
  Bytes bytes;
  std::vector<size_t> starts;

  void add(const Bytes& piece) {
    // Recorded before appending, so starts[i] is the stream offset of piece i.
    starts.push_back(bytes.size());
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  void add(const ControlBytes& c) { add(Bytes(c.bytes, c.bytes + c.size)); }
};

// Pieces: 0 heartbeat, 1 message, 2 C_TYPE2, 3 empty message, 4 an unknown
// byte, 5 C_LD_REPLY, 6 message, 7 C_CLOSE.
Stream mixedStream() {
  // Two big-endian words, 1 and 2, which the reply echoes ahead of its own 3 and 4.
  static const uint8_t kRequest[8] = {0, 0, 0, 1, 0, 0, 0, 2};
  Stream s;
  s.add(ControlEncoder::bare(C_HB));
  s.add(frame(448, "first body"));
  s.add(ControlEncoder::type2(336, true, 2));
  s.add(frame(12, ""));
  s.add(Bytes{0xEE});
  s.add(ControlEncoder::latencyReply(kRequest, 3, 4));
  s.add(frame(0xFFFFFF, std::string(300, 'x')));
  s.add(ControlEncoder::bare(C_CLOSE));
  return s;
}

std::vector<std::string> expectedMixedEvents() {
  // Seven events for eight pieces, because the unknown byte 0xEE yields none; 336 prints as 0 0 1
  // 80 (1 × 256 + 80), followed by flag 1 and version 2, and type 0xFFFFFF prints as 16777215.
  return {
      "cmd 1",
      "cmd 3 type 448 body 'first body'",
      "cmd 12 0 0 1 80 1 0 0 0 2",
      "cmd 3 type 12 body ''",
      "cmd 31 0 0 0 1 0 0 0 2 0 0 0 3 0 0 0 4",
      "cmd 3 type 16777215 body '" + std::string(300, 'x') + "'",
      "cmd 4",
  };
}

// A split point: `offset` bytes into piece `piece`.
struct Cut {
  int piece;
  size_t offset;
};

struct SplitCase {
  const char* name;
  std::vector<Cut> cuts;  // explicit cut points, in order
  size_t every;           // or cut every this many bytes (0: no)
};

// Points must never decrease: each table entry uses either cuts or every, never both, and its cuts
// are listed in order; a repeated point gives an empty chunk.
std::vector<Bytes> split(const Stream& s, const SplitCase& c) {
  std::vector<size_t> points;
  for (const Cut& cut : c.cuts) points.push_back(s.starts[cut.piece] + cut.offset);
  if (c.every > 0) {
    for (size_t at = c.every; at < s.bytes.size(); at += c.every) points.push_back(at);
  }
  // The final point closes the last chunk at the stream's end.
  points.push_back(s.bytes.size());
  std::vector<Bytes> chunks;
  size_t from = 0;
  for (size_t at : points) {
    chunks.emplace_back(s.bytes.begin() + from, s.bytes.begin() + at);
    from = at;
  }
  return chunks;
}

// Within a frame, offset 0 is the command byte, 1 to 4 the length, 5 to 8 the type and 9 onward
// the body; {1, 12} is three bytes into "first body".
const SplitCase kSplits[] = {
    {"whole", {}, 0},
    {"single bytes", {}, 1},
    {"pairs", {}, 2},
    {"sevens", {}, 7},
    {"inside the length", {{1, 2}}, 0},
    {"after the length", {{1, 5}}, 0},
    {"inside the type", {{1, 7}}, 0},
    {"after the command byte", {{1, 1}, {2, 1}}, 0},
    {"inside the body", {{1, 12}, {6, 100}, {6, 250}}, 0},
    {"inside control payloads", {{2, 3}, {2, 6}, {5, 9}}, 0},
    {"inside the empty frame's header", {{3, 4}, {3, 8}}, 0},
    {"unknown byte alone", {{4, 0}, {4, 1}}, 0},
    {"empty chunks between", {{1, 0}, {1, 0}, {3, 9}, {3, 9}}, 0},
};

TEST(FrameReaderTest, EverySplitDeliversEachEventOnceInOrder) {
  Stream s = mixedStream();
  for (const SplitCase& c : kSplits) {
    SCOPED_TRACE(c.name);
    FrameReader reader;
    std::vector<FrameEvent> events;
    for (const Bytes& chunk : split(s, c)) {
      ASSERT_EQ(kErrNone, reader.feed(chunk.data(), chunk.size(), &events));
    }
    EXPECT_EQ(expectedMixedEvents(), describe(events));
    // Once every chunk is in, no command is left half read.
    EXPECT_FALSE(reader.inCommand());
  }
}

TEST(FrameReaderTest, EventsArriveAsSoonAsComplete) {
  Bytes bytes = frame(5, "ab");
  FrameReader reader;
  std::vector<FrameEvent> events;
  // Everything but the last body byte: the frame is still open and nothing is reported yet.
  reader.feed(bytes.data(), bytes.size() - 1, &events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(reader.inCommand());
  reader.feed(bytes.data() + bytes.size() - 1, 1, &events);
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ("cmd 3 type 5 body 'ab'", describe(events[0]));
}

struct FramingErrorCase {
  const char* name;
  uint32_t limit;
  uint32_t length;
  uint32_t type;
  FrameReader::Failure failure;
};

const FramingErrorCase kFramingErrors[] = {
    {"length -1", kMaxFrameLength, 0xFFFFFFFF, 1, FrameReader::Failure::kNegativeLength},
    {"lowest negative length", kMaxFrameLength, 0x80000000, 1,
     FrameReader::Failure::kNegativeLength},
    {"above the absolute limit", kMaxFrameLength, kMaxFrameLength + 1, 1,
     FrameReader::Failure::kTooLarge},
    {"above a configured limit", 100, 101, 1, FrameReader::Failure::kTooLarge},
    {"limit beyond the absolute one is clamped", 0xFFFFFFFF, kMaxFrameLength + 1, 1,
     FrameReader::Failure::kTooLarge},
    {"type above 24 bits", kMaxFrameLength, 4, 0x1000000, FrameReader::Failure::kBadType},
    {"type with the top bit set", kMaxFrameLength, 4, 0x80000001,
     FrameReader::Failure::kBadType},
};

TEST(FrameReaderTest, FramingErrorsKillTheReader) {
  for (const FramingErrorCase& c : kFramingErrors) {
    SCOPED_TRACE(c.name);
    Bytes bytes;
    // Heartbeat, bad header and heartbeat go in one chunk, so the events show exactly where
    // reading stopped.
    append(&bytes, ControlEncoder::bare(C_HB));
    append(&bytes, ControlEncoder::frameHeader(c.length, c.type));
    append(&bytes, ControlEncoder::bare(C_HB));  // never read
    FrameReader reader(c.limit);
    std::vector<FrameEvent> events;
    EXPECT_EQ(kComsNotConnected, reader.feed(bytes.data(), bytes.size(), &events));
    EXPECT_EQ(c.failure, reader.failure());
    EXPECT_STRNE("", FrameReader::describe(reader.failure()));
    // The heartbeat before the bad header still counts; nothing after it.
    EXPECT_EQ(std::vector<std::string>{"cmd 1"}, describe(events));

    Bytes heartbeat{C_HB};
    // A dead reader refuses even a valid heartbeat and adds no event.
    EXPECT_EQ(kComsNotConnected, reader.feed(heartbeat.data(), heartbeat.size(), &events));
    EXPECT_EQ(1u, events.size());
  }
}

TEST(FrameReaderTest, BadLengthFailsBeforeTheTypeArrives) {
  // Only the command byte and the length 0x80000000, whose top bit is set; the error comes before
  // any type byte exists.
  const uint8_t bytes[] = {C_MESG, 0x80, 0, 0, 0};
  FrameReader reader;
  std::vector<FrameEvent> events;
  EXPECT_EQ(kComsNotConnected, reader.feed(bytes, sizeof bytes, &events));
}

struct LimitCase {
  const char* name;
  uint32_t limit;
  uint32_t length;
  uint32_t type;
};

// The largest values a header may carry are accepted.
const LimitCase kAtTheLimits[] = {
    {"length at a configured limit", 100, 100, 1},
    {"empty message", 100, 0, 1},
    {"empty message with a zero limit", 0, 0, 1},
    {"type zero", 100, 3, 0},
    {"largest type", 100, 3, kMaxFrameType},
};

TEST(FrameReaderTest, HeadersAtTheLimitsAreAccepted) {
  for (const LimitCase& c : kAtTheLimits) {
    SCOPED_TRACE(c.name);
    Bytes bytes;
    append(&bytes, ControlEncoder::frameHeader(c.length, c.type));
    // The body is exactly length bytes of 'z', so a length of 0 adds nothing.
    bytes.resize(bytes.size() + c.length, 'z');
    FrameReader reader(c.limit);
    std::vector<FrameEvent> events;
    ASSERT_EQ(kErrNone, reader.feed(bytes.data(), bytes.size(), &events));
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(c.type, events[0].type);
    EXPECT_EQ(c.length, events[0].bodySize());
  }
}

TEST(FrameReaderTest, AnnouncedLengthIsNotAllocatedUpFront) {
  if (!allocationProbeActive()) GTEST_SKIP() << "no allocation probe in this build";
  Bytes bytes;
  // The header announces kMaxFrameLength, but only 1000 body bytes follow, fed one byte at a time.
  append(&bytes, ControlEncoder::frameHeader(kMaxFrameLength, 7));
  bytes.resize(bytes.size() + 1000, 'a');
  resetLargestAllocation();
  FrameReader reader;
  std::vector<FrameEvent> events;
  for (uint8_t b : bytes) ASSERT_EQ(kErrNone, reader.feed(&b, 1, &events));
  EXPECT_TRUE(events.empty());
  // The largest single allocation stays within the initial body reserve plus one MessageBuffer, so
  // memory follows the bytes received, not the length announced.
  EXPECT_LE(largestAllocation(), FrameReader::kBodyReserve + sizeof(MessageBuffer));
}

TEST(FrameReaderTest, UnknownBytesBetweenCommandsAreSkipped) {
  // Bytes with no command meaning, one of them between the heartbeat and the close, yield no event
  // and leave the commands around them intact.
  Bytes bytes = {0, 10, 11, 13, 29, 32, 255, C_HB, 0, C_CLOSE};
  FrameReader reader;
  std::vector<FrameEvent> events;
  ASSERT_EQ(kErrNone, reader.feed(bytes.data(), bytes.size(), &events));
  EXPECT_EQ((std::vector<std::string>{"cmd 1", "cmd 4"}), describe(events));
}

}  // namespace
}  // namespace tessary::testing
