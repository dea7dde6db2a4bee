// TestPeer: the far end of a connection in tests of the communications layer.
// It speaks TLS over TCP on the loopback interface (or plain TCP) and the
// control protocol of connections, which it encodes and parses by hand, apart
// from the library's own encoder and reader, so that a fault there cannot
// hide on both ends of a test.
//
// Each peer runs a thread of its own that owns the socket and the SSL object
// and does all I/O without blocking. The test thread never touches them: it
// queues actions, changes settings and reads snapshots of what was received,
// all under the peer's lock.
//
//   auto server = TestPeer::listen(TestPki::serverContext(pki.server()));
//   auto client = TestPeer::connect(server->port(), TestPki::clientContext(pki.ca().cert));
//   ASSERT_TRUE(client->waitForCommand(C_COMPLETE));
//   client->sendInRecordsOf(peer_wire::frame(7, body), 1);
//   ASSERT_TRUE(server->waitForMessages(1));
//   EXPECT_EQ(server->received().messages()[0].body, body);
//
// Everything a peer sends goes out in the order it was queued. The peer's own
// answers (see Answers) go out between queued items, never inside one (nor
// between the pieces of one sendSplit). A write that would block waits for
// the socket, holding up what was queued after it.
//
// A peer that fails (connect refused, handshake rejected) records why in
// Received::error and sits idle until destroyed; nothing queued goes out.
#ifndef TESSARY_TESTS_SUPPORT_TEST_PEER_H_
#define TESSARY_TESTS_SUPPORT_TEST_PEER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_pki.h"

namespace tessary::testing {

using Bytes = std::vector<uint8_t>;

// The bytes of control commands and frames, as a peer puts them on the
// stream. Integers are big-endian; header words are taken as given, so that
// a negative length is static_cast<uint32_t>(-1).
namespace peer_wire {
Bytes command(uint8_t command);  // a command without payload, or any byte
Bytes type(int32_t type, bool announce);
Bytes type2(int32_t type, bool announce, int32_t typeVersion);
Bytes setTiming(int32_t tLostMs, int32_t tHeartbeatMs);
Bytes complete2(int32_t serverVersion);
Bytes getLatency(uint32_t seconds, uint32_t microseconds);
Bytes latencyReply(const Bytes& request, uint32_t seconds, uint32_t microseconds);
Bytes frameHeader(uint32_t length, uint32_t type);  // C_MESG and its 8-byte header
Bytes frame(uint32_t type, const Bytes& body);      // header with body.size(), then body
// a followed by b.
Bytes concat(Bytes a, const Bytes& b);
}  // namespace peer_wire

// One command as received. Unknown bytes make no record (Received counts them).
struct PeerRecord {
  uint8_t command = 0;
  Bytes payload;  // the fixed payload; for C_MESG its 8-byte header
  uint32_t type = 0;  // C_MESG: the message type
  Bytes body;         // C_MESG: the body

  // The big-endian word at `offset` of the payload.
  uint32_t word(size_t offset) const;
};

// How the stream of a peer ended, as seen from its side.
enum class Ending {
  kOpen,         // nothing ended yet
  kCloseNotify,  // TLS close_notify received
  kEof,          // TCP end of stream without close_notify
  kReset,        // connection reset
  kError,        // connect, handshake or TLS failure (see Received::error)
};

// A snapshot of a peer: what it received and how its sending goes.
struct Received {
  bool connected = false;        // TCP established
  bool handshakeDone = false;    // TLS done (a plain link: set with connected)
  bool peerCertificate = false;  // the other side presented a certificate
  std::string peerSubject;       // its subject, "/CN=agent" form
  std::vector<PeerRecord> records;
  uint64_t rawBytes = 0;      // application bytes received
  uint64_t skippedBytes = 0;  // bytes that were no command
  bool framingError = false;  // a frame header out of limits; parsing stopped there
  Ending ending = Ending::kOpen;
  std::string error;  // why, for kError; also the first failed write

  // Sending: bytes written, bytes queued (including the peer's answers) and
  // not written yet, and how often a write would have blocked.
  uint64_t sentBytes = 0;
  uint64_t unsentBytes = 0;
  uint64_t writeStalls = 0;
  bool sentCloseNotify = false;
  bool closedLocally = false;  // closeTcp() or reset() done

  size_t count(uint8_t command) const;
  // The last record of `command`, or null.
  const PeerRecord* last(uint8_t command) const;
  std::vector<PeerRecord> messages() const;  // the C_MESG records
  bool ended() const { return ending != Ending::kOpen; }
};

// What the answering side (the one that accepted) says to the type a
// connecting side announces with C_TYPE or C_TYPE2.
enum class TypeAnswer {
  kByVersion,  // C_COMPLETE for C_TYPE or a type version below 1, else C_COMPLETE2
  kComplete,
  kComplete2,  // always C_COMPLETE2(serverVersion)
  kAuthFail,
  kSilent,  // no answer
};

// Automatic answers. Type answers and the C_ENABLE_TIMING echo come from the
// accepting side only; latency replies from either side.
struct Answers {
  TypeAnswer type = TypeAnswer::kByVersion;
  int32_t serverVersion = 1;
  bool echoTiming = true;
  bool answerLatency = true;
};

// What a connecting peer says first, right after the handshake: C_TYPE (or
// C_TYPE2 when typeVersion is set) and C_ENABLE_TIMING; then, once the other
// side echoes C_ENABLE_TIMING, C_SETTIMING. send=false leaves all of it to
// the test.
struct Greeting {
  bool send = true;
  int32_t type = 1;
  bool announce = false;
  std::optional<int32_t> typeVersion;
  bool enableTiming = true;
  bool setTiming = true;
  int32_t tLostMs = 30000;
  int32_t tHeartbeatMs = 10000;
};

// How a listening peer treats the connection it accepts.
enum class Refusal {
  kNone,
  kCloseAtOnce,    // accept the TCP connection, close it at once
  kNeverHandshake,  // accept the TCP connection, never answer the handshake
};

struct PeerOptions {
  Answers answers;
  Greeting greeting;                // connecting peers only
  Refusal refusal = Refusal::kNone;  // listening peers only
  // Socket buffer sizes; 0 keeps the system's. Small buffers make a stream
  // back up after little data.
  int sendBuffer = 0;
  int receiveBuffer = 0;
};

class TestPeer {
 public:
  static constexpr int kDefaultTimeoutMs = 10000;

  // Listens on 127.0.0.1, an ephemeral port (port()), and accepts one
  // connection; with a null ctx the link is plain TCP. Throws
  // std::runtime_error when the socket cannot be made.
  static std::unique_ptr<TestPeer> listen(SslCtxPtr ctx, PeerOptions options = {});
  // Connects to 127.0.0.1:port; with a null ctx the link is plain TCP. `host`
  // goes out as the server name (SNI) unless null or an IP address; the
  // server's certificate is checked as ctx says.
  static std::unique_ptr<TestPeer> connect(uint16_t port, SslCtxPtr ctx,
                                           const char* host = "localhost",
                                           PeerOptions options = {});

  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;
  // Stops the thread and frees everything, without closing politely.
  ~TestPeer();

  uint16_t port() const { return _port; }  // a listening peer's port

  // ---- Sending: queued, done in order by the peer thread.

  // One write (one TLS record up to 16 KiB).
  void send(Bytes bytes);
  void sendCommand(uint8_t command) { send(peer_wire::command(command)); }
  void sendFrame(uint32_t type, const Bytes& body) { send(peer_wire::frame(type, body)); }
  // A frame header with any values (negative or oversized length, bad type)
  // followed by `body`, whatever its size.
  void sendRawFrame(uint32_t length, uint32_t type, const Bytes& body = {});
  // The bytes cut at `offsets` (ascending, inside the bytes), each piece its
  // own write and so its own TLS record, with pauseMs between pieces so that
  // the receiver sees them in separate reads.
  void sendSplit(const Bytes& bytes, const std::vector<size_t>& offsets, int pauseMs = 2);
  // The bytes in pieces of n (the last may be shorter).
  void sendInRecordsOf(const Bytes& bytes, size_t n, int pauseMs = 0);
  // Sends nothing for ms before the next queued item.
  void pause(int ms);

  // ---- Closing: queued after what was queued before. Later sends are
  // dropped.

  // Sends TLS close_notify (a plain link: shuts down writing); keeps reading.
  void closeNotify();
  // Closes the socket without close_notify: the other side sees end of stream.
  void closeTcp();
  // Closes with SO_LINGER 0: the other side sees a reset.
  void reset();

  // ---- Settings: take effect at once.

  // Stops reading the socket once the handshake is done, so that the other
  // side's writes back up, and with it all automatic answers (nothing is
  // parsed); resumeReading() undoes it and reads what waited. Writes queued
  // meanwhile still go out.
  void goSilent();
  void resumeReading();
  void setAnswers(const Answers& answers);

  // ---- Observing: copies under the lock; waits use the monotonic clock and
  // return whether the condition held before the timeout.

  Received received() const;
  bool waitFor(const std::function<bool(const Received&)>& pred,
               int timeoutMs = kDefaultTimeoutMs) const;
  bool waitForHandshake(int timeoutMs = kDefaultTimeoutMs) const;
  bool waitForCommand(uint8_t command, int timeoutMs = kDefaultTimeoutMs) const;
  bool waitForMessages(size_t n, int timeoutMs = kDefaultTimeoutMs) const;
  bool waitForBytes(uint64_t n, int timeoutMs = kDefaultTimeoutMs) const;
  // Until the stream ended (any Ending but kOpen).
  bool waitClosed(int timeoutMs = kDefaultTimeoutMs) const;

 private:
  struct Action;
  struct Mailbox;  // what the two threads share
  class Link;      // the peer thread's socket, TLS and parser

  TestPeer();
  void start(std::unique_ptr<Link> link);
  void enqueue(std::vector<Action> actions);

  std::unique_ptr<Mailbox> _mailbox;
  std::unique_ptr<Link> _link;
  uint16_t _port = 0;
  std::thread _thread;
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SUPPORT_TEST_PEER_H_
