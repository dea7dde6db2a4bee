// The network client against a directory server of the test's own (a
// Connector speaking the protocol through the same codec): the handshake,
// key pinning, request correlation, partial searches, loss and reconnect,
// and the local names.
#include "dir/net_client_spi.h"

#include <gtest/gtest.h>
#include <openssl/encoder.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "coms/connection_fixture.h"
#include "core/assert.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "dir/asset.h"
#include "dir/class_enumeration.h"
#include "dir/dir_protocol.h"
#include "dir/directory_object.h"
#include "dir/execute_update.h"
#include "dir/future_result.h"
#include "dir/net_client_settings.h"
#include "dir/server_key.h"
#include "dir_test_support.h"
#include "support/test_pki.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name_entry.h"

namespace tessary::testing {
namespace {

// The server half: answers each request with `handler`, or with the
// attributes {"name": the object's id} for M_GET_ATTRIBUTES by default.
class FakeServer : public ConnectorListener, public ConnectionListener {
 public:
  using Handler = std::function<void(Connection*, DirRequest&)>;

  // Binds to port 0 on loopback, so the system picks a free port, which port() reads back.
  explicit FakeServer(const TestCredential& identity = TestPki::shared().server()) {
    _connector = Connector::create(this, identity.cert, identity.key, 0);
    EXPECT_NE(nullptr, _connector);
    EXPECT_EQ(0, _connector->bind("0", "127.0.0.1"));
  }
  ~FakeServer() override { stop(); }

  // Connections are taken out under the lock and destroyed after it is let go, so destruction runs
  // without holding _lock, which newConnection and onReceive also take.
  void stop() {
    std::vector<Connection*> all;
    {
      std::lock_guard<std::mutex> hold(_lock);
      all.swap(_accepted);
    }
    for (Connection* c : all) Connection::destroy(c);
    if (_connector != nullptr) Connector::destroy(_connector);
    _connector = nullptr;
    ComsHelper::instance()->barrier();
  }
  // Drops every accepted connection (the client sees a loss).
  void dropAll() {
    std::vector<Connection*> all;
    {
      std::lock_guard<std::mutex> hold(_lock);
      all.swap(_accepted);
    }
    for (Connection* c : all) Connection::destroy(c);
    ComsHelper::instance()->barrier();
  }
  std::string port() const { return std::to_string(_connector->port()); }
  // The connection accepted last, or none.
  Connection* latest() {
    std::lock_guard<std::mutex> hold(_lock);
    return _accepted.empty() ? nullptr : _accepted.back();
  }

  bool newConnection(Connection* c, int type) override {
    // refuse turns away every connection, as a rejected identity would be. Each accepted
    // connection is counted, so tests can see reconnects.
    if (refuse || type != Connection::kTypeDirectory) return false;
    // Version 1 makes the client skip the domain attributes step, as the handshake cases show.
    c->setServerVersion(version);
    c->setListener(this);
    std::lock_guard<std::mutex> hold(_lock);
    _accepted.push_back(c);
    ++connections;
    return true;
  }
  int onReceive(Connection* c, Message* m) override {
    ++received;
    DirRequest r;
    if (DirProtocol::readRequest(m, &r) != 0) return 0;
    // Domain attribute requests are handled here and never reach ids or the handler. With
    // answerAttributes false they get no answer at all.
    if (r.id == M_DOMAIN_ATTRIBUTES) {
      if (answerAttributes) {
        auto attrs = std::make_unique<Attributes>();
        // A client that completed this step reports 15001 as its ftPort. Otherwise the handshake
        // test expects 14001.
        attrs->setAttribute("ftPort", "15001", 0);
        c->send(DirProtocol::domainAttributes(attrs.get()).release());
      }
      return 0;
    }
    {
      std::lock_guard<std::mutex> hold(_lock);
      // Every request type except domain attributes is recorded here, in arrival order.
      ids.push_back(r.id);
    }
    if (handler) {
      handler(c, r);
    } else if (r.id == M_GET_ATTRIBUTES) {
      answerWithName(c, r);
    }
    return 0;
  }
  void onNoConnect(Connection*, int) override {}
  void onLost(Connection*) override {}
  void onClosed(Connection*) override {}
  void onConnectComplete(Connection*) override {}

  static void answerWithName(Connection* c, const DirRequest& r) {
    Attributes attrs;
    const Any* id = r.object ? r.object->id() : nullptr;
    // A missing or non-text id is answered with an empty name.
    attrs.setAttribute("name", id != nullptr && id->getText() ? id->getText() : "", 0);
    c->send(DirProtocol::attributesReply(r.requestId, &attrs).release());
  }
  std::vector<int> requestIds() {
    std::lock_guard<std::mutex> hold(_lock);
    return ids;
  }

  // Atomic because tests change these fields while the connector's threads read them.
  std::atomic<int> version{2};
  std::atomic<bool> refuse{false};
  std::atomic<bool> answerAttributes{true};
  std::atomic<int> connections{0};
  std::atomic<int> received{0};
  Handler handler;  // set before the client connects

 private:
  Connector* _connector = nullptr;
  std::mutex _lock;
  std::vector<Connection*> _accepted;
  std::vector<int> ids;
};

// "Dacme" matches the domain key each client in these tests is built with.
DirectoryObject objectNamed(const char* id) { return DirectoryObject("Dacme", new Any(id)); }

class NetClientTest : public DirTest {
 protected:
  void SetUp() override {
    // The settings are global. They are saved whole here and restored in TearDown, so the short
    // timings below do not reach other tests.
    saved = netClientSettings();
    NetClientSettings& s = netClientSettings();
    s.connectWaitMs = 5000;
    s.replyWaitMs = 3000;
    s.passMs = 100;
    s.failedPassMs = 200;
    s.domainAttributesWaitMs = 500;
    s.forceResetWaitMs = 3000;
    s_setAssertionsFatal(true);  // a broken invariant ends the test
    // NC_TRACE sends the client's log to stderr, and NC_TRACE_COMS adds the communications layer's
    // debug log.
    if (getenv("NC_TRACE")) {
      setLog("/dev/stderr");
      _debug_netclient = 1;
      if (getenv("NC_TRACE_COMS")) _debug_coms = 1;
      _log_level = 1;
    }
  }
  void TearDown() override {
    // The clients are destroyed first, while the short settings still apply, and only then are the
    // saved settings restored.
    clients.clear();
    netClientSettings() = saved;
    s_setAssertionsFatal(false);
  }

  // A domain provider for the server; the key it expects, when given.
  NetClientSPI* client(FakeServer& server, const ServerKey* key = nullptr,
                       const char* host = "localhost") {
    // A client for domain acme at host and the server's port, with domain key "Dacme" and an
    // optional server key. The fixture owns it, so each test ends it in TearDown.
    clients.push_back(std::make_unique<NetClientSPI>(nullptr, "acme", host,
                                                     server.port().c_str(), nullptr, "Dacme",
                                                     key));
    return clients.back().get();
  }

  int attributeName(NetClientSPI* spi, const char* id, std::string* name) {
    DirectoryObject obj = objectNamed(id);
    Attributes* out = nullptr;
    // out is filled through the reference. held takes ownership whatever code comes back.
    const int code = spi->getAttributes(nullptr, &obj, out);
    std::unique_ptr<Attributes> held(out);
    if (code == 0 && name != nullptr) {
      const char* text = held->getStringAttribute("name");
      *name = text != nullptr ? text : "<none>";
    }
    return code;
  }

  TrustTestCa trust;
  NetClientSettings saved;
  std::vector<std::unique_ptr<NetClientSPI>> clients;
};

TEST_F(NetClientTest, TheHandshakeCompletesWithOrWithoutTheAttributesStep) {
  struct Case {
    int version;
    bool answerAttributes;
    int code;  // of a request made at once
    const char* ftPort;
  };
  const Case cases[] = {
      {2, true, 0, "15001"},           // the domain attributes come, then requests
      {1, true, 0, "14001"},           // an old server: no attributes step
      {2, false, kErrConnectTimeout, "14001"},  // attributes never come: the attempt fails
  };
  for (const Case& c : cases) {
    // Set for each case: a shorter wait keeps the case whose attributes never arrive within 1.5 s.
    netClientSettings().connectWaitMs = 1500;
    FakeServer server;
    server.version = c.version;
    server.answerAttributes = c.answerAttributes;
    NetClientSPI* spi = client(server);
    std::string name;
    EXPECT_EQ(c.code, attributeName(spi, "web1", &name)) << "version " << c.version;
    if (c.code == 0) {
      EXPECT_EQ("web1", name);
    }
    // 14001 is the value expected when no domain attributes arrived, whether the server skipped
    // the step or never answered it.
    EXPECT_EQ(c.ftPort, spi->ftPort());
    // The client is destroyed here, before its server leaves scope at the end of the iteration.
    clients.clear();
  }
}

TEST_F(NetClientTest, ARefusedIdentityFailsRequestsAtOnceAndForGood) {
  FakeServer server;
  server.refuse = true;
  NetClientSPI* spi = client(server);
  EXPECT_EQ(kErrAuthenticationFailure, attributeName(spi, "web1", nullptr));
  const auto start = std::chrono::steady_clock::now();
  // The second call fails within 500 ms, far below connectWaitMs, so the refusal is remembered
  // rather than waited out again.
  EXPECT_EQ(kErrAuthenticationFailure, attributeName(spi, "web1", nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  const int attempts = server.connections.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // No new connection arrives within 700 ms, more than three times failedPassMs, so the client
  // does not try again.
  EXPECT_EQ(attempts, server.connections.load()) << "a refused identity is not retried";
}

TEST_F(NetClientTest, NoServerGivesTheMappedErrorAfterTheWait) {
  netClientSettings().connectWaitMs = 800;
  std::string port;
  {
    // The server is destroyed at the end of the block. Its port is then free, and connections to
    // it are refused.
    FakeServer gone;
    port = gone.port();
  }
  clients.push_back(std::make_unique<NetClientSPI>(nullptr, "acme", "localhost", port.c_str(),
                                                   nullptr, "Dacme", nullptr));
  // After the 800 ms connect wait, the refusal comes back as kErrConnectionRefused.
  EXPECT_EQ(kErrConnectionRefused, attributeName(clients.back().get(), "web1", nullptr));
}

TEST_F(NetClientTest, TheServerKeyMustBeTheOneOnFile) {
  const TestPki& pki = TestPki::shared();
  struct Case {
    const char* what;
    const TestCredential* identity;
    EVP_PKEY* keyOnFile;
    int code;
  };
  // A matching key passes. A different key on file fails with kErrSecurityViolation, and so does a
  // server presenting an EC key while the RSA server key is on file.
  const Case cases[] = {
      {"match", &pki.server(), pki.server().key, 0},
      {"mismatch", &pki.server(), pki.wrongKey(), kErrSecurityViolation},
      {"an EC key", &pki.ecServer(), pki.server().key, kErrSecurityViolation},
  };
  for (const Case& c : cases) {
    netClientSettings().connectWaitMs = 3000;
    FakeServer server(*c.identity);
    ServerKey key(c.keyOnFile);
    NetClientSPI* spi = client(server, &key);
    EXPECT_EQ(c.code, attributeName(spi, "web1", nullptr)) << c.what;
    if (c.code != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // received stays 0, which shows that the client refuses before sending any request.
      EXPECT_EQ(0, server.received.load()) << c.what << ": nothing goes to a refused server";
      // lastError keeps the violation after the call has returned.
      EXPECT_EQ(kErrSecurityViolation, spi->lastError()) << c.what;
    }
    clients.clear();
  }
}

TEST_F(NetClientTest, PublicKeysAreReadInBothPemForms) {
  const TestPki& pki = TestPki::shared();
  // publicKeyPem gives the SubjectPublicKeyInfo form, which toPem must reproduce exactly.
  const std::string spki = TestPki::publicKeyPem(pki.server().key);
  auto fromSpki = ServerKey::fromPem(spki);
  ASSERT_NE(nullptr, fromSpki);
  EXPECT_EQ(spki, fromSpki->toPem()) << "written as SubjectPublicKeyInfo";
  // The same key in the PKCS#1 form.
  BIO* bio = BIO_new(BIO_s_mem());
  // The "type-specific" structure with PEM output writes an RSA key in PKCS#1 form, which the "RSA
  // PUBLIC KEY" check then confirms.
  OSSL_ENCODER_CTX* ctx = OSSL_ENCODER_CTX_new_for_pkey(pki.server().key, EVP_PKEY_PUBLIC_KEY,
                                                        "PEM", "type-specific", nullptr);
  ASSERT_EQ(1, OSSL_ENCODER_to_bio(ctx, bio));
  OSSL_ENCODER_CTX_free(ctx);
  char* data = nullptr;
  // data points into the BIO's own memory, so the text is copied into pkcs1 before BIO_free.
  const long len = BIO_get_mem_data(bio, &data);
  const std::string pkcs1(data, static_cast<size_t>(len));
  BIO_free(bio);
  ASSERT_NE(std::string::npos, pkcs1.find("RSA PUBLIC KEY"));
  auto fromPkcs1 = ServerKey::fromPem(pkcs1);
  ASSERT_NE(nullptr, fromPkcs1);
  // Both forms read to the same key, which is written back in the SPKI form.
  EXPECT_EQ(spki, fromPkcs1->toPem());
  // Text that is not a PEM key gives null.
  EXPECT_EQ(nullptr, ServerKey::fromPem("not a key"));
}

TEST_F(NetClientTest, RepliesReachTheirOwnCallersWhateverTheirOrder) {
  FakeServer server;
  // Holds replies back and sends them in a shuffled order, with an unknown
  // id among them.
  std::mutex held;
  std::vector<std::pair<Connection*, DirRequest*>> waiting;
  // Each request is held until eight are waiting, and the eighth sends the whole batch. Eight
  // threads each make one blocking call at a time, so eight requests are outstanding at once.
  server.handler = [&](Connection* c, DirRequest& r) {
    std::vector<std::pair<Connection*, DirRequest*>> batch;
    {
      std::lock_guard<std::mutex> hold(held);
      // The request is moved into a heap copy, because the reference to r is valid only until
      // onReceive returns.
      waiting.emplace_back(c, new DirRequest(std::move(r)));
      if (waiting.size() < 8) return;
      batch.swap(waiting);
    }
    // The fixed seed makes the shuffled order the same on every run.
    std::shuffle(batch.begin(), batch.end(), std::mt19937(7));
    // An error reply for an id no caller is waiting on goes out first. The callers waiting on the
    // batch must still get their own replies.
    c->send(DirProtocol::errorReply(987654321, kErrObjectNotFound).release());
    for (auto& [conn, req] : batch) {
      // Each reply goes out on the connection its request came in on.
      FakeServer::answerWithName(conn, *req);
      delete req;
    }
  };
  NetClientSPI* spi = client(server);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string id = "o" + std::to_string(t) + "-" + std::to_string(i);
        std::string name;
        // A reply handed to the wrong caller shows up as a name that differs from the id asked
        // for. Eight threads make 50 calls each, 400 in all.
        if (attributeName(spi, id.c_str(), &name) != 0 || name != id) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
}

TEST_F(NetClientTest, ARequestWithoutAReplyTimesOut) {
  netClientSettings().replyWaitMs = 300;
  FakeServer server;
  // The server never answers, so the call ends in kErrTimeout once replyWaitMs of 300 ms has
  // passed.
  server.handler = [](Connection*, DirRequest&) {};  // silent
  NetClientSPI* spi = client(server);
  EXPECT_EQ(kErrTimeout, attributeName(spi, "web1", nullptr));
}

TEST_F(NetClientTest, ServerErrorsAndUnreadableRepliesReachTheCaller) {
  FakeServer server;
  server.handler = [](Connection* c, DirRequest& r) {
    if (r.id == M_GET_ACL) {
      auto m = std::make_unique<Message>(M_ERROR_REPLY);  // no code after the id
      m->writeInt64(r.requestId);
      c->send(m.release());
    } else {
      c->send(DirProtocol::errorReply(r.requestId, kErrPermissionDenied).release());
    }
  };
  NetClientSPI* spi = client(server);
  EXPECT_EQ(kErrPermissionDenied, attributeName(spi, "web1", nullptr));
  DirectoryObject obj = objectNamed("web1");
  Acl* acl = nullptr;
  // The error reply lacks its code. The client reports that as kErrProtocolError rather than
  // passing on a code.
  EXPECT_EQ(kErrProtocolError, spi->getAcl(nullptr, &obj, acl));
}

TEST_F(NetClientTest, PartialSearchesAreAcknowledgedAndKeepTheirOrder) {
  FakeServer server;
  std::atomic<int> acks{0};
  DirectoryEnumeration rows;
  // Seven rows named "0" to "6".
  for (int i = 0; i < 7; ++i) rows.append(new DirNameEntry("host", "name", std::to_string(i).c_str()), nullptr, nullptr);
  server.handler = [&](Connection* c, DirRequest& r) {
    if (r.id == M_SEARCH_PARTIAL_REPLY_OK) {
      const int n = ++acks;
      // The nth acknowledgment sends rows 3n up to min(3n+3, 7). For n=1 that is rows 3 to 5. For
      // n=2 it is row 6 alone, marked last because to reaches 7, so exactly two acknowledgments
      // are needed.
      const size_t from = static_cast<size_t>(n) * 3;
      const size_t to = std::min<size_t>(from + 3, 7);
      c->send(DirProtocol::searchPartialReply(r.requestId, rows, from, to, to == 7).release());
      return;
    }
    ASSERT_EQ(M_SEARCH, r.id);
    EXPECT_STREQ("host", r.entry->getClassName());
    EXPECT_EQ("name", r.filter.value_or("<none>"));
    // The first part holds rows 0 to 2 and is not last, so the client must acknowledge it to get
    // more.
    c->send(DirProtocol::searchPartialReply(r.requestId, rows, 0, 3, false).release());
  };
  NetClientSPI* spi = client(server);
  DirectoryObject base = objectNamed("hosts");
  DirNameEntry filter("host");
  DirectoryEnumeration out;
  // search returns only after the last part. By then out holds all seven rows, in the order sent.
  ASSERT_EQ(0, spi->search(nullptr, nullptr, nullptr, &base, &filter, "name", &out));
  EXPECT_EQ(2, acks.load());
  std::vector<std::string> names;
  while (out.next()) names.push_back(out.getName()->getStringAttributeValue("name"));
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}), names);
}

TEST_F(NetClientTest, ResolveAndListCarryTheirValues) {
  FakeServer server;
  server.handler = [](Connection* c, DirRequest& r) {
    if (r.id == M_RESOLVE) {
      // The resolved object's id is the name value of the entry asked for, so "web1" comes back.
      DirectoryObject child("Dacme", new Any(r.entry->getStringAttributeValue("name")));
      c->send(DirProtocol::resolveReply(r.requestId, &child).release());
    } else if (r.id == M_LIST) {
      ClassEnumeration classes;
      classes.append("host");
      c->send(DirProtocol::listReply(r.requestId, &classes).release());
    }
  };
  NetClientSPI* spi = client(server);
  DirectoryObject root("Dacme", nullptr);
  DirNameEntry e("host", "name", "web1");
  DirectoryObject* out = nullptr;
  ASSERT_EQ(0, spi->resolve(nullptr, nullptr, &root, &e, out));
  std::unique_ptr<DirectoryObject> held(out);
  EXPECT_STREQ("web1", out->id()->getText());
  ClassEnumeration classes;
  ASSERT_EQ(0, spi->list(nullptr, &root, &classes));
  ASSERT_TRUE(classes.next());
  EXPECT_STREQ("host", classes.getClass());
}

TEST_F(NetClientTest, RequestsDuringAnOutageWaitForTheReconnect) {
  FakeServer server;
  NetClientSPI* spi = client(server);
  ASSERT_EQ(0, attributeName(spi, "before", nullptr));
  server.dropAll();
  // Waits until the client has noticed the dropped link.
  ASSERT_TRUE(eventually([&] { return !spi->isConnected(); }));
  std::string name;
  // This request, made during the outage, waits for the reconnect and succeeds. A second accepted
  // connection confirms it went out on a new link.
  EXPECT_EQ(0, attributeName(spi, "after", &name));
  EXPECT_EQ("after", name);
  EXPECT_GE(server.connections.load(), 2);
}

TEST_F(NetClientTest, LocalNamesAnswerWithoutTheServer) {
  FakeServer server;
  NetClientSPI* spi = client(server);
  ASSERT_EQ(0, attributeName(spi, "web1", nullptr));
  const int before = server.received.load();
  // "____connection" and "____this" are answered by the client itself: received does not change.
  DirectoryObject connection = objectNamed("____connection");
  Attributes* out = nullptr;
  ASSERT_EQ(0, spi->getAttributes(nullptr, &connection, out));
  std::unique_ptr<Attributes> info(out);
  EXPECT_TRUE(info->getAttribute("connected")->getBool());
  EXPECT_STREQ("Dacme", info->getStringAttribute("domain"));
  // ipaddr is the server's loopback address, which the client connected to.
  EXPECT_STREQ("127.0.0.1", info->getStringAttribute("ipaddr"));
  DirectoryObject self = objectNamed("____this");
  ASSERT_EQ(0, spi->getAttributes(nullptr, &self, out));
  info.reset(out);
  // ftPort here is the value from the domain attributes step.
  EXPECT_STREQ("15001", info->getStringAttribute("ftPort"));
  EXPECT_EQ(before, server.received.load());
}

TEST_F(NetClientTest, IdlenessFollowsUseAndListeners) {
  // idleMs is cut to 200, so the provider counts as idle after 300 ms unused.
  netClientSettings().idleMs = 200;
  FakeServer server;
  NetClientSPI* spi = client(server);
  ASSERT_EQ(0, attributeName(spi, "web1", nullptr));
  EXPECT_FALSE(spi->isIdle());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(spi->isIdle());
  // A held lock keeps the provider from being idle, even past idleMs.
  spi->addLock();
  EXPECT_FALSE(spi->isIdle()) << "a held provider is never idle";
  spi->removeLock();
  // toString gives JSON with the connection state and the lock count, which is 0 after removeLock.
  const std::string json = spi->toString();
  EXPECT_NE(std::string::npos, json.find("\"connected\": true")) << json;
  EXPECT_NE(std::string::npos, json.find("\"operationLocks\": 0")) << json;
}

TEST_F(NetClientTest, ErrorCodesMapToDirectoryCodes) {
  struct Case {
    int coms;
    int dir;
    const char* text;
  };
  const Case cases[] = {
      {kComsNoRouteToHost, kErrHostUnreachable, "No route to host or host down"},
      {kComsAuthenticationFailure, kErrAuthenticationFailure, "Authentication failure"},
      {kComsConnectionRefused, kErrConnectionRefused, "Connection Refused"},
      {kComsNoSuchHost, kErrHostLookupFailed, "Unable to lookup hostname"},
      {-99, kErrGenericIo, "Unexpected IO Error"},
  };
  for (const Case& c : cases) {
    const char* text = nullptr;
    // The mapping returns the directory code and sets its text. An unknown code such as -99 falls
    // to kErrGenericIo.
    EXPECT_EQ(c.dir, NetClientSPI::mapErrorCode(c.coms, &text));
    EXPECT_STREQ(c.text, text);
  }
}

}  // namespace
}  // namespace tessary::testing

namespace tessary::testing {
namespace {

TEST_F(NetClientTest, AnAssetWithoutAKeyOnFileIsRefused) {
  FakeServer server;
  Asset asset;
  asset.setText(Asset::kId, "a1");
  asset.setText(Asset::kHostname, "localhost");
  asset.setPort(std::stoi(server.port()));
  asset.setFtport(15100);
  // This constructor takes the asset in place of host and port. No key is on file, so the client
  // has nothing to check the server's key against.
  clients.push_back(std::make_unique<NetClientSPI>(nullptr, nullptr, "acme", &asset, "Ha1", nullptr));
  NetClientSPI* spi = clients.back().get();
  // ftPort comes from the asset, 15100, before any connection is made.
  EXPECT_EQ("15100", spi->ftPort());
  EXPECT_EQ(kErrSecurityViolation, attributeName(spi, "web1", nullptr));
  // The refused server gets no request at all.
  EXPECT_EQ(0, server.received.load());
}

TEST_F(NetClientTest, AReplyOnAnotherConnectionIsDropped) {
  netClientSettings().replyWaitMs = 1500;
  FakeServer server;
  std::mutex lock;
  std::vector<int64_t> ids;
  server.handler = [&](Connection*, DirRequest& r) {
    std::lock_guard<std::mutex> hold(lock);
    // Each request id is recorded and never answered, so the caller keeps waiting.
    ids.push_back(r.requestId);  // never answered here
  };
  NetClientSPI* spi = client(server);
  std::thread caller([&] { EXPECT_EQ(kErrTimeout, attributeName(spi, "web1", nullptr)); });
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> hold(lock);
    return !ids.empty();
  }));
  // The link is lost; on the next one the server answers the old request.
  server.handler = nullptr;
  server.dropAll();
  // Two connections and a connected client mean the reconnect has finished before the old request
  // id is answered on the new link.
  ASSERT_TRUE(eventually([&] { return server.connections.load() == 2 && spi->isConnected(); }));
  Attributes attrs;
  attrs.setAttribute("name", "web1", 0);
  {
    std::lock_guard<std::mutex> hold(lock);
    server.latest()->send(DirProtocol::attributesReply(ids[0], &attrs).release());
  }
  caller.join();  // still times out: that reply was not for this connection
}

// The real schedule: after a refused attempt the next one starts 15 s later
// (6 s, two skipped passes of 3 s, the pass that drops the failed link, 3 s).
TEST_F(NetClientTest, SlowRefusedConnectsBackOffForFifteenSeconds) {
  // saved holds the settings from before SetUp shortened them.
  netClientSettings() = saved;  // the real timings
  std::string port;
  {
    FakeServer probe;
    port = probe.port();  // free now
  }
  clients.push_back(std::make_unique<NetClientSPI>(nullptr, "acme", "127.0.0.1", port.c_str(),
                                                   nullptr, "Dacme", nullptr));
  NetClientSPI* spi = clients.back().get();
  // With no request made, the client still tries to connect on its own until it records the
  // refusal.
  ASSERT_TRUE(eventually([&] { return spi->lastError() == kErrConnectionRefused; }));
  const auto refused = std::chrono::steady_clock::now();
  // A server appears on that port at once; the client must not come before
  // its back-off ends.
  struct Accepting : ConnectorListener {
    std::atomic<int> connections{0};
    // Accepts every connection with version 1, so no domain attributes step is needed.
    bool newConnection(Connection* c, int) override {
      c->setServerVersion(1);
      ++connections;
      accepted.push_back(c);
      return true;
    }
    std::vector<Connection*> accepted;
  } owner;
  Connector* connector = Connector::create(&owner, TestPki::shared().server().cert,
                                           TestPki::shared().server().key, 0);
  ASSERT_EQ(0, connector->bind(port.c_str(), "127.0.0.1"));
  // Waits up to 25 s for the client's next attempt.
  ASSERT_TRUE(eventually([&] { return owner.connections.load() > 0; }, 25000));
  const auto waited = std::chrono::steady_clock::now() - refused;
  // The window of 14 to 17 s leaves room around the 15 s schedule for the time taken to notice the
  // refusal and for thread scheduling.
  EXPECT_GT(waited, std::chrono::milliseconds(14000));
  EXPECT_LT(waited, std::chrono::milliseconds(17000));
  // The client is destroyed before the connections it used and the connector.
  clients.clear();
  for (Connection* c : owner.accepted) Connection::destroy(c);
  Connector::destroy(connector);
  ComsHelper::instance()->barrier();
}

}  // namespace
}  // namespace tessary::testing

namespace tessary::testing {
namespace {

TEST_F(NetClientTest, AForwardedRequestComesBackUnderTheForwardersId) {
  FakeServer server;  // answers attribute requests with the object's id
  NetClientSPI* spi = client(server);
  // A first request makes sure the link is up before proxying.
  ASSERT_EQ(0, attributeName(spi, "warm-up", nullptr));
  // A request as it arrived from another peer, its request id (77) read.
  DirectoryObject obj = objectNamed("forwarded");
  DirRequestTarget t;
  t.requestId = 77;
  t.object = &obj;
  auto arrived = std::make_unique<Message>(M_GET_ATTRIBUTES);
  {
    // The message a peer would send with request id 77. finishFrame completes its buffers so their
    // bytes can be copied.
    auto sent = DirProtocol::getAttributes(t);
    sent->finishFrame();
    std::string bytes;
    // The buffers form a chain, and each one adds its used bytes.
    for (const MessageBuffer* b = sent->firstBuffer(); b != nullptr; b = b->next)
      bytes.append(reinterpret_cast<const char*>(b->data()), b->used);
    bytes.erase(0, 9);
    // The remaining bytes become a new message that is read from its start, as a message is on
    // arrival, so its first field is the request id.
    arrived = std::make_unique<Message>(M_GET_ATTRIBUTES, bytes.data(),
                                        static_cast<unsigned>(bytes.size()));
  }
  long long origId = 0;
  // origId becomes 77. The rest of the message is left for proxy.
  ASSERT_EQ(0, arrived->readInt64(origId));
  std::unique_ptr<Message> reply;
  // proxy forwards the rest of the request and hands back the server's reply. The 77 read from
  // that reply shows it carries origId.
  ASSERT_EQ(0, spi->proxy(M_GET_ATTRIBUTES, origId, arrived.get(), &reply));
  ASSERT_NE(nullptr, reply);
  EXPECT_EQ(M_GET_ATTRIBUTES_REPLY, reply->getType());
  // The reply is switched to reading before its fields are read.
  reply->switchToRead();
  DirIncoming in;
  ASSERT_EQ(0, DirProtocol::readRequestId(reply.get(), &in));
  EXPECT_EQ(77, in.requestId);
  ASSERT_EQ(0, DirProtocol::readBody(reply.get(), &in));
  EXPECT_STREQ("forwarded", static_cast<Attributes*>(in.value.get())->getStringAttribute("name"));
}

}  // namespace
}  // namespace tessary::testing

namespace tessary::testing {
namespace {

// Records what reaches the execution worker's place.
struct RecordingSink : NetClientSPI::ExecutionSink {
  void executeComplete(int64_t id, FutureResult* fr) override {
    std::lock_guard<std::mutex> hold(lock);
    // Each entry records whether the id matched expected, as 1 or 0. The future that arrives with
    // a completion is freed here.
    events.push_back("complete " + std::to_string(id == expected));
    FutureResult::destroy(fr);
  }
  void executeFailed(int64_t id, int code) override {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back("failed " + std::to_string(code) + " " + std::to_string(id == expected));
  }
  void executeUpdated(int64_t, ExecuteUpdate* u) override {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(std::string("update ") + u->text());
    // Each update handed to the sink is deleted here.
    delete u;
  }
  std::vector<std::string> seen() {
    std::lock_guard<std::mutex> hold(lock);
    return events;
  }
  std::mutex lock;
  std::vector<std::string> events;
  int64_t expected = 0;
};

TEST_F(NetClientTest, ExecutionsGoOutUnderTheFuturesIdAndAnswersReachTheWorker) {
  FakeServer server;
  server.handler = [](Connection* c, DirRequest& r) {
    if (r.id != M_EXECUTE) {
      FakeServer::answerWithName(c, r);
      return;
    }
    ExecuteUpdate u(1, 0.5, "half");
    // Every execution first gets an update, then a final answer, and then a second error reply for
    // the same id.
    c->send(DirProtocol::executeUpdate(r.requestId, &u).release());
    if (r.operation == "fail") {
      c->send(DirProtocol::executeErrorReply(r.requestId, kErrPermissionDenied).release());
    } else {
      FutureResult answer;
      answer.completeWith(new Any(7));
      c->send(DirProtocol::executeReply(r.requestId, &answer).release());
    }
    // A second answer for the same id finds no execution any more.
    c->send(DirProtocol::executeErrorReply(r.requestId, kErrTimeout).release());
  };
  RecordingSink sink;
  // Installed before the client is made, and removed again before the sink leaves scope.
  NetClientSPI::setExecutionSink(&sink);
  NetClientSPI* spi = client(server);
  ASSERT_EQ(0, attributeName(spi, "warm-up", nullptr));
  DirectoryObject obj = objectNamed("web1");
  Any* noArgs[] = {nullptr};
  FutureResult* fr = new FutureResult();
  sink.expected = fr->id();
  // execute goes out under fr's id. Two events are expected from it: the update and the
  // completion.
  ASSERT_EQ(0, spi->execute(nullptr, &obj, "run", noArgs, fr));
  ASSERT_TRUE(eventually([&] { return sink.seen().size() >= 2; }));
  Connection* sentOn = nullptr;
  FutureResult* failing = new FutureResult();
  sink.expected = failing->id();
  // asyncExecute takes the id directly and reports the connection it was sent on.
  ASSERT_EQ(0, spi->asyncExecute(nullptr, &obj, "fail", noArgs, failing->id(), &sentOn));
  EXPECT_NE(nullptr, sentOn);
  ASSERT_TRUE(eventually([&] { return sink.seen().size() >= 4; }));
  // The pause gives the second error replies time to arrive. The final list then shows they added
  // no entry.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  NetClientSPI::setExecutionSink(nullptr);
  // Each final entry ends in 1, so both answers reached the execution with the right id.
  EXPECT_EQ((std::vector<std::string>{"update half", "complete 1", "update half", "failed 23 1"}),
            sink.seen());
  FutureResult::destroy(fr);
  FutureResult::destroy(failing);
}

}  // namespace
}  // namespace tessary::testing
