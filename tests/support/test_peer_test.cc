// Two test peers against each other, one listening and one connecting: the
// opening exchange with each kind of answer, commands and frames that arrive
// byte for byte however they are cut into records, the ways a stream ends,
// and a stream that backs up when its reader stops. The library's encoder
// and frame reader check the peer's bytes from outside.
#include "support/test_peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <ostream>
#include <thread>
#include <vector>

#include "coms/control_encoder.h"
#include "coms/control_protocol.h"
#include "coms/frame_reader.h"
#include "support/test_pki.h"

namespace tessary::testing {
namespace {

using namespace peer_wire;

// Every test draws its certificates and keys from the one process-wide set, so each RSA or EC key
// is generated at most once rather than once per test.
const TestPki& pki() { return TestPki::shared(); }

// Serves both as the timeout of every wait that is expected to fail and as the settle time before
// an exact comparison; if it were shorter than a record's trip, a late record could slip past a
// check that nothing more came.
constexpr int kQuietMs = 200;  // how long "nothing arrives" is watched for

// Members are destroyed in reverse order, so the client goes before the server it connected to.
struct Pair {
  std::unique_ptr<TestPeer> server;
  std::unique_ptr<TestPeer> client;
};

// A server that demands the agent's certificate and a client that presents
// it and checks the server's.
Pair tlsPair(PeerOptions serverOptions = {}, PeerOptions clientOptions = {}) {
  // The server listens first so the client can connect to its port; the client names "localhost",
  // which its context checks against the server certificate, and passing the CA to serverContext
  // makes the server demand a client certificate and fail a client that has none.
  Pair p;
  p.server = TestPeer::listen(TestPki::serverContext(pki().server(), pki().ca().cert),
                              serverOptions);
  p.client = TestPeer::connect(
      p.server->port(), TestPki::clientContext(pki().ca().cert, "localhost", &pki().client()),
      "localhost", clientOptions);
  return p;
}

// With the client's opening type command switched off, the server's records hold only what the
// test itself sends.
PeerOptions withoutGreeting() {
  PeerOptions o;
  o.greeting.send = false;
  return o;
}

// Copies the first `size` bytes of the encoder's buffer, so it compares with the peer's Bytes by
// value.
Bytes bytesOf(const ControlBytes& c) { return Bytes(c.data(), c.data() + c.size); }

// Byte i is seed + 7 * i, kept to its low eight bits: seed 1 gives 1, 8, 15, 22, and so on, so
// bodies built from different seeds differ.
Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// gtest appends the returned name to each parameterised test's name, so the names in a table must
// be unique and use only letters, digits and underscores.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// The command byte of each record in arrival order, duplicates kept, so a test can compare the
// whole sequence at once.
std::vector<uint8_t> commandsOf(const Received& r) {
  std::vector<uint8_t> out;
  for (const PeerRecord& rec : r.records) out.push_back(rec.command);
  return out;
}

// ---- The bytes agree with the library's encoder

struct EncodingCase {
  const char* name;
  Bytes peer;
  ControlBytes library;
};

// Each case builds the same item through the test peer's encoder and through the library's; values
// such as -2 and 0xFFFFFFFF would show any sign or byte-order difference between the two.
TEST(TestPeerWireTest, EncodesAsTheLibraryDoes) {
  const uint8_t request[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const EncodingCase cases[] = {
      {"bare", command(C_HB), ControlEncoder::bare(C_HB)},
      {"type", type(0x01020304, true), ControlEncoder::type(0x01020304, true)},
      {"type negative", type(-2, false), ControlEncoder::type(-2, false)},
      {"type2", type2(42, true, 7), ControlEncoder::type2(42, true, 7)},
      {"setTiming", setTiming(30000, 250), ControlEncoder::setTiming(30000, 250)},
      {"complete2", complete2(0x7FFFFFFF), ControlEncoder::complete2(0x7FFFFFFF)},
      {"getLatency", getLatency(0xFFFFFFFF, 999999),
       ControlEncoder::getLatency(0xFFFFFFFF, 999999)},
      {"latencyReply", latencyReply(Bytes(request, request + 8), 9, 10),
       ControlEncoder::latencyReply(request, 9, 10)},
      {"frameHeader", frameHeader(0x4FFFFFFF, 0xFFFFFF),
       ControlEncoder::frameHeader(0x4FFFFFFF, 0xFFFFFF)},
  };
  for (const EncodingCase& c : cases) {
    EXPECT_EQ(c.peer, bytesOf(c.library)) << c.name;
  }
  // The frame layout read off the expected bytes: C_MESG, a four-byte big-endian body length (2),
  // a four-byte big-endian type (5), then the body.
  EXPECT_EQ(frame(5, {9, 8}), (Bytes{C_MESG, 0, 0, 0, 2, 0, 0, 0, 5, 9, 8}));
}

// ---- Opening exchange

struct GreetingCase {
  const char* name;
  std::optional<int32_t> typeVersion;  // set: the client sends C_TYPE2
  TypeAnswer answer;
  bool echoTiming;
  uint8_t expected;  // the server's answer; 0 for none
};

// gtest prints a failing parameter with this, by its name, instead of as a byte dump of the
// struct.
void PrintTo(const GreetingCase& c, std::ostream* os) { *os << c.name; }

class TestPeerGreetingTest : public ::testing::TestWithParam<GreetingCase> {};

// The server's answer, version 7 and timing echo come from the case; the client announces type 42
// with tLost 1500 ms and heartbeat 500 ms.
TEST_P(TestPeerGreetingTest, AnswersTheType) {
  const GreetingCase& c = GetParam();
  PeerOptions server;
  server.answers.type = c.answer;
  server.answers.serverVersion = 7;
  server.answers.echoTiming = c.echoTiming;
  PeerOptions client;
  client.greeting.type = 42;
  client.greeting.announce = true;
  client.greeting.typeVersion = c.typeVersion;
  client.greeting.tLostMs = 1500;
  client.greeting.tHeartbeatMs = 500;
  Pair p = tlsPair(server, client);

  ASSERT_TRUE(p.client->waitForHandshake());
  // The client sends C_ENABLE_TIMING after its type command, so once it has arrived the type
  // command is already in the server's records.
  ASSERT_TRUE(p.server->waitForCommand(C_ENABLE_TIMING)) << p.server->received().error;
  Received atServer = p.server->received();
  EXPECT_TRUE(atServer.peerCertificate);
  EXPECT_THAT(atServer.peerSubject, ::testing::EndsWith("/CN=agent"));
  EXPECT_TRUE(p.client->received().peerCertificate);
  ASSERT_FALSE(atServer.records.empty());
  // The first record must be the client's type command; it is rebuilt as its command byte followed
  // by its payload and compared with the library's encoding of the same values.
  const PeerRecord& announced = atServer.records[0];
  EXPECT_EQ(concat(command(announced.command), announced.payload),
            bytesOf(c.typeVersion ? ControlEncoder::type2(42, true, *c.typeVersion)
                                  : ControlEncoder::type(42, true)));

  if (c.expected != 0) {
    ASSERT_TRUE(p.client->waitForCommand(c.expected));
    if (c.expected == C_COMPLETE2) {
      Received atClient = p.client->received();
      // The server's version, 7, travels as the first word of C_COMPLETE2.
      EXPECT_EQ(atClient.last(C_COMPLETE2)->word(0), 7u);
    }
  } else {
    // The silent case: none of the three possible answers may arrive within kQuietMs.
    EXPECT_FALSE(p.client->waitFor(
        [](const Received& r) {
          return r.count(C_COMPLETE) + r.count(C_COMPLETE2) + r.count(C_AUTHFAIL) > 0;
        },
        kQuietMs));
  }

  // The client always sends its type command and then C_ENABLE_TIMING; when the server echoes
  // timing it sends C_ENABLE_TIMING after its answer, and the client replies with C_SETTIMING
  // carrying tLost at payload offset 0 and the heartbeat at offset 4.
  std::vector<uint8_t> clientSent = {c.typeVersion ? C_TYPE2 : C_TYPE, C_ENABLE_TIMING};
  std::vector<uint8_t> serverSent;
  if (c.expected != 0) serverSent.push_back(c.expected);
  if (c.echoTiming) {
    serverSent.push_back(C_ENABLE_TIMING);
    clientSent.push_back(C_SETTIMING);
    ASSERT_TRUE(p.server->waitForCommand(C_SETTIMING));
    Received atServerNow = p.server->received();
    const PeerRecord* timing = atServerNow.last(C_SETTIMING);
    EXPECT_EQ(timing->word(0), 1500u);
    EXPECT_EQ(timing->word(4), 500u);
  }
  // Waits until the client has at least as many records as the server should send, then sleeps so
  // that any extra record would show up in the exact comparisons below.
  ASSERT_TRUE(p.client->waitFor(
      [&](const Received& r) { return r.records.size() >= serverSent.size(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));  // nothing more comes
  EXPECT_EQ(commandsOf(p.server->received()), clientSent);
  EXPECT_EQ(commandsOf(p.client->received()), serverSent);
}

const GreetingCase kGreetingCases[] = {
    {"TypeGetsComplete", std::nullopt, TypeAnswer::kByVersion, true, C_COMPLETE},
    {"Type2VersionZeroGetsComplete", 0, TypeAnswer::kByVersion, true, C_COMPLETE},
    {"Type2VersionedGetsComplete2", 3, TypeAnswer::kByVersion, true, C_COMPLETE2},
    {"ForcedComplete2", std::nullopt, TypeAnswer::kComplete2, true, C_COMPLETE2},
    {"ForcedComplete", 3, TypeAnswer::kComplete, true, C_COMPLETE},
    {"AuthFail", 3, TypeAnswer::kAuthFail, true, C_AUTHFAIL},
    {"SilentWithoutTimingEcho", std::nullopt, TypeAnswer::kSilent, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Answers, TestPeerGreetingTest, ::testing::ValuesIn(kGreetingCases),
                         caseName<GreetingCase>);

// setAnswers applies to commands that arrive after it: the same type command first draws
// C_AUTHFAIL, then C_COMPLETE2 with version 9, and under the second setting a latency request
// draws no C_LD_REPLY.
TEST(TestPeerTest, AnswersChangeDuringTheSession) {
  Pair p = tlsPair({}, withoutGreeting());
  ASSERT_TRUE(p.client->waitForHandshake());
  p.server->setAnswers({TypeAnswer::kAuthFail, 1, true, true});
  p.client->send(type(1, false));
  ASSERT_TRUE(p.client->waitForCommand(C_AUTHFAIL));
  p.server->setAnswers({TypeAnswer::kComplete2, 9, true, false});
  p.client->send(type(1, false));
  p.client->send(getLatency(1, 2));
  ASSERT_TRUE(p.client->waitForCommand(C_COMPLETE2));
  Received atClient = p.client->received();
  EXPECT_EQ(atClient.last(C_COMPLETE2)->word(0), 9u);
  EXPECT_FALSE(p.client->waitForCommand(C_LD_REPLY, kQuietMs));
}

// ---- Commands and frames, however they are cut

// One of everything, an unknown byte, an empty and a long message.
Bytes mixedStream() {
  Bytes s = frame(7, pattern(300, 1));
  for (const Bytes& b : {type(42, true), type2(-1, false, 5), setTiming(1500, 500),
                         complete2(3), getLatency(12345, 678),
                         latencyReply(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 9, 10), command(C_HB),
                         command(99), command(C_CLOSE), command(C_COMPLETE),
                         command(C_AUTHFAIL), command(C_ENABLE_TIMING), frame(kMaxFrameType, {}),
                         frame(1, pattern(20000, 3)), command(C_HB)}) {
    s = concat(std::move(s), b);
  }
  return s;
}

struct CutCase {
  const char* name;
  size_t recordSize;            // 0: cut at `offsets` instead
  std::vector<size_t> offsets;  // inside the first frame's header and after
  int pauseMs;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class TestPeerCutTest : public ::testing::TestWithParam<CutCase> {};

// Parsing the whole stream at once with the library's FrameReader gives the reference list of
// events, and the peer must yield the same events however the stream was cut.
TEST_P(TestPeerCutTest, ArrivesByteForByte) {
  const CutCase& c = GetParam();
  Pair p = tlsPair({}, withoutGreeting());
  Bytes stream = mixedStream();
  if (c.recordSize > 0) {
    p.client->sendInRecordsOf(stream, c.recordSize, c.pauseMs);
  } else {
    p.client->sendSplit(stream, c.offsets, c.pauseMs);
  }

  // What the library's reader makes of the same bytes.
  FrameReader reader;
  std::vector<FrameEvent> expected;
  // Zero means the reader parsed the whole stream without a framing error.
  ASSERT_EQ(reader.feed(stream.data(), stream.size(), &expected), 0);

  ASSERT_TRUE(p.server->waitForBytes(stream.size())) << p.server->received().error;
  Received r = p.server->received();
  EXPECT_EQ(r.rawBytes, stream.size());
  // The single unknown command byte, 99, is the one byte skipped.
  EXPECT_EQ(r.skippedBytes, 1u);
  EXPECT_FALSE(r.framingError);
  ASSERT_EQ(r.records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const FrameEvent& e = expected[i];
    const PeerRecord& got = r.records[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(got.command, e.command);
    // Only the fixed payload size of each command is compared, since the reader's payload is a
    // pointer with no length of its own.
    size_t n = static_cast<size_t>(controlPayloadSize(e.command));
    EXPECT_EQ(got.payload, Bytes(e.payload, e.payload + n));
    EXPECT_EQ(got.type, e.type);
    EXPECT_EQ(got.body, e.bodyBytes());
  }
  // The server answered the type and the latency request, echoing its bytes.
  ASSERT_TRUE(p.client->waitForCommand(C_LD_REPLY));
  Received atClient = p.client->received();
  const PeerRecord* reply = atClient.last(C_LD_REPLY);
  Bytes request = getLatency(12345, 678);
  // The reply's first eight payload bytes must match the request's payload, which follows its one
  // command byte.
  EXPECT_EQ(Bytes(reply->payload.begin(), reply->payload.begin() + 8),
            Bytes(request.begin() + 1, request.end()));
  EXPECT_EQ(atClient.count(C_COMPLETE), 1u);
  EXPECT_EQ(atClient.unsentBytes, 0u);
}

// "Whole" uses a record size of 1 << 20 bytes, larger than the roughly 20 KB stream, so it is
// never cut; the last case cuts at 1, 2, 5 and 9 inside the first frame's nine-byte header, at 10
// after its first body byte, at 309 where that 300-byte frame ends, and at 310 and 312 inside the
// type command that follows.
const CutCase kCutCases[] = {
    {"Whole", 1u << 20, {}, 0},
    {"OneByteRecords", 1, {}, 0},
    {"ThreeByteRecords", 3, {}, 0},
    {"InsideHeadersWithPauses", 0, {1, 2, 5, 9, 10, 309, 310, 312}, 5},
};

INSTANTIATE_TEST_SUITE_P(Cuts, TestPeerCutTest, ::testing::ValuesIn(kCutCases),
                         caseName<CutCase>);

// The server dribbles a 69-byte frame one byte per record with 2 ms pauses while the client sends
// five latency requests 10 ms apart; the client must then see all five replies, no framing error
// and the body intact.
TEST(TestPeerTest, AnswersWaitForTheEndOfASplitItem) {
  Pair p = tlsPair({}, withoutGreeting());
  ASSERT_TRUE(p.client->waitForHandshake());
  const Bytes body = pattern(60, 4);
  p.server->sendInRecordsOf(frame(8, body), 1, 2);
  for (int i = 0; i < 5; ++i) {
    p.client->send(getLatency(1, static_cast<uint32_t>(i)));
    p.client->pause(10);
  }
  ASSERT_TRUE(p.client->waitFor([](const Received& r) {
    return r.count(C_LD_REPLY) == 5 && r.count(C_MESG) == 1;
  })) << p.client->received().records.size();
  Received r = p.client->received();
  EXPECT_FALSE(r.framingError);
  EXPECT_EQ(r.messages()[0].body, body);
}

struct BadFrameCase {
  const char* name;
  uint32_t length;
  uint32_t type;
};

// Each case sends a good frame, then a header out of limits with four body bytes, then C_HB; the
// server must record the good frame and nothing after the bad header, and the library's reader
// must also fail after one event.
TEST(TestPeerTest, StopsAtAFrameHeaderOutOfLimits) {
  const BadFrameCase cases[] = {
      {"negative length", 0xFFFFFFFF, 1},
      {"length over the limit", kMaxFrameLength + 1, 1},
      {"type over the limit", 4, kMaxFrameType + 1},
  };
  for (const BadFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p = tlsPair({}, withoutGreeting());
    p.client->sendFrame(3, {1, 2});
    p.client->sendRawFrame(c.length, c.type, {0, 0, 0, 0});
    p.client->sendCommand(C_HB);
    ASSERT_TRUE(p.server->waitFor([](const Received& r) { return r.framingError; }));
    // The exact bytes sent, so waitForBytes knows that all of them, C_HB included, reached the
    // server even after its framing error.
    Bytes stream =
        concat(concat(frame(3, {1, 2}), frameHeader(c.length, c.type)), {0, 0, 0, 0, C_HB});
    ASSERT_TRUE(p.server->waitForBytes(stream.size()));
    EXPECT_EQ(commandsOf(p.server->received()), std::vector<uint8_t>{C_MESG});
    FrameReader reader;
    std::vector<FrameEvent> events;
    EXPECT_NE(reader.feed(stream.data(), stream.size(), &events), 0);  // the library agrees
    EXPECT_EQ(events.size(), 1u);
  }
}

// ---- Endings

enum class Closing { kCloseNotify, kCloseTcp, kReset };

struct EndingCase {
  const char* name;
  bool serverCloses;
  Closing how;
  Ending seen;  // by the other side
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class TestPeerEndingTest : public ::testing::TestWithParam<EndingCase> {};

// A close_notify is seen as kCloseNotify, a TCP close without it as kEof and a reset as kReset;
// the closer reports either that it sent close_notify or that it closed locally, the one that
// matches how it closed.
TEST_P(TestPeerEndingTest, OtherSideSeesIt) {
  const EndingCase& c = GetParam();
  Pair p = tlsPair({}, withoutGreeting());
  TestPeer& closer = c.serverCloses ? *p.server : *p.client;
  TestPeer& other = c.serverCloses ? *p.client : *p.server;
  // A round trip first, so that nothing is left unread when the closer goes.
  closer.sendFrame(2, {4, 5});
  ASSERT_TRUE(other.waitForMessages(1));
  switch (c.how) {
    case Closing::kCloseNotify: closer.closeNotify(); break;
    case Closing::kCloseTcp: closer.closeTcp(); break;
    case Closing::kReset: closer.reset(); break;
  }
  ASSERT_TRUE(other.waitClosed());
  EXPECT_EQ(other.received().ending, c.seen) << other.received().error;
  ASSERT_TRUE(closer.waitFor(
      [](const Received& r) { return r.sentCloseNotify || r.closedLocally; }));
  EXPECT_EQ(closer.received().sentCloseNotify, c.how == Closing::kCloseNotify);
  EXPECT_EQ(closer.received().closedLocally, c.how != Closing::kCloseNotify);
}

const EndingCase kEndingCases[] = {
    {"ClientCloseNotify", false, Closing::kCloseNotify, Ending::kCloseNotify},
    {"ServerCloseNotify", true, Closing::kCloseNotify, Ending::kCloseNotify},
    {"ClientClosesTcp", false, Closing::kCloseTcp, Ending::kEof},
    {"ServerClosesTcp", true, Closing::kCloseTcp, Ending::kEof},
    {"ClientResets", false, Closing::kReset, Ending::kReset},
    {"ServerResets", true, Closing::kReset, Ending::kReset},
};

INSTANTIATE_TEST_SUITE_P(Endings, TestPeerEndingTest, ::testing::ValuesIn(kEndingCases),
                         caseName<EndingCase>);

// kCloseAtOnce makes the client end with an error before its handshake completes; kNeverHandshake
// accepts the TCP connection but leaves the client neither done nor ended for kQuietMs.
TEST(TestPeerTest, RefusalsLeaveTheHandshakeUndone) {
  {
    PeerOptions o;
    o.refusal = Refusal::kCloseAtOnce;
    Pair p = tlsPair(o);
    ASSERT_TRUE(p.client->waitClosed());
    EXPECT_FALSE(p.client->received().handshakeDone);
    EXPECT_EQ(p.client->received().ending, Ending::kError);
  }
  {
    PeerOptions o;
    o.refusal = Refusal::kNeverHandshake;
    Pair p = tlsPair(o);
    ASSERT_TRUE(p.server->waitFor([](const Received& r) { return r.connected; }));
    EXPECT_FALSE(p.client->waitFor(
        [](const Received& r) { return r.handshakeDone || r.ended(); }, kQuietMs));
  }
}

// Null contexts mean plain TCP; the client's default greeting is still answered with C_COMPLETE, a
// frame cut into 4-byte writes still arrives whole, and no certificate is seen.
TEST(TestPeerTest, PlainTcpCarriesTheProtocol) {
  auto server = TestPeer::listen(nullptr);
  auto client = TestPeer::connect(server->port(), nullptr, "127.0.0.1");
  ASSERT_TRUE(client->waitForCommand(C_COMPLETE));
  client->sendInRecordsOf(frame(6, pattern(50, 2)), 4);
  ASSERT_TRUE(server->waitForMessages(1));
  EXPECT_EQ(server->received().messages()[0].body, pattern(50, 2));
  EXPECT_FALSE(server->received().peerCertificate);
  client->closeTcp();
  ASSERT_TRUE(server->waitClosed());
  EXPECT_EQ(server->received().ending, Ending::kEof);
}

// ---- A reader that stops

TEST(TestPeerTest, SilenceBacksUpTheOtherSide) {
  // 16 KiB socket buffers on each side keep the amount that can be queued before the writer stalls
  // small.
  PeerOptions serverOptions;
  serverOptions.receiveBuffer = 16 * 1024;
  PeerOptions clientOptions = withoutGreeting();
  clientOptions.sendBuffer = 16 * 1024;
  Pair p = tlsPair(serverOptions, clientOptions);
  ASSERT_TRUE(p.server->waitForHandshake());
  p.server->goSilent();

  constexpr size_t kFrames = 64;
  // Nine header bytes plus the body make 16384 bytes per frame, so 64 frames total 1 MiB, far more
  // than both buffers can hold.
  const Bytes body = pattern(16 * 1024 - 9, 5);  // one record per frame
  for (size_t i = 0; i < kFrames; ++i) p.client->sendFrame(static_cast<uint32_t>(i), body);
  ASSERT_TRUE(p.client->waitFor([](const Received& r) { return r.writeStalls > 0; }));
  // The kernel's buffers take a little more after the first stall; then
  // nothing moves while the server does not read.
  uint64_t sent = 0;
  // Polls every 100 ms, for at most 50 rounds (5 s), until two readings of sentBytes agree.
  for (int i = 0; i < 50 && p.client->received().sentBytes != sent; ++i) {
    sent = p.client->received().sentBytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs / 2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
  Received stalled = p.client->received();
  EXPECT_EQ(stalled.sentBytes, sent);
  EXPECT_LT(stalled.sentBytes, kFrames * (body.size() + 9));
  EXPECT_GT(stalled.unsentBytes, 0u);
  // The server went silent right after the handshake, so none of the frames has been read yet.
  EXPECT_EQ(p.server->received().rawBytes, 0u);

  p.server->resumeReading();
  // Once reading resumes every frame must arrive in order, the last with type 63 and the full
  // body, and the client's queue must drain to zero.
  ASSERT_TRUE(p.server->waitForMessages(kFrames));
  std::vector<PeerRecord> messages = p.server->received().messages();
  EXPECT_EQ(messages.back().type, kFrames - 1);
  EXPECT_EQ(messages.back().body, body);
  EXPECT_TRUE(p.client->waitFor([](const Received& r) { return r.unsentBytes == 0; }));
}

}  // namespace
}  // namespace tessary::testing
