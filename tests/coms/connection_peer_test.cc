// Connections against a peer that speaks the protocol by hand: reassembly of
// split records, framing errors, the handshake matrix, timers, a peer that
// stops reading, and how a link's end is reported.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "coms/connection_fixture.h"
#include "coms/control_protocol.h"
#include "core/error_codes.h"
#include "support/test_peer.h"

namespace tessary::testing {
namespace {

// Runs a real Connection or Connector against a TestPeer that reads and writes the wire protocol
// directly, so each case controls the exact bytes, where records split and how the handshake is
// answered. ConnectionPeerTest builds clients through client(), which lists them so the fixture
// destructor destroys any still open, waits on the helper barrier and restores the settings. Most
// cases loop over a table, each row with a fresh peer and its own RecordingListener, and compare
// the recorded event lines. ConnectorPeerTest reverses the roles: a Connector accepts on behalf of
// an AcceptingOwner and the peer connects as the client. Every client announces kType.
constexpr int kType = Connection::kTypeDirectory;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The encoded items of a message carrying one string.
Bytes itemsOf(const std::string& text) {
  Message m(1);
  m.writeString(text.c_str());
  // The items are wrapped in a frame, so the header has to be stripped below.
  m.finishFrame();
  Bytes all;
  // Walks the buffer chain and concatenates only the used bytes of each buffer, because a message
  // may span several buffers.
  for (const MessageBuffer* b = m.firstBuffer(); b != nullptr; b = b->next)
    all.insert(all.end(), b->data(), b->data() + b->used);
  // The peer frames these items again with its own length and type, so only the items are
  // returned.
  return Bytes(all.begin() + 9, all.end());  // without the frame header
}

class ConnectionPeerTest : public ::testing::Test {
 protected:
  ConnectionPeerTest() : _saved(comsSettings()) {}
  // Clients are destroyed and the barrier is passed before the settings are restored, so no
  // pending work on the communications thread runs under restored settings.
  ~ConnectionPeerTest() override {
    for (Connection* c : _clients) Connection::destroy(c);
    ComsHelper::instance()->barrier();
    comsSettings() = _saved;
  }

  // A listening peer presenting `identity` (the localhost server by default).
  std::unique_ptr<TestPeer> server(PeerOptions options = {},
                                   const TestCredential* identity = nullptr) {
    // A null identity selects the trusted localhost server; other credentials exercise certificate
    // verification.
    const TestCredential& id = identity ? *identity : TestPki::shared().server();
    return TestPeer::listen(TestPki::serverContext(id), options);
  }

  Connection* client(uint16_t port, int typeVersion = 0,
                     RecordingListener* own = nullptr) {
    const std::string service = std::to_string(port);
    Connection* c = Connection::create("localhost", service.c_str(), nullptr, nullptr, kType);
    // Without `own`, the fixture's shared listener records the events.
    c->setListener(own ? own : &listener);
    c->setTypeVersion(typeVersion);
    // The client is listed before connect(), so the fixture destroys it even if the connect check
    // below fails.
    _clients.push_back(c);
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value; the connection is returned either way.
    EXPECT_EQ(0, c->connect());
    return c;
  }

  // Ends a client before its local listener goes out of scope, however the
  // scope is left.
  class Ending {
   public:
    Ending(ConnectionPeerTest* test, Connection* c) : _test(test), _c(c) {}
    // Safe to combine with an explicit end(): end() ignores a client it no longer lists, so the
    // second call does nothing.
    ~Ending() { _test->end(_c); }
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;

   private:
    ConnectionPeerTest* _test;
    Connection* _c;
  };
  void end(Connection* c) {
    // std::erase returns how many entries it removed; 0 means this client was already ended, so it
    // is not destroyed twice.
    if (std::erase(_clients, c) == 0) return;
    Connection::destroy(c);
    // The barrier makes sure no callback is still running into a listener that is about to go
    // away.
    ComsHelper::instance()->barrier();
  }

  TrustTestCa trust;
  RecordingListener listener;

 private:
  // Captured after `trust` has pointed caFile at the test CA, since members are built in
  // declaration order; the destructor restores that state, and trust's own destructor then
  // restores what came before it.
  ComsSettings _saved;
  std::vector<Connection*> _clients;
};

TEST_F(ConnectionPeerTest, MessagesSplitAnyWayAreDeliveredOnceInOrder) {
  // Three messages, a heartbeat and a timing offer between them.
  Bytes stream;
  for (const char* text : {"alpha", "", "a somewhat longer third message"}) {
    stream = peer_wire::concat(stream, peer_wire::frame(40, itemsOf(text)));
    stream = peer_wire::concat(stream, peer_wire::command(C_HB));
  }
  stream = peer_wire::concat(stream, peer_wire::setTiming(30000, 5000));
  stream = peer_wire::concat(stream, peer_wire::frame(41, itemsOf("last")));

  struct Case {
    const char* name;
    std::function<void(TestPeer&)> send;
  };
  const Case cases[] = {
      {"one record", [&](TestPeer& p) { p.send(stream); }},
      {"1-byte records", [&](TestPeer& p) { p.sendInRecordsOf(stream, 1); }},
      {"3-byte records with pauses", [&](TestPeer& p) { p.sendInRecordsOf(stream, 3, 1); }},
      {"inside length and type", [&](TestPeer& p) { p.sendSplit(stream, {1, 3, 5, 7, 9}); }},
      {"inside the timing payload",
       [&](TestPeer& p) {
         // Offset of the setTiming command: the last frame takes 9 header bytes plus its items,
         // and the second 9 is setTiming's own length; the cuts at +1, +4 and +8 fall after its
         // command byte and inside its two words.
         const size_t timing = stream.size() - 9 - itemsOf("last").size() - 9;
         p.sendSplit(stream, {timing + 1, timing + 4, timing + 8});
       }},
  };
  // `ending` is declared after `own`, so each row ends its client before its listener is
  // destroyed.
  for (const Case& k : cases) {
    auto peer = server();
    RecordingListener own;
    Connection* c = client(peer->port(), 0, &own);
    Ending ending(this, c);
    ASSERT_TRUE(own.waitFor("complete")) << k.name;
    k.send(*peer);
    ASSERT_TRUE(own.waitForMessages(4)) << k.name;
    // Gives a duplicated delivery time to show up before the counts are checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<ReceivedMessage> got = own.messages();
    ASSERT_EQ(4u, got.size()) << k.name;
    EXPECT_EQ((std::vector<std::string>{"alpha"}), got[0].items) << k.name;
    EXPECT_EQ((std::vector<std::string>{""}), got[1].items) << k.name;
    EXPECT_EQ((std::vector<std::string>{"a somewhat longer third message"}), got[2].items)
        << k.name;
    EXPECT_EQ(41, got[3].type) << k.name;
    // The heartbeats and the timing offer produce no events; only completion and the four messages
    // appear, each once.
    EXPECT_EQ((std::vector<std::string>{"complete", "message 40", "message 40", "message 40",
                                        "message 41"}),
              own.events())
        << k.name;
  }
}

TEST_F(ConnectionPeerTest, AFramingErrorDropsThatConnectionOnly) {
  struct Case {
    const char* name;
    uint32_t length;
    uint32_t type;
  };
  const Case cases[] = {
      {"negative length", 0xFFFFFFFFu, 5},
      {"above the frame limit", kMaxFrameLength + 1, 5},
      {"type with the top bit set", 4, 0x80000005u},
      {"type above the limit", 4, kMaxFrameType + 1},
  };
  auto bystanderPeer = server();
  RecordingListener bystander;
  // A second, healthy connection that must survive every row's framing error.
  Ending bystanderEnding(this, client(bystanderPeer->port(), 0, &bystander));
  ASSERT_TRUE(bystander.waitFor("complete"));
  for (const Case& k : cases) {
    auto peer = server();
    RecordingListener own;
    Connection* c = client(peer->port(), 0, &own);
    Ending ending(this, c);
    ASSERT_TRUE(own.waitFor("complete")) << k.name;
    peer->sendFrame(1, itemsOf("before"));
    // A header breaking one length or type rule, followed by four body bytes.
    peer->sendRawFrame(k.length, k.type, bytesOf("abcd"));
    peer->sendFrame(2, itemsOf("after"));
    ASSERT_TRUE(own.waitFor("lost")) << k.name;
    // "after" never arrives: the connection is dropped at the bad header, and nothing the peer
    // sent after it is delivered.
    EXPECT_EQ((std::vector<std::string>{"complete", "message 1", "lost"}), own.events())
        << k.name;
    // The client closes the socket as well, not only the listener's view of the link.
    EXPECT_TRUE(peer->waitClosed()) << k.name;
  }
  bystanderPeer->sendFrame(3, itemsOf("unaffected"));
  EXPECT_TRUE(bystander.waitForMessages(1));
}

TEST_F(ConnectionPeerTest, TheServersAnswerDecidesTheOutcome) {
  comsSettings().lostMs = 600;  // a silent server
  struct Case {
    TypeAnswer answer;
    int typeVersion;
    std::string expected;
    uint8_t announced;  // what the peer heard
  };
  // A typeVersion of 0 makes the client announce with C_TYPE; a positive version makes it announce
  // with C_TYPE2.
  const Case cases[] = {
      {TypeAnswer::kByVersion, 0, "complete", C_TYPE},
      {TypeAnswer::kByVersion, 2, "complete", C_TYPE2},
      {TypeAnswer::kComplete, 2, "complete", C_TYPE2},
      {TypeAnswer::kAuthFail, 0, "noconnect " + std::to_string(kComsAuthenticationFailure), C_TYPE},
      {TypeAnswer::kSilent, 2, "noconnect " + std::to_string(kComsHandshakeTimeout), C_TYPE2},
  };
  for (const Case& k : cases) {
    PeerOptions options;
    options.answers.type = k.answer;
    options.answers.serverVersion = 5;
    auto peer = server(options);
    RecordingListener own;
    Connection* c = client(peer->port(), k.typeVersion, &own);
    Ending ending(this, c);
    ASSERT_TRUE(own.waitFor(k.expected)) << k.expected << " " << k.typeVersion;
    // A short pause so that a second report of the outcome would be recorded and caught by the
    // next check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(std::vector<std::string>{k.expected}, own.events()) << "reported once";
    const Received heard = peer->received();
    ASSERT_NE(heard.last(k.announced), nullptr);
    // Word 0 of either announcement carries the connection type; for C_TYPE2, word 5 carries the
    // type version.
    EXPECT_EQ(static_cast<uint32_t>(kType), heard.last(k.announced)->word(0));
    if (k.announced == C_TYPE2) {
      EXPECT_EQ(static_cast<uint32_t>(k.typeVersion), heard.last(C_TYPE2)->word(5));
    }
    // The timing offer goes out exactly once in every row, including those that fail.
    EXPECT_EQ(1u, heard.count(C_ENABLE_TIMING));
    if (k.expected == "complete") {
      // The peer's version 5 is kept only when the client announced a version and the peer
      // answered by version; row three, answered kComplete with version 2, expects 0.
      EXPECT_EQ(k.typeVersion > 0 && k.answer == TypeAnswer::kByVersion ? 5 : 0,
                c->serverVersion());
    }
  }
}

TEST_F(ConnectionPeerTest, NothingBeforeCompletionReachesTheListener) {
  PeerOptions options;
  options.answers.type = TypeAnswer::kSilent;
  auto peer = server(options);
  Connection* c = client(peer->port());
  // Seeing the timing offer shows the handshake is under way but incomplete, because the peer
  // stays silent.
  ASSERT_TRUE(peer->waitForCommand(C_ENABLE_TIMING));
  peer->sendFrame(9, itemsOf("too early"));
  peer->send(peer_wire::getLatency(1, 2));
  peer->sendCommand(C_COMPLETE);
  peer->sendFrame(10, itemsOf("in time"));
  ASSERT_TRUE(listener.waitForMessages(1));
  EXPECT_EQ((std::vector<std::string>{"complete", "message 10"}), listener.events());
  // The latency query sent before completion gets no C_LD_REPLY, and the early frame never reaches
  // the listener.
  EXPECT_EQ(0u, peer->received().count(C_LD_REPLY)) << "a query before completion is dropped";
  EXPECT_TRUE(c->isConnected());
}

TEST_F(ConnectionPeerTest, ASilentPeerIsLostAfterTheLostTime) {
  comsSettings().lostMs = 400;
  comsSettings().heartbeatMs = 100;
  PeerOptions options;
  // The peer sends nothing once complete, so only the lost timer of 400 ms can end the link.
  options.answers.echoTiming = false;  // the defaults stay in force
  auto peer = server(options);
  Connection* c = client(peer->port());
  ASSERT_TRUE(listener.waitFor("complete"));
  // The client's own heartbeats go out meanwhile.
  ASSERT_TRUE(listener.waitFor("lost", 5000));
  // Heartbeats every 100 ms reached the peer before the 400 ms lost time ran out.
  EXPECT_GE(peer->received().count(C_HB), 1u);
  EXPECT_FALSE(c->isConnected());
}

TEST_F(ConnectionPeerTest, APeerThatStopsReadingIsLostWhenTheQueueIsFull) {
  comsSettings().maxWriteQueueBytes = 256 * 1024;
  PeerOptions options;
  // A small receive buffer on the peer makes the socket buffers fill quickly once it stops
  // reading.
  options.receiveBuffer = 4096;
  auto peer = server(options);
  Connection* c = client(peer->port());
  ASSERT_TRUE(listener.waitFor("complete"));
  peer->goSilent();
  const std::string chunk(16 * 1024, 'q');
  // Sends 16 KiB chunks until send() fails, at most 400 of them (6.4 MiB), well beyond the 256 KiB
  // queue limit.
  for (int i = 0; i < 400 && c->send(textMessage(1, {chunk})) == 0; ++i) {
  }
  ASSERT_TRUE(listener.waitFor("lost"));
  // Polled, because freeing the queue raises no callback.
  EXPECT_TRUE(eventually([&] { return c->queuedBytes() == 0; })) << "the queue is freed";
}

TEST_F(ConnectionPeerTest, DestroyWithQueuedWritesWaitsOneHeartbeat) {
  comsSettings().heartbeatMs = 300;
  PeerOptions options;
  options.receiveBuffer = 4096;
  options.answers.echoTiming = false;
  auto peer = server(options);
  RecordingListener own;
  Connection* c = client(peer->port(), 0, &own);
  Ending ending(this, c);
  ASSERT_TRUE(own.waitFor("complete"));
  peer->goSilent();
  // Enough to fill the socket buffers of both ends.
  for (int i = 0; i < 4000 && c->queuedBytes() == 0; ++i) {
    c->send(textMessage(1, {std::string(16 * 1024, 'w')}));
    if (i % 100 == 99) ComsHelper::instance()->barrier();
  }
  ASSERT_GT(c->queuedBytes(), 0u);
  // Destroys the client while writes are still queued; the later `ending` then finds it gone and
  // does nothing.
  end(c);
  // The peer reads again: what was queued may still go out before the end.
  peer->resumeReading();
  EXPECT_TRUE(peer->waitClosed(5000));
  // At least one queued message reached the peer before the socket closed.
  EXPECT_GT(peer->received().messages().size(), 0u);
}

TEST_F(ConnectionPeerTest, HowTheLinkEndsDecidesWhatIsReported) {
  struct Case {
    const char* name;
    bool completeFirst;
    std::function<void(TestPeer&)> end;
    std::string expected;
  };
  const Case cases[] = {
      {"close notify when connected", true, [](TestPeer& p) { p.closeNotify(); }, "lost"},
      {"end of stream when connected", true, [](TestPeer& p) { p.closeTcp(); }, "lost"},
      {"reset when connected", true, [](TestPeer& p) { p.reset(); }, "lost"},
      {"C_CLOSE when connected", true, [](TestPeer& p) { p.sendCommand(C_CLOSE); }, "closed"},
      {"end of stream before completion", false, [](TestPeer& p) { p.closeTcp(); },
       "noconnect " + std::to_string(kComsConnectionRefused)},
      {"reset before completion", false, [](TestPeer& p) { p.reset(); },
       "noconnect " + std::to_string(kComsConnectionReset)},
  };
  for (const Case& k : cases) {
    PeerOptions options;
    // A silent answer keeps the handshake open, so the end happens before completion.
    if (!k.completeFirst) options.answers.type = TypeAnswer::kSilent;
    auto peer = server(options);
    RecordingListener own;
    Connection* c = client(peer->port(), 0, &own);
    Ending ending(this, c);
    if (k.completeFirst)
      ASSERT_TRUE(own.waitFor("complete")) << k.name;
    else
      ASSERT_TRUE(peer->waitForCommand(C_ENABLE_TIMING)) << k.name;
    k.end(*peer);
    ASSERT_TRUE(own.waitFor(k.expected)) << k.name << ": " << ::testing::PrintToString(own.events());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(k.expected, own.events().back()) << k.name;
    // A completed link reports "complete" and then exactly one end event; an incomplete one
    // reports only the failure.
    EXPECT_EQ(k.completeFirst ? 2u : 1u, own.events().size()) << k.name;
  }
}

TEST_F(ConnectionPeerTest, AnUnverifiedServerHearsNothing) {
  const TestPki& pki = TestPki::shared();
  for (const TestCredential* identity :
       {&pki.untrustedServer(), &pki.expiredServer(), &pki.wrongHostServer()}) {
    auto peer = server({}, identity);
    RecordingListener own;
    Connection* c = client(peer->port(), 2, &own);
    Ending ending(this, c);
    ASSERT_TRUE(own.waitFor("noconnect " + std::to_string(kComsNotConnected)));
    EXPECT_TRUE(peer->waitClosed());
    // Zero raw bytes: nothing of the protocol, not even the announcement, is sent before the
    // server is verified.
    EXPECT_EQ(0u, peer->received().rawBytes);
  }
}

TEST_F(ConnectionPeerTest, LatencyQueriesGoOutOnTheHeartbeatOfAnExtendedPeer) {
  comsSettings().heartbeatMs = 100;
  PeerOptions options;
  options.answers.echoTiming = false;
  auto peer = server(options);
  const std::string service = std::to_string(peer->port());
  // Built by hand to set the extended and latency options before connect(); it is not listed in
  // _clients.
  Connection* c = Connection::create("localhost", service.c_str(), nullptr, nullptr, kType);
  c->setListener(&listener);
  c->setTypeVersion(2);
  c->setExtendedPeer(true);
  c->setLatencyMeasurement(true);
  ASSERT_EQ(0, c->connect());
  ASSERT_TRUE(listener.waitFor("complete"));
  ASSERT_TRUE(peer->waitForCommand(C_GET_LD));
  // Three heartbeats' time for latency and drift figures to be computed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GE(c->latencyMs(), 0);
  EXPECT_LT(c->latencyMs(), 1000);
  EXPECT_LT(std::abs(c->driftMs()), 1000);  // the same clock on both ends
  // The client answers the peer's queries too, echoing its payload.
  peer->send(peer_wire::getLatency(12345, 678));
  ASSERT_TRUE(peer->waitForCommand(C_LD_REPLY));
  // The reply echoes the query's two words at offsets 0 and 4.
  EXPECT_EQ(12345u, peer->received().last(C_LD_REPLY)->word(0));
  EXPECT_EQ(678u, peer->received().last(C_LD_REPLY)->word(4));
  // Destroyed directly, since the fixture destructor only destroys clients it listed.
  Connection::destroy(c);
}

// The accepting side, with the peer as the client.
class ConnectorPeerTest : public ::testing::Test {
 protected:
  // Accepted connections are destroyed before their connector, and the barrier then waits out
  // their last callbacks.
  void TearDown() override {
    owner.destroyAll();
    if (_connector != nullptr) Connector::destroy(_connector);
    ComsHelper::instance()->barrier();
  }
  uint16_t listen(int flags = 0) {
    const TestCredential& id = TestPki::shared().server();
    _connector = Connector::create(&owner, id.cert, id.key, flags);
    // Binding service "0" lets the system pick a free port, which port() then reports.
    EXPECT_EQ(0, _connector->bind("0"));
    return _connector->port();
  }

  AcceptingOwner owner;

 private:
  Connector* _connector = nullptr;
};

TEST_F(ConnectorPeerTest, AcceptsAnnouncedTypesAndReassemblesFrames) {
  struct Case {
    std::optional<int32_t> typeVersion;
    uint8_t answer;
  };
  // No announced version or version 0 is answered with C_COMPLETE; version 2 is answered with
  // C_COMPLETE2 carrying the server version set in `accept`.
  const Case cases[] = {{std::nullopt, C_COMPLETE}, {0, C_COMPLETE}, {2, C_COMPLETE2}};
  const uint16_t port = listen();
  owner.accept = [](Connection* c, int) {
    c->setServerVersion(2);
    return true;
  };
  // The owner and its listener persist across rows, so `round` indexes both the accepted
  // connections and the received messages.
  size_t round = 0;
  for (const Case& k : cases) {
    PeerOptions options;
    options.greeting.type = 448;
    options.greeting.typeVersion = k.typeVersion;
    options.greeting.tLostMs = 0xFFFFFFF;  // clamped to ten minutes
    options.greeting.tHeartbeatMs = 1;     // and half a second
    auto peer = TestPeer::connect(port, TestPki::clientContext(TestPki::shared().ca().cert),
                                  "localhost", options);
    ASSERT_TRUE(peer->waitForCommand(k.answer));
    ASSERT_TRUE(peer->waitForCommand(C_ENABLE_TIMING));
    if (k.answer == C_COMPLETE2) {
      EXPECT_EQ(2u, peer->received().last(C_COMPLETE2)->word(0));
    }
    EXPECT_EQ(1u, peer->received().count(C_ENABLE_TIMING)) << "the echo";
    Connection* s = owner.accepted(round);
    ASSERT_NE(s, nullptr);
    // One byte per record forces the server to reassemble the header and items.
    peer->sendInRecordsOf(peer_wire::frame(77, itemsOf("from the peer")), 1);
    ASSERT_TRUE(owner.listener.waitForMessages(round + 1));
    EXPECT_EQ(77, owner.listener.messages()[round].type);
    // Polled, because the clamped heartbeat may be applied only after the connection is accepted.
    eventually([&] { return s->heartbeatMs() == 500; });
    EXPECT_EQ(500, s->heartbeatMs());
    EXPECT_EQ(600000, s->lostMs());
    ++round;
  }
  // Every row announced type 448 and was accepted.
  EXPECT_EQ((std::vector<int>{448, 448, 448}), owner.types());
}

TEST_F(ConnectorPeerTest, ARefusedClientIsToldAndDropped) {
  owner.accept = [](Connection*, int) { return false; };
  const uint16_t port = listen();
  auto peer = TestPeer::connect(port, TestPki::clientContext(TestPki::shared().ca().cert));
  // A refusal is answered with C_AUTHFAIL and no completion, then the socket is closed.
  ASSERT_TRUE(peer->waitForCommand(C_AUTHFAIL));
  EXPECT_TRUE(peer->waitClosed());
  EXPECT_EQ(0u, peer->received().count(C_COMPLETE));
}

TEST_F(ConnectorPeerTest, APlainConnectorSpeaksWithoutTls) {
  const uint16_t port = listen(Connector::kPlain);
  // A null context makes the peer speak plain TCP, matching kPlain.
  auto peer = TestPeer::connect(port, nullptr);
  ASSERT_TRUE(peer->waitForCommand(C_COMPLETE));
  peer->sendFrame(5, itemsOf("plain"));
  ASSERT_TRUE(owner.listener.waitForMessages(1));
  EXPECT_EQ((std::vector<std::string>{"plain"}), owner.listener.messages()[0].items);
}

TEST_F(ConnectorPeerTest, AClientThatNeverAnnouncesIsDroppedByTheLostTimer) {
  // This fixture saves no settings itself, so the test restores what it changes.
  ComsSettings saved = comsSettings();
  comsSettings().lostMs = 300;
  const uint16_t port = listen();
  PeerOptions options;
  options.greeting.send = false;
  auto peer = TestPeer::connect(port, TestPki::clientContext(TestPki::shared().ca().cert),
                                "localhost", options);
  EXPECT_TRUE(peer->waitClosed(5000));
  // No type was ever accepted: the connection ended before any announcement arrived.
  EXPECT_TRUE(owner.types().empty());
  comsSettings() = saved;
}

}  // namespace
}  // namespace tessary::testing
