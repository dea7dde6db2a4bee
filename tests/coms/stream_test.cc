// Blocking TLS streams end to end over loopback: a StreamConnector accepts,
// a client StreamConnection connects, and items cross in both directions.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "coms/coms_settings.h"
#include "coms/stream_connection.h"
#include "coms/stream_connector.h"
#include "core/error_codes.h"
#include "support/scratch_dir.h"
#include "support/test_pki.h"

namespace tessary {
namespace {

using testing::TestCredential;
using testing::TestPki;
using Clock = std::chrono::steady_clock;

// Keeps every connection accepted on the listening thread for the test.
class AcceptQueue : public StreamConnectorListener {
 public:
  // Runs on the connector's listening thread. The connection is built before the lock is taken, so
  // constructing it never holds the queue lock that next() waits on.
  void streamAccepted(StreamConnector* connector, int socket, const char* peer) override {
    auto connection = std::make_unique<StreamConnection>(connector, socket, peer);
    std::lock_guard<std::mutex> hold(_lock);
    _accepted.push_back(std::move(connection));
    // notify_all wakes any next() caller. The wait predicate re-checks the deque, so a notify with
    // no waiter is harmless.
    _arrived.notify_all();
  }

  // The next accepted connection; null when none comes in time.
  std::unique_ptr<StreamConnection> next() {
    std::unique_lock<std::mutex> hold(_lock);
    // The predicate also covers a connection that arrived before the wait began. After 20 seconds
    // with nothing queued, null is returned so a test can fail on ASSERT_NE instead of hanging.
    if (!_arrived.wait_for(hold, std::chrono::seconds(20), [&] { return !_accepted.empty(); }))
      return nullptr;
    auto connection = std::move(_accepted.front());
    _accepted.pop_front();
    return connection;
  }

 private:
  std::mutex _lock;
  std::condition_variable _arrived;
  // FIFO: next() hands connections out in the order streamAccepted queued them.
  std::deque<std::unique_ptr<StreamConnection>> _accepted;
};

// A listening server presenting `identity`; the queue outlives the
// connector, whose thread fills it.
struct Server {
  explicit Server(const TestCredential& identity)
      : connector(&queue, identity.cert, identity.key) {}
  // Declared before connector, so it is built first and destroyed after it. Swapping these two
  // members would let the listening thread push into a queue that no longer exists.
  AcceptQueue queue;
  StreamConnector connector;
  // The bound port as a decimal string, the form that bind() and the StreamConnection constructor
  // take as a service.
  std::string port() const { return std::to_string(connector.boundPort()); }
};

class StreamTest : public testing::ScratchDirTest {
 protected:
  // Ignored for the whole suite so that a write to a socket whose peer has closed returns an error
  // rather than killing the test process.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

  void SetUp() override {
    ScratchDirTest::SetUp();
    // Copied so that TearDown restores every setting a test changes here or in a subclass, such as
    // caFile, bindRetryMs, bindAttempts and lostMs.
    saved = comsSettings();
    std::filesystem::path ca = dir / "ca.pem";
    // The shared test CA is written into the scratch dir and becomes the trusted CA file, so
    // clients accept pki.server() and reject the untrusted, expired and wrong-host servers.
    ASSERT_TRUE(TestPki::writeCertPem(ca, pki.ca().cert));
    comsSettings().caFile = ca.string();
  }
  void TearDown() override { comsSettings() = saved; }

  // A server on an ephemeral port with `identity`.
  std::unique_ptr<Server> listen(const TestCredential& identity) {
    auto server = std::make_unique<Server>(identity);
    // "0" asks for an ephemeral port, and boundPort() then reports the one chosen. EXPECT is used
    // because ASSERT cannot return from a function with a value.
    EXPECT_EQ(server->connector.bind("0"), 0);
    EXPECT_GT(server->connector.boundPort(), 0);
    return server;
  }

  const TestPki& pki = TestPki::shared();
  ComsSettings saved;
};

// A connected client and the server's side of the same stream.
struct Link {
  std::unique_ptr<Server> server;
  std::unique_ptr<StreamConnection> client;
  std::unique_ptr<StreamConnection> accepted;
};

class StreamLinkTest : public StreamTest {
 protected:
  // With no clientIdentity the client sends no certificate. Every link announces kFileTransferType
  // and dials "localhost", which the server certificate must match.
  Link connect(const TestCredential* clientIdentity = nullptr) {
    Link link;
    link.server = listen(pki.server());
    link.client = std::make_unique<StreamConnection>(
        "localhost", link.server->port().c_str(), clientIdentity ? clientIdentity->cert : nullptr,
        clientIdentity ? clientIdentity->key : nullptr, StreamConnection::kFileTransferType);
    EXPECT_EQ(link.client->connect(), 0);
    // The server side comes through the listening thread, so it is taken from the queue after
    // connect() returns. It is null if nothing arrives within 20 seconds.
    link.accepted = link.server->queue.next();
    EXPECT_NE(link.accepted, nullptr);
    return link;
  }
};

TEST_F(StreamLinkTest, ClientAnnouncesItsTypeAndSeesTheServersCertificate) {
  Link link = connect();
  ASSERT_NE(link.accepted, nullptr);
  EXPECT_TRUE(link.client->connected());
  EXPECT_TRUE(link.accepted->connected());
  EXPECT_EQ(link.accepted->streamType(), StreamConnection::kFileTransferType);
  EXPECT_NE(link.client->peerCertificate(), nullptr);
  // The accepted side is named "S-" plus the peer address, and the client "C-" plus host:port as
  // dialled.
  EXPECT_EQ(std::string(link.accepted->name()), "S-127.0.0.1");
  EXPECT_EQ(std::string(link.client->name()), "C-localhost:" + link.server->port());
}

TEST_F(StreamLinkTest, ClientCertificateIsSeenByTheAcceptedSideOnlyWhenSent) {
  struct Case {
    const char* name;
    bool sendCertificate;
  };
  for (const Case& c : {Case{"without", false}, Case{"with", true}}) {
    SCOPED_TRACE(c.name);
    Link link = connect(c.sendCertificate ? &pki.client() : nullptr);
    ASSERT_NE(link.accepted, nullptr);
    ASSERT_TRUE(link.accepted->connected());
    if (!c.sendCertificate) {
      EXPECT_EQ(link.accepted->peerCertificate(), nullptr);
    } else {
      ASSERT_NE(link.accepted->peerCertificate(), nullptr);
      // X509_cmp returns 0 only for equal certificates, so the accepted side holds exactly the
      // certificate the client sent.
      EXPECT_EQ(X509_cmp(link.accepted->peerCertificate(), pki.client().cert), 0);
    }
  }
}

// Items of every kind and of sizes around the 16 KiB read buffers.
struct ItemCase {
  // write runs on the sending end and check on the receiving end, in the same case order.
  const char* name;
  std::function<void(MessageBase*)> write;
  std::function<void(MessageBase*)> check;
};

// Byte i is (i*31+7) mod 256, so i=0 gives 7, i=1 gives 38 and i=9 gives 30. Because 31 is odd,
// each run of 256 bytes holds every value once, so a shifted or dropped byte shows up as a
// mismatch.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return s;
}

// Writer and checker both regenerate the data from n, so only the length is captured. readBytes
// allocates the buffer, which is handed back with freeBytes.
ItemCase bytesCase(const char* name, size_t n) {
  return {name, [n](MessageBase* m) { m->writeBytes(static_cast<unsigned>(n), pattern(n).data()); },
          [n](MessageBase* m) {
            unsigned len = 0;
            char* data = nullptr;
            ASSERT_EQ(m->readBytes(len, data), 0) << "error " << m->getError();
            EXPECT_EQ(std::string(data, len), pattern(n));
            MessageBase::freeBytes(data);
          }};
}

// Small typed items come first, then byte blocks just under, exactly at and far beyond 16384, then
// an int32 that shows the stream is still aligned after the large items.
std::vector<ItemCase> itemCases() {
  return {
      {"int32", [](MessageBase* m) { m->writeInt32(-123456); },
       [](MessageBase* m) {
         int v = 0;
         ASSERT_EQ(m->readInt32(v), 0);
         EXPECT_EQ(v, -123456);
       }},
      {"int64", [](MessageBase* m) { m->writeInt64(1LL << 40); },
       [](MessageBase* m) {
         long long v = 0;
         ASSERT_EQ(m->readInt64(v), 0);
         EXPECT_EQ(v, 1LL << 40);
       }},
      {"bool and double",
       [](MessageBase* m) {
         m->writeBool(true);
         m->writeDouble(2.5);
       },
       [](MessageBase* m) {
         bool b = false;
         double d = 0;
         ASSERT_EQ(m->readBool(b), 0);
         ASSERT_EQ(m->readDouble(d), 0);
         EXPECT_TRUE(b);
         EXPECT_EQ(d, 2.5);
       }},
      {"string", [](MessageBase* m) { m->writeString("h\xc3\xa9llo"); },
       [](MessageBase* m) {
         char* s = nullptr;
         ASSERT_EQ(m->readString(s), 0);
         EXPECT_STREQ(s, "h\xc3\xa9llo");
         MessageBase::freeString(s);
       }},
      {"string array",
       [](MessageBase* m) {
         // The writer takes a null-terminated list that includes an empty string, and the reader
         // must get back a null-terminated array of the same entries.
         const char* list[] = {"a", "", "ccc", nullptr};
         m->writeStringArray(list);
       },
       [](MessageBase* m) {
         char** list = nullptr;
         ASSERT_EQ(m->readStringArray(list), 0);
         ASSERT_NE(list, nullptr);
         EXPECT_STREQ(list[0], "a");
         EXPECT_STREQ(list[1], "");
         EXPECT_STREQ(list[2], "ccc");
         EXPECT_EQ(list[3], nullptr);
         MessageBase::freeStringArray(list);
       }},
      bytesCase("empty bytes", 0),
      bytesCase("bytes ending near a buffer's end", 16384 - 70),
      bytesCase("bytes of one buffer", 16384),
      bytesCase("bytes across many buffers", 100000),
      {"int32 after the large items", [](MessageBase* m) { m->writeInt32(7); },
       [](MessageBase* m) {
         int v = 0;
         ASSERT_EQ(m->readInt32(v), 0);
         EXPECT_EQ(v, 7);
       }},
  };
}

// Writes every case on `from` while another thread reads them on `to`: the
// large items do not fit in the socket buffers.
void roundTrip(StreamConnection* from, StreamConnection* to) {
  std::vector<ItemCase> cases = itemCases();
  // The reader starts before any writing. The large items do not fit in the socket buffers, so
  // writing everything first on one thread would block with nobody draining.
  std::thread reader([&] {
    for (const ItemCase& c : cases) {
      SCOPED_TRACE(c.name);
      c.check(to->incoming());
    }
  });
  for (const ItemCase& c : cases) c.write(from->outgoing());
  reader.join();
  // Checked after join, once both ends have finished every case.
  EXPECT_EQ(from->outgoing()->getError(), 0);
  EXPECT_EQ(to->incoming()->getError(), 0);
}

TEST_F(StreamLinkTest, ItemsRoundTripInBothDirections) {
  Link link = connect();
  ASSERT_NE(link.accepted, nullptr);
  {
    SCOPED_TRACE("client to server");
    roundTrip(link.client.get(), link.accepted.get());
  }
  {
    SCOPED_TRACE("server to client");
    roundTrip(link.accepted.get(), link.client.get());
  }
}

TEST_F(StreamLinkTest, ReadingPastTheEndOfAClosedStreamFails) {
  Link link = connect();
  ASSERT_NE(link.accepted, nullptr);
  link.accepted->outgoing()->writeInt32(5);
  // Only the server's write half is closed after one item, so the client can read the 5 and then
  // reaches end of stream.
  link.accepted->shutdownWrite();
  int v = 0;
  EXPECT_EQ(link.client->incoming()->readInt32(v), 0);
  EXPECT_EQ(v, 5);
  // The read past the end returns -1, leaves a nonzero error on the message and marks the client
  // not connected. A raw read() afterwards also returns -1.
  EXPECT_EQ(link.client->incoming()->readInt32(v), -1);
  EXPECT_NE(link.client->incoming()->getError(), 0);
  EXPECT_FALSE(link.client->connected());
  EXPECT_EQ(link.client->read(reinterpret_cast<char*>(&v), 4), -1);
  EXPECT_EQ(link.client->writeBytes("x", 1), 0);
}

// The pace is checked with wide margins: the machine may be loaded.
TEST_F(StreamLinkTest, FlowLimitPacesTheWriter) {
  Link link = connect();
  ASSERT_NE(link.accepted, nullptr);
  // The reader starts first so the paced writes are drained as they go.
  std::thread reader([&] { bytesCase("paced", 1000).check(link.accepted->incoming()); });
  link.client->outgoing()->setFlowLimit(8);  // 100 bytes per 100-ms slice
  EXPECT_DOUBLE_EQ(link.client->outgoing()->flowLimit(), 100);
  auto start = Clock::now();
  bytesCase("paced", 1000).write(link.client->outgoing());
  // At 100 bytes per 100-ms slice, 1000 payload bytes need about ten slices, roughly one second.
  // That is the reason for the 0.7 s floor, while the 3 s ceiling allows for a loaded machine.
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  reader.join();
  EXPECT_EQ(link.client->outgoing()->getError(), 0);
  EXPECT_GE(seconds, 0.7);
  EXPECT_LE(seconds, 3.0);
}

TEST_F(StreamLinkTest, AVeryLowFlowLimitStillMakesProgress) {
  Link link = connect();
  ASSERT_NE(link.accepted, nullptr);
  link.client->outgoing()->setFlowLimit(0.001);  // far below a byte per slice
  auto start = Clock::now();
  link.client->outgoing()->writeInt32(42);  // 5 bytes: one a slice
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  int v = 0;
  EXPECT_EQ(link.accepted->incoming()->readInt32(v), 0);
  EXPECT_EQ(v, 42);
  // Five bytes at one per 100-ms slice is about half a second, and the 5 s bound fails the test if
  // the writer stalls.
  EXPECT_LE(seconds, 5.0);
}

// A server the client must not trust: connect() fails with a TLS error and
// the accepted side never gets a stream.
TEST_F(StreamTest, HandshakeFailuresReturnAnErrorAndPassNoItem) {
  struct Case {
    const char* name;
    // A pointer to a const member function of TestPki, so each case picks its server identity; it
    // is called as (pki.*c.identity)().
    const TestCredential& (TestPki::*identity)() const;
    const char* host;
  };
  const Case cases[] = {
      {"untrusted CA", &TestPki::untrustedServer, "localhost"},
      {"expired certificate", &TestPki::expiredServer, "localhost"},
      {"wrong host name", &TestPki::wrongHostServer, "localhost"},
      {"wrong host name, by address", &TestPki::wrongHostServer, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Server> server = listen((pki.*c.identity)());
    StreamConnection client(c.host, server->port().c_str(), nullptr, nullptr,
                            StreamConnection::kFileTransferType);
    // A failed handshake returns kComsNotConnected from connect().
    EXPECT_EQ(client.connect(), kComsNotConnected);
    EXPECT_FALSE(client.connected());
    // Writing on the failed connection sends nothing and records kComsNotConnected as the
    // message's error.
    client.outgoing()->writeInt32(1);
    EXPECT_EQ(client.outgoing()->getError(), kComsNotConnected);
    // The server still queues a connection for the failed handshake. It is not connected and its
    // streamType is -1, meaning no type was read.
    std::unique_ptr<StreamConnection> accepted = server->queue.next();
    ASSERT_NE(accepted, nullptr);
    EXPECT_FALSE(accepted->connected());
    EXPECT_EQ(accepted->streamType(), -1);
  }
}

TEST_F(StreamTest, ConnectReportsWhatWentWrong) {
  std::unique_ptr<Server> server = listen(pki.server());
  // A port that was just free: nothing listens there.
  int unused = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(unused, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(unused, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string closedPort = std::to_string(ntohs(addr.sin_port));
  ::close(unused);

  struct Case {
    const char* host;
    std::string service;
    int expected;
  };
  const Case cases[] = {
      {"no-such-host.invalid", server->port(), kComsNoSuchHost},
      {"localhost", "no-such-service-here", kComsNoSuchService},
      {"127.0.0.1", closedPort, kComsUnableToConnect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + ":" + c.service);
    StreamConnection client(c.host, c.service.c_str(), nullptr, nullptr, 1);
    EXPECT_EQ(client.connect(), c.expected);
    EXPECT_FALSE(client.connected());
  }
}

TEST_F(StreamLinkTest, AnAcceptedStreamRefusesToConnect) {
  Link link = connect();
  ASSERT_NE(link.accepted, nullptr);
  // A connection made from an accepted socket returns kComsRefusedByServer from connect() and
  // keeps its current stream.
  EXPECT_EQ(link.accepted->connect(), kComsRefusedByServer);
  EXPECT_TRUE(link.accepted->connected());
}

// ---- the connector

int holdPort(int* port) {
  // Holds an ephemeral port on every interface with a listening socket and returns its fd, storing
  // the port in *port. It returns -1 if bind or listen fails, after closing the socket.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

class StreamConnectorTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    // With a 50 ms wait and three attempts, bind on a port that stays held gives up after two
    // waits, about 100 ms.
    comsSettings().bindRetryMs = 50;
    comsSettings().bindAttempts = 3;
  }
};

// A client may try again once the server is up, even after its messages
// failed while it was not connected.
TEST_F(StreamConnectorTest, ConnectSucceedsOnASecondAttempt) {
  int port = 0;
  int holder = holdPort(&port);
  ASSERT_GE(holder, 0);
  ::close(holder);  // nothing listens there now
  std::string service = std::to_string(port);
  StreamConnection client("localhost", service.c_str(), nullptr, nullptr, 6);
  // With nothing listening, connect() returns kComsUnableToConnect and a write then records an
  // error. The same object is used again below, so neither failure leaves it unusable.
  ASSERT_EQ(client.connect(), kComsUnableToConnect);
  client.outgoing()->writeInt32(1);
  ASSERT_NE(client.outgoing()->getError(), 0);

  Server server(pki.server());
  // The server binds the very port the client dials, by its number.
  ASSERT_EQ(server.connector.bind(service.c_str()), 0);
  ASSERT_EQ(client.connect(), 0);
  std::unique_ptr<StreamConnection> accepted = server.queue.next();
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->streamType(), 6);
}

TEST_F(StreamConnectorTest, BindGivesUpOnAPortThatStaysHeld) {
  int port = 0;
  int holder = holdPort(&port);
  ASSERT_GE(holder, 0);
  AcceptQueue queue;
  StreamConnector connector(&queue, pki.server().cert, pki.server().key);
  auto start = Clock::now();
  EXPECT_EQ(connector.bind(std::to_string(port).c_str()), kComsUnableToConnect);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Three attempts with two 50 ms waits between them take about 100 ms; 0.09 leaves room for timer
  // slack.
  EXPECT_GE(seconds, 0.09);  // two waits between three attempts
  // After a failed bind, boundPort() stays 0.
  EXPECT_EQ(connector.boundPort(), 0);
  ::close(holder);
}

TEST_F(StreamConnectorTest, BindSucceedsWhenTheHolderLetsGoInTime) {
  // 100 attempts at 50 ms is about five seconds. The holder lets go after 200 ms, so bind succeeds
  // after about four waits.
  comsSettings().bindAttempts = 100;  // five seconds at most
  int port = 0;
  int holder = holdPort(&port);
  ASSERT_GE(holder, 0);
  std::thread release([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(holder);
  });
  Server server(pki.server());
  EXPECT_EQ(server.connector.bind(std::to_string(port).c_str()), 0);
  release.join();
  // The connector holds the requested port itself, not an ephemeral one.
  EXPECT_EQ(server.connector.boundPort(), port);
  StreamConnection client("localhost", server.port().c_str(), nullptr, nullptr, 3);
  EXPECT_EQ(client.connect(), 0);
  std::unique_ptr<StreamConnection> accepted = server.queue.next();
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->streamType(), 3);
}

TEST_F(StreamConnectorTest, BindRefusesAnUnknownService) {
  AcceptQueue queue;
  StreamConnector connector(&queue, pki.server().cert, pki.server().key);
  EXPECT_EQ(connector.bind("no-such-service-here"), kComsNoSuchService);
}

// The accept runs on the listening thread: a peer that connects and says
// nothing must give it back after the link timeout.
TEST_F(StreamConnectorTest, ASilentPeerDoesNotHoldTheListener) {
  // The handshake on the silent socket gives up after about 300 ms. The listener then queues a
  // connection that is not connected and is free to accept the real client.
  comsSettings().lostMs = 300;
  Server server(pki.server());
  ASSERT_EQ(server.connector.bind("0"), 0);
  // A plain TCP socket that connects and never starts TLS.
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(server.connector.boundPort()));
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::unique_ptr<StreamConnection> dropped = server.queue.next();
  ASSERT_NE(dropped, nullptr);
  EXPECT_FALSE(dropped->connected());
  StreamConnection client("localhost", server.port().c_str(), nullptr, nullptr, 9);
  EXPECT_EQ(client.connect(), 0);
  std::unique_ptr<StreamConnection> accepted = server.queue.next();
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->streamType(), 9);
  ::close(silent);
}

// Counts the entries under /proc/self/task, one per thread, skipping "." and "..". It returns -1
// if the directory cannot be opened.
int threadCount() {
  int n = 0;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++n;
  }
  closedir(dir);
  return n;
}

TEST_F(StreamConnectorTest, StopsCleanlyAndClosesThePort) {
  {
    // A first thread makes a sanitizer start threads of its own; count after.
    Server warmUp(pki.server());
    ASSERT_EQ(warmUp.connector.bind("0"), 0);
  }
  int before = threadCount();
  std::string port;
  {
    Server server(pki.server());
    ASSERT_EQ(server.connector.bind("0"), 0);
    port = server.port();
    // bind() adds exactly one thread, the listening thread.
    EXPECT_EQ(threadCount(), before + 1);
    StreamConnection client("127.0.0.1", port.c_str(), nullptr, nullptr, 1);
    EXPECT_EQ(client.connect(), 0);
    EXPECT_NE(server.queue.next(), nullptr);
  }
  // Destroying the Server stopped its listening thread, so the count is back where it was.
  EXPECT_EQ(threadCount(), before);
  StreamConnection late("127.0.0.1", port.c_str(), nullptr, nullptr, 1);
  // The port is closed once the connector is gone, so a new client is refused.
  EXPECT_EQ(late.connect(), kComsUnableToConnect);
}

}  // namespace
}  // namespace tessary
