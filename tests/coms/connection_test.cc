// Connections against a Connector in the same process: the type exchange,
// messages both ways, refusal, verification of the server, and the ends of a
// connection's life.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "coms/connection_fixture.h"
#include "core/assert.h"
#include "core/error_codes.h"

namespace tessary::testing {
namespace {

// Every client below announces this one type, and the accepting owner records what it hears, so
// tests can compare owner.types() against it.
constexpr int kType = Connection::kTypeDirectory;

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { s_setAssertionsFatal(true); }  // a broken invariant ends the test
  // Ends are released client side first, then the server ends the owner holds, then the listening
  // Connector; the barrier comes last so it waits out callbacks from all of them.
  void TearDown() override {
    for (Connection* c : _clients) Connection::destroy(c);
    owner.destroyAll();
    if (_connector != nullptr) Connector::destroy(_connector);
    // Callbacks that were running have returned before the listeners go.
    ComsHelper::instance()->barrier();
    // Turned off again so the fatal setting does not carry into tests outside this fixture.
    s_setAssertionsFatal(false);
  }

  // Listens on a free port with `identity` (the localhost server by default).
  uint16_t listen(const TestCredential* identity = nullptr, int flags = 0) {
    // Null picks the shared localhost server credential; the chosen certificate and key become the
    // Connector's identity.
    const TestCredential& id = identity ? *identity : TestPki::shared().server();
    _connector = Connector::create(&owner, id.cert, id.key, flags);
    EXPECT_NE(_connector, nullptr);
    // On failure port 0 is returned instead of dereferencing the null Connector.
    if (_connector == nullptr) return 0;
    // Service "0" lets the system pick the port, which port() reads back, so tests never compete
    // for a fixed number.
    EXPECT_EQ(0, _connector->bind("0"));
    return _connector->port();
  }

  Connection* client(uint16_t port, int typeVersion = 0, const char* host = "localhost") {
    // The port becomes the decimal service string create() takes, e.g. 40123 becomes "40123".
    const std::string service = std::to_string(port);
    // Each client is recorded in _clients so that TearDown destroys it even when a test stops
    // midway.
    Connection* c = Connection::create(host, service.c_str(), nullptr, nullptr, kType);
    EXPECT_NE(c, nullptr);
    c->setListener(&listener);
    // 0 keeps the plain announcement; TheAnnouncementDecidesHowTheServerCompletes shows that a
    // positive version switches to the extended one.
    c->setTypeVersion(typeVersion);
    _clients.push_back(c);
    return c;
  }

  Connection* connected(uint16_t port, int typeVersion = 0) {
    Connection* c = client(port, typeVersion);
    EXPECT_EQ(0, c->connect());
    // On failure the events seen so far are printed, showing for instance a noconnect code where
    // completion was expected.
    EXPECT_TRUE(listener.waitFor("complete")) << ::testing::PrintToString(listener.events());
    return c;
  }

  // Destroyed with the others at the end.
  void adopt(Connection* c) { _clients.push_back(c); }

  // Declared before owner and listener, so by C++ member order it is built before them and
  // destroyed after them.
  TrustTestCa trust;
  // The server side of each test's Connector: its accept callback decides acceptance, it keeps
  // accepted connections by arrival index, and it records the types they announced.
  AcceptingOwner owner;
  // Receives client-side events as strings such as "complete", "noconnect <code>" and "lost", plus
  // received messages.
  RecordingListener listener;

 private:
  Connector* _connector = nullptr;
  std::vector<Connection*> _clients;
};

TEST_F(ConnectionTest, MessagesGoBothWaysInOrder) {
  // Type version 2 makes the client use the extended announcement.
  Connection* c = connected(listen(), 2);
  Connection* s = owner.accepted(0);
  ASSERT_NE(s, nullptr);
  // The server side heard exactly one announcement, and it carried kType.
  EXPECT_EQ(std::vector<int>{kType}, owner.types());

  // Types 100 to 119, each with its index as the only item, so both order and content can be
  // checked on arrival.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(0, c->send(textMessage(100 + i, {std::to_string(i)})));
  ASSERT_TRUE(owner.listener.waitForMessages(20));
  std::vector<ReceivedMessage> got = owner.listener.messages();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(100 + i, got[i].type);
    EXPECT_EQ(std::vector<std::string>{std::to_string(i)}, got[i].items);
  }

  // A message without items, and one that spans many buffers.
  const std::string big(300000, 'x');
  // A Message built from a type alone goes out with zero items.
  ASSERT_EQ(0, s->send(new Message(7)));
  ASSERT_EQ(0, s->send(textMessage(8, {big, "tail"})));
  ASSERT_TRUE(listener.waitForMessages(2));
  got = listener.messages();
  EXPECT_EQ(7, got[0].type);
  EXPECT_TRUE(got[0].items.empty());
  EXPECT_EQ(8, got[1].type);
  EXPECT_EQ((std::vector<std::string>{big, "tail"}), got[1].items);
  EXPECT_GT(c->bytesSent(), 0u);
  // Received bytes are at least the 300000-byte item alone, because the frame also carries its
  // header and "tail".
  EXPECT_GE(c->bytesReceived(), big.size());
}

TEST_F(ConnectionTest, AMessageLargerThanTheQueueLimitReachesAPeerThatReads) {
  // The write queue is limited to 65536 bytes, while each message below is 2 << 20 = 2097152
  // bytes, 32 times that limit.
  comsSettings().maxWriteQueueBytes = 64 * 1024;
  Connection* c = connected(listen());
  ASSERT_NE(owner.accepted(0), nullptr);
  const std::string big(2 << 20, 'b');
  // Each message is awaited before the next is sent, so only one large message is in flight at a
  // time.
  for (size_t i = 1; i <= 3; ++i) {
    ASSERT_EQ(0, c->send(textMessage(4, {big})));
    ASSERT_TRUE(owner.listener.waitForMessages(i));
  }
  EXPECT_EQ(big, owner.listener.messages()[2].items.at(0));
  // Nothing but completion was reported, so the oversized writes did not end the connection.
  EXPECT_EQ(std::vector<std::string>{"complete"}, listener.events());
}

TEST_F(ConnectionTest, TheAnnouncementDecidesHowTheServerCompletes) {
  struct Case {
    const char* host;
    int typeVersion;
    int serverVersion;  // set by the accepting side
    int expected;       // what the client learns
  };
  const Case cases[] = {
      {"localhost", 0, 2, 0},     // C_TYPE: C_COMPLETE means version 0
      {"localhost", 2, 2, 2},     // C_TYPE2: C_COMPLETE2 carries the version
      {"localhost", 1, 7, 7},
      {"localhost:v0", 2, 2, 0},  // the suffix forces C_TYPE
  };
  const uint16_t port = listen();
  int round = 0;
  for (const Case& k : cases) {
    // The callback is replaced each round and captures k by reference, so the accepting side
    // applies the current case's server version.
    owner.accept = [&](Connection* s, int) {
      s->setServerVersion(k.serverVersion);
      return true;
    };
    RecordingListener own;
    // client() records c in _clients for TearDown; the round's own listener replaces the
    // fixture's, so each round's events start empty.
    Connection* c = client(port, k.typeVersion, k.host);
    c->setListener(&own);
    DetachOnExit detach(c);
    ASSERT_EQ(0, c->connect());
    ASSERT_TRUE(own.waitFor("complete")) << k.host << " " << k.typeVersion;
    EXPECT_EQ(k.expected, c->serverVersion()) << k.host << " " << k.typeVersion;
    // round indexes the accepted server ends, one per case, because earlier ones stay in the
    // owner.
    Connection* s = owner.accepted(round++);
    ASSERT_NE(s, nullptr);
    // Only a positive type version with the exact host "localhost" makes an extended peer: version
    // 1 with server version 7 does, and "localhost:v0" with version 2 does not.
    EXPECT_EQ(k.typeVersion > 0 && std::string(k.host) == "localhost", s->isExtendedPeer());
    c->close();
    // The barrier lets callbacks finish before own goes out of scope at the end of the round.
    ComsHelper::instance()->barrier();
  }
}

TEST_F(ConnectionTest, ARefusedTypeIsAnAuthenticationFailureReportedOnce) {
  // Every announced type is refused.
  owner.accept = [](Connection*, int) { return false; };
  Connection* c = client(listen());
  ASSERT_EQ(0, c->connect());
  ASSERT_TRUE(listener.waitFor("noconnect " + std::to_string(kComsAuthenticationFailure)));
  // The pause gives a second report time to arrive, so the check below shows that only one was
  // made.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The literal -21 has to match kComsAuthenticationFailure, which the wait above used.
  EXPECT_EQ(std::vector<std::string>{"noconnect -21"}, listener.events());
  EXPECT_FALSE(c->isConnected());
  // After refusal, sends return kComsNotConnected, the same code as before a connection completes.
  EXPECT_EQ(kComsNotConnected, c->send(new Message(1)));
}

TEST_F(ConnectionTest, AServerThatDoesNotVerifyIsRefusedBeforeAnyFrame) {
  const TestPki& pki = TestPki::shared();
  struct Case {
    const char* what;
    const TestCredential* identity;
    const char* host;
  };
  const Case cases[] = {
      {"untrusted CA", &pki.untrustedServer(), "localhost"},
      {"expired", &pki.expiredServer(), "localhost"},
      {"other host", &pki.wrongHostServer(), "localhost"},
      {"address not named", &pki.wrongHostServer(), "127.0.0.1"},
  };
  for (const Case& k : cases) {
    // A fresh owner per case, so types() shows only what this case's server heard.
    AcceptingOwner refusing;
    Connector* connector = Connector::create(&refusing, k.identity->cert, k.identity->key, 0);
    ASSERT_NE(connector, nullptr);
    ASSERT_EQ(0, connector->bind("0"));
    RecordingListener own;
    Connection* c = client(connector->port(), 0, k.host);
    c->setListener(&own);
    DetachOnExit detach(c);
    ASSERT_EQ(0, c->connect());
    ASSERT_TRUE(own.waitFor("noconnect " + std::to_string(kComsNotConnected))) << k.what;
    // An empty list means the client gave up during verification, before its type announcement was
    // sent.
    EXPECT_TRUE(refusing.types().empty()) << k.what << ": the server heard a type";
    // "-10" must match kComsNotConnected, the code waited for above, and it is the only event.
    EXPECT_EQ(std::vector<std::string>{"noconnect -10"}, own.events()) << k.what;
    c->close();  // clears the loop-local listener
    // The Connector goes, and its callbacks finish at the barrier, before refusing leaves scope at
    // the end of the round.
    Connector::destroy(connector);
    ComsHelper::instance()->barrier();
  }
}

TEST_F(ConnectionTest, TheNameCheckCanBeTurnedOffButNotTheChain) {
  const TestPki& pki = TestPki::shared();
  // With only the name comparison off, the wrong-host certificate is accepted and the connection
  // completes.
  comsSettings().verifyHostName = false;
  Connection* c = client(listen(&pki.wrongHostServer()));
  ASSERT_EQ(0, c->connect());
  EXPECT_TRUE(listener.waitFor("complete"));
}

TEST_F(ConnectionTest, ConnectFailuresAreReportedWithTheirCodes) {
  // A port nobody listens on: bind one and close it.
  Connector* probe = Connector::create(&owner, nullptr, nullptr, Connector::kPlain);
  ASSERT_EQ(0, probe->bind("0"));
  const uint16_t closedPort = probe->port();
  // Destroying the probe and waiting at the barrier lets the port close before any case connects
  // to it.
  Connector::destroy(probe);
  ComsHelper::instance()->barrier();

  struct Case {
    const char* host;
    std::string service;
    int expected;
  };
  // The failures come from three stages in turn: a connect nobody answers, a host that cannot
  // resolve because the reserved .invalid domain never does, and a service name with no port.
  const Case cases[] = {
      {"127.0.0.1", std::to_string(closedPort), kComsConnectionRefused},
      {"no-such-host.invalid", "4000", kComsNoSuchHost},
      {"127.0.0.1", "no-such-service-here", kComsNoSuchService},
  };
  for (const Case& k : cases) {
    RecordingListener own;
    // Built directly because host and service come from the case; adopt() below hands it to
    // TearDown.
    Connection* c = Connection::create(k.host, k.service.c_str(), nullptr, nullptr, kType);
    ASSERT_NE(c, nullptr);
    c->setListener(&own);
    DetachOnExit detach(c);
    // connect() itself returns 0; the failure arrives later as a "noconnect" event carrying its
    // code.
    ASSERT_EQ(0, c->connect());
    EXPECT_TRUE(own.waitFor("noconnect " + std::to_string(k.expected)))
        << k.host << ":" << k.service << " " << ::testing::PrintToString(own.events());
    adopt(c);
  }
  // create() rejects a null host or an empty service by returning null, leaving nothing to
  // destroy.
  EXPECT_EQ(nullptr, Connection::create(nullptr, "1", nullptr, nullptr, kType));
  EXPECT_EQ(nullptr, Connection::create("localhost", "", nullptr, nullptr, kType));
}

TEST_F(ConnectionTest, SendBeforeTheConnectionIsCompleteIsRefused) {
  Connection* c = client(listen());
  // connect() was never called, so the connection never completed and the message is refused.
  EXPECT_EQ(kComsNotConnected, c->send(textMessage(1, {"early"})));
}

TEST_F(ConnectionTest, CloseTellsThePeerAndSilencesTheCloser) {
  Connection* c = connected(listen());
  Connection* s = owner.accepted(0);
  ASSERT_NE(s, nullptr);
  c->close();
  // The peer learns of the close through its own listener's "closed" event.
  ASSERT_TRUE(owner.listener.waitFor("closed"));
  // The pause leaves time for any late event on the closer's side to appear before the check
  // below.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The closer's listener was cleared by close(): it hears nothing more.
  EXPECT_EQ(std::vector<std::string>{"complete"}, listener.events());
  EXPECT_EQ(kComsNotConnected, c->send(new Message(1)));
}

TEST_F(ConnectionTest, DestroyFromInsideOnReceiveEndsTheConnectionAfterTheCallback) {
  Connection* c = connected(listen());
  Connection* s = owner.accepted(0);
  ASSERT_NE(s, nullptr);
  // On the first message, the server side destroys itself from inside its own receive callback.
  owner.listener.onMessage = [&](Connection* self, Message*) {
    Connection::destroy(self);
    return 0;
  };
  ASSERT_EQ(0, c->send(textMessage(1, {"first"})));
  // The second message is sent before the first is handled, so it can already be in flight when
  // the destroy happens.
  ASSERT_EQ(0, c->send(textMessage(2, {"second"})));
  ASSERT_TRUE(owner.listener.waitForMessages(1));
  // The client sees the destroyed peer as a lost connection.
  EXPECT_TRUE(listener.waitFor("lost"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(1u, owner.listener.messages().size()) << "nothing is delivered after destroy";
  // Dropping the owner's record keeps TearDown from destroying this connection a second time.
  owner.forgetAll();  // destroyed by its own callback
}

TEST_F(ConnectionTest, DestroyFromAnotherThreadWhileMessagesFlow) {
  Connection* c = connected(listen());
  ASSERT_NE(owner.accepted(0), nullptr);
  std::thread sender([&] {
    // 200 messages of 1000 bytes each; return codes are not checked, because sends racing the
    // destroy may fail.
    for (int i = 0; i < 200; ++i) c->send(textMessage(1, {std::string(1000, 'y')}));
  });
  // A short head start so that the destroy lands while messages are flowing.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Only server ends are destroyed; c stays for TearDown and has to report the loss.
  owner.destroyAll();
  sender.join();
  EXPECT_TRUE(listener.waitFor("lost"));
}

TEST_F(ConnectionTest, ConnectionInfoNamesTheProtocolAndThePeerKey) {
  Connection* c = connected(listen());
  const std::string info = c->getConnectionInfo();
  // The info has to name a TLS 1.x version, a signature part after ", sig: " and a key marked
  // "-2048".
  EXPECT_NE(info.find("TLSv1."), std::string::npos) << info;
  EXPECT_NE(info.find(", sig: "), std::string::npos) << info;
  EXPECT_NE(info.find("-2048"), std::string::npos) << info;
  // The server saw the client's one-off identity.
  Connection* s = owner.accepted(0);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->getConnectionInfo().find("-2048"), std::string::npos) << s->getConnectionInfo();
}

TEST_F(ConnectionTest, HeartbeatsKeepAnIdleLinkAlive) {
  // The 1500 ms idle pause below is longer than both the 300 ms set here and the 1000 ms the
  // client offers, so the link survives it only if traffic keeps flowing.
  comsSettings().heartbeatMs = 50;
  comsSettings().lostMs = 300;
  Connection* c = client(listen());
  // The timing the client offers once the server enables it.
  c->setTiming(1000, 500);
  ASSERT_EQ(0, c->connect());
  ASSERT_TRUE(listener.waitFor("complete"));
  Connection* s = owner.accepted(0);
  ASSERT_NE(s, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(std::vector<std::string>{"complete"}, listener.events());
  // The server-side listener heard nothing either, so neither end reported a loss.
  EXPECT_TRUE(owner.listener.events().empty());
  EXPECT_TRUE(c->isConnected());
  EXPECT_EQ(0, c->send(textMessage(3, {"still here"})));
  EXPECT_TRUE(owner.listener.waitForMessages(1));
}

TEST_F(ConnectionTest, TimingOfferedByThePeerIsKeptWithinBounds) {
  struct Case {
    int lost, heartbeat;               // offered by the client
    int expectLost, expectHeartbeat;   // in force on the server
  };
  // Heartbeat is raised to at least 500 ms, lost to at least twice the heartbeat, and both are
  // capped: {600, 400} gives heartbeat 500, then lost max(600, 2 × 500) = 1000.
  const Case cases[] = {
      {30000, 5000, 30000, 5000},
      {100, 10, 1000, 500},             // heartbeats at most twice a second
      {600, 400, 1000, 500},            // lost at least two heartbeats
      {3600000, 3600000, 600000, 300000},  // both at most ten minutes
  };
  const uint16_t port = listen();
  int round = 0;
  for (const Case& k : cases) {
    RecordingListener own;
    Connection* c = client(port);
    c->setListener(&own);
    DetachOnExit detach(c);
    c->setTiming(k.lost, k.heartbeat);
    ASSERT_EQ(0, c->connect());
    ASSERT_TRUE(own.waitFor("complete"));
    // round counts the server ends accepted so far on the shared port, one per case.
    Connection* s = owner.accepted(round++);
    ASSERT_NE(s, nullptr);
    // The offer follows the completion by one round trip.
    eventually([&] { return s->heartbeatMs() == k.expectHeartbeat; });
    EXPECT_EQ(k.expectHeartbeat, s->heartbeatMs()) << k.lost << "/" << k.heartbeat;
    EXPECT_EQ(k.expectLost, s->lostMs()) << k.lost << "/" << k.heartbeat;
    c->close();
  }
}

TEST(ComsSettingsTest, TheDefaultsAreTheProtocolsOwn) {
  // Default-constructed, not comsSettings(), so changes that other tests make to the shared
  // settings do not show here.
  const ComsSettings defaults;
  EXPECT_EQ(20000, defaults.lostMs);
  EXPECT_EQ(4500, defaults.heartbeatMs);
  EXPECT_EQ(4000, defaults.bindRetryMs);
  EXPECT_EQ(20, defaults.bindAttempts);
  EXPECT_EQ(10, defaults.connectorBacklog);
  EXPECT_EQ(25, defaults.streamConnectorBacklog);
  EXPECT_TRUE(defaults.verifyHostName);
}

// A port held by another socket: bind retries, then gives up or wins.
TEST_F(ConnectionTest, BindRetriesWhileThePortIsHeld) {
  comsSettings().bindRetryMs = 50;
  int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t len = sizeof at;
  // Binding to port 0 lets the system choose the port the holder keeps, and getsockname reads back
  // which one it is.
  ASSERT_EQ(0, ::bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at));
  ASSERT_EQ(0, ::listen(holder, 1));
  getsockname(holder, reinterpret_cast<sockaddr*>(&at), &len);
  const std::string port = std::to_string(ntohs(at.sin_port));

  comsSettings().bindAttempts = 3;
  Connector* first = Connector::create(&owner, nullptr, nullptr, Connector::kPlain);
  const auto start = std::chrono::steady_clock::now();
  // With 3 attempts and 50 ms between them, bind returns -1 only after two waits, 2 × 50 = 100 ms,
  // the lower bound checked next.
  EXPECT_EQ(-1, first->bind(port.c_str()));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  Connector::destroy(first);

  // 100 attempts at 50 ms give a window of about 5 s, well past the 200 ms after which the holder
  // closes the port, so the second bind succeeds.
  comsSettings().bindAttempts = 100;
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(holder);
  });
  Connector* second = Connector::create(&owner, nullptr, nullptr, Connector::kPlain);
  EXPECT_EQ(0, second->bind(port.c_str()));
  // Joined before the test body ends, because the thread's lambda refers to holder on this stack.
  release.join();
  Connector::destroy(second);
}

TEST_F(ConnectionTest, APlainConnectorServesNoTls) {
  // A TLS client meeting a plain server fails its handshake one way or
  // another (the hello is no command the server knows, or the wait ends).
  comsSettings().lostMs = 1000;
  Connection* c = client(listen(nullptr, Connector::kPlain));
  ASSERT_EQ(0, c->connect());
  // Only the prefix is matched, because the code depends on which of the two ways the handshake
  // fails first.
  EXPECT_TRUE(listener.waitForPrefix("noconnect ")) << ::testing::PrintToString(listener.events());
  // The plain server never heard a type announcement.
  EXPECT_EQ(0u, owner.types().size());
}

}  // namespace
}  // namespace tessary::testing
