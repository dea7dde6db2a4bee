// The network directory client over loopback TLS, beside a bare TLS echo
// written here with OpenSSL alone: the same TLS version and cipher as the
// client's connection negotiates, a client certificate asked for as the
// Connector asks, TCP_NODELAY on both ends, each message one SSL_write of the
// bytes its frame occupies on the wire. The server half is a Connector
// answering through DirProtocol, as the project's server does, in this
// process: its work shares the communications thread with the client's.
//
//   getAttributes  one caller asks for an object's attributes; the reply
//                  carries 20 entries
//   raw echo       the same bytes each way over the bare echo: the request's
//                  frame out, the reply's frame back
//   connection     the same bytes as messages over the library's connections,
//                  without the directory
//   codec          the server's encoding and the client's decoding of the
//                  replies alone
//   throughput     getAttributes from 1, 4 and 8 callers on one provider
//   search         10,000 rows, in replies of 1,000 rows (each part
//                  acknowledged before the next) and in one reply; beside
//                  the bare echo moving the same bytes in the same exchanges;
//                  and another connection's echo while searches arrive
//   first answer   from the provider's construction to its first answered
//                  request (connect, handshake, type exchange, domain
//                  attributes, the request); beside a bare TCP connect, TLS
//                  handshake and one exchange of the getAttributes sizes
//
// The server's own work (reading the request, encoding the reply, writing
// it) is inside every round trip; "server_ns" reports its share, and
// "process_cpu_ns" the CPU time of every thread per call.
//
// On a machine with few, shared CPUs a wake-up of a thread on another CPU
// can cost tens of microseconds and swamps everything else; `taskset -c 0`
// puts every thread on one CPU and makes the round trips repeatable.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include "bare_tls.h"
#include "process_cpu.h"
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "coms/coms_helper.h"
#include "coms/coms_settings.h"
#include "coms/connection.h"
#include "coms/connector.h"
#include "core/error_codes.h"
#include "dir/dir_protocol.h"
#include "dir/dir_xlators.h"
#include "dir/directory_enumeration.h"
#include "dir/directory_object.h"
#include "dir/net_client_spi.h"
#include "mesg/message.h"
#include "mesg/translatable.h"
#include "mesg/wire.h"
#include "principal/principal_xlator.h"
#include "support/test_pki.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name_entry.h"
#include "values/value_xlators.h"

namespace tessary {
namespace {

using testing::TestPki;

constexpr int kSearchRows = 10000;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "net_client_bench: %s\n", what.c_str());
  ERR_print_errors_fp(stderr);
  std::abort();
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Bytes a framed message occupies on the wire: header and encoded items.
size_t wireSize(Message* m) {
  m->finishFrame();
  size_t n = 0;
  for (const MessageBuffer* b = m->firstBuffer(); b != nullptr; b = b->next) n += b->used;
  return n;
}

size_t wireSize(std::unique_ptr<Message> m) { return wireSize(m.get()); }

// A connection-level echo: a message of this type plus n asks the server for
// a message of n payload bytes back.
constexpr int kEchoType = 100000;

// A message with one bytes item of `payload` bytes.
Message* payloadMessage(int type, int payload) {
  static const std::vector<char> bytes(1 << 20, 'x');
  auto* m = new Message(type);
  m->writeBytes(static_cast<unsigned>(payload), bytes.data());
  return m;
}

// The payload that makes a message of `wire` bytes on the wire.
int payloadFor(size_t wire) {
  for (int p = std::max<int>(0, static_cast<int>(wire) - 32); p <= static_cast<int>(wire); ++p) {
    std::unique_ptr<Message> m(payloadMessage(kEchoType, p));
    if (wireSize(m.get()) == wire) return p;
  }
  fail("no payload gives " + std::to_string(wire) + " bytes");
}

// ---------------------------------------------------------------- the data

// What a host's entry typically carries: texts, numbers, a flag.
std::unique_ptr<Attributes> twentyAttributes() {
  auto a = std::make_unique<Attributes>();
  const char* texts[][2] = {
      {"name", "web1"},           {"description", "front web server, rack 4"},
      {"os", "Linux"},            {"osVersion", "6.1.0-13-amd64"},
      {"ipaddr", "10.20.30.41"},  {"macaddr", "52:54:00:12:34:56"},
      {"location", "Building 2"}, {"owner", "web team"},
      {"contact", "ops@acme.example"}, {"serial", "SN-4471-0093"},
      {"agentVersion", "7.4.2"},  {"domain", "Dacme"},
  };
  for (const auto& t : texts) a->setAttribute(t[0], t[1], 0);
  a->setAttribute("cpus", 8, 0);
  a->setAttribute("memoryMb", 32768LL, 0);
  a->setAttribute("diskGb", 479.5, 0);
  a->setAttribute("managed", true, 0);
  a->setAttribute("lastSeen", 1765707600000LL, 0);
  a->setAttribute("uptime", 8640000LL, 0);
  a->setAttribute("load", 0.42, 0);
  a->setAttribute("ftPort", "14001", 0);
  return a;
}

// Rows of equal size: a host's name entry and three attributes.
std::unique_ptr<DirectoryEnumeration> searchRows(int n) {
  auto rows = std::make_unique<DirectoryEnumeration>();
  char name[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "host-%05d", i);
    auto* attrs = new Attributes();
    attrs->setAttribute("name", name, 0);
    attrs->setAttribute("ipaddr", "10.20.30.41", 0);
    attrs->setAttribute("os", "Linux", 0);
    rows->append(new DirNameEntry("host", "name", name), attrs, nullptr);
  }
  return rows;
}

// ---------------------------------------------------------------- the server

// The server half: the domain attributes on connect, 20 attributes for any
// object, and searches answered from a fixed table of rows, in parts of
// rowsPerReply rows with each next part sent on the client's
// acknowledgement.
class BenchServer : public ConnectorListener, public ConnectionListener {
 public:
  std::atomic<size_t> rowsPerReply{1000};
  std::atomic<uint64_t> serverNs{0};  // spent in onReceive

  BenchServer() : _attrs(twentyAttributes()), _rows(searchRows(kSearchRows)) {
    const TestPki& pki = TestPki::shared();
    _connector = Connector::create(this, pki.server().cert, pki.server().key, 0);
    if (_connector == nullptr || _connector->bind("0", "127.0.0.1") != 0) fail("cannot listen");
  }
  ~BenchServer() override {
    std::vector<Connection*> all;
    {
      std::lock_guard<std::mutex> hold(_lock);
      all.swap(_accepted);
    }
    for (Connection* c : all) Connection::destroy(c);
    Connector::destroy(_connector);
    ComsHelper::instance()->barrier();
  }

  std::string port() const { return std::to_string(_connector->port()); }
  const Attributes& attributes() const { return *_attrs; }
  const DirectoryEnumeration& rows() const { return *_rows; }
  // The TLS version and cipher of an accepted connection ("" before one).
  std::string connectionInfo() {
    std::lock_guard<std::mutex> hold(_lock);
    return _accepted.empty() ? std::string() : _accepted.front()->getConnectionInfo();
  }

  bool newConnection(Connection* c, int type) override {
    if (type != Connection::kTypeDirectory) return false;
    c->setServerVersion(2);
    c->setListener(this);
    std::lock_guard<std::mutex> hold(_lock);
    _accepted.push_back(c);
    return true;
  }
  int onReceive(Connection* c, Message* m) override {
    const auto t0 = Clock::now();
    answer(c, m);
    serverNs.fetch_add(static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count()));
    return 0;
  }
  void onNoConnect(Connection* c, int) override { forget(c); }
  void onLost(Connection* c) override { forget(c); }
  void onClosed(Connection* c) override { forget(c); }
  void onConnectComplete(Connection*) override {}

 private:
  void answer(Connection* c, Message* m) {
    if (m->getType() >= kEchoType) {
      c->send(payloadMessage(m->getType(), m->getType() - kEchoType));
      return;
    }
    DirRequest r;
    if (DirProtocol::readRequest(m, &r) != 0) return;
    switch (r.id) {
      case M_DOMAIN_ATTRIBUTES: {
        Attributes domain;
        domain.setAttribute("ftPort", "15001", 0);
        c->send(DirProtocol::domainAttributes(&domain).release());
        break;
      }
      case M_GET_ATTRIBUTES:
        c->send(DirProtocol::attributesReply(r.requestId, _attrs.get()).release());
        break;
      case M_SEARCH:
      case M_SEARCH_PARTIAL_REPLY_OK:
        sendPart(c, r.requestId, r.id == M_SEARCH);
        break;
      default:
        c->send(DirProtocol::errorReply(r.requestId, kErrProtocolError).release());
        break;
    }
  }

  void sendPart(Connection* c, int64_t requestId, bool first) {
    const size_t count = static_cast<size_t>(_rows->count());
    const size_t part = rowsPerReply.load();
    if (first && (part == 0 || count <= part)) {
      c->send(DirProtocol::searchReply(requestId, *_rows).release());
      return;
    }
    size_t from = 0;
    {
      std::lock_guard<std::mutex> hold(_lock);
      if (!first) {
        auto found = _searches.find(requestId);
        if (found == _searches.end()) return;
        from = found->second;
      }
      const size_t to = std::min(count, from + part);
      if (to == count) {
        _searches.erase(requestId);
      } else {
        _searches[requestId] = to;
      }
    }
    const size_t to = std::min(count, from + part);
    c->send(DirProtocol::searchPartialReply(requestId, *_rows, from, to, to == count).release());
  }

  void forget(Connection* c) {
    std::lock_guard<std::mutex> hold(_lock);
    auto found = std::find(_accepted.begin(), _accepted.end(), c);
    if (found == _accepted.end()) return;
    _accepted.erase(found);
    Connection::destroy(c);
  }

  std::unique_ptr<Attributes> _attrs;
  std::unique_ptr<DirectoryEnumeration> _rows;
  Connector* _connector = nullptr;
  std::mutex _lock;
  std::vector<Connection*> _accepted;
  std::unordered_map<int64_t, size_t> _searches;  // next row of a search in parts
};

// ---------------------------------------------------------------- bare TLS

using tessary::bench::noDelay;
using tessary::bench::readFully;
using tessary::bench::writeFully;

uint32_t getU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void putU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Pins both ends to the version and cipher the client's connection
// negotiated ("TLSv1.3-TLS_AES_256_GCM_SHA384, sig: ...").
void sameCipher(SSL_CTX* ctx, const std::string& info) {
  const size_t dash = info.find('-');
  const size_t comma = info.find(',');
  const std::string version = info.substr(0, dash);
  const std::string cipher = info.substr(dash + 1, comma - dash - 1);
  const int v = version == "TLSv1.3" ? TLS1_3_VERSION : TLS1_2_VERSION;
  SSL_CTX_set_min_proto_version(ctx, v);
  SSL_CTX_set_max_proto_version(ctx, v);
  const int ok = v == TLS1_3_VERSION ? SSL_CTX_set_ciphersuites(ctx, cipher.c_str())
                                     : SSL_CTX_set_cipher_list(ctx, cipher.c_str());
  if (ok != 1) fail("cipher " + cipher);
}

// The bare echo: a message's first 8 bytes are its own size and the size of
// the answer to send back, so one server answers every exchange shape. A
// thread per accepted connection, blocking sockets.
class RawServer {
 public:
  explicit RawServer(const std::string& info) {
    // Client certificates asked for, as the Connector does: the client
    // signs in the handshake too.
    _ctx = TestPki::serverContext(TestPki::shared().server(), TestPki::shared().ca().cert);
    sameCipher(_ctx.get(), info);
    _listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(_listen, 64) != 0 ||
        getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      fail("raw listen");
    _addr = addr;
    _acceptor = std::thread([this] { acceptLoop(); });
  }
  ~RawServer() {
    ::shutdown(_listen, SHUT_RDWR);
    _acceptor.join();
    close(_listen);
    std::lock_guard<std::mutex> hold(_lock);
    for (Served& s : _served) s.thread.join();
  }

  const sockaddr_in& address() const { return _addr; }

 private:
  struct Served {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void acceptLoop() {
    for (;;) {
      const int fd = accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      noDelay(fd);
      std::lock_guard<std::mutex> hold(_lock);
      // Connections of the connect benchmark come and go: join the ended.
      std::erase_if(_served, [](Served& s) {
        if (!s.done->load()) return false;
        s.thread.join();
        return true;
      });
      auto done = std::make_shared<std::atomic<bool>>(false);
      _served.push_back({std::thread([this, fd, done] {
                           serve(fd);
                           done->store(true);
                         }),
                         done});
    }
  }

  void serve(int fd) {
    testing::SslPtr ssl(SSL_new(_ctx.get()));
    SSL_set_fd(ssl.get(), fd);
    if (SSL_accept(ssl.get()) == 1) {
      std::vector<uint8_t> buf(1 << 16);
      while (readFully(ssl.get(), buf.data(), 8)) {
        const size_t in = getU32(buf.data()), out = getU32(buf.data() + 4);
        if (in < 8 || in > (64u << 20) || out > (64u << 20)) break;
        if (std::max(in, out) > buf.size()) buf.resize(std::max(in, out));
        if (!readFully(ssl.get(), buf.data() + 8, in - 8) || !writeFully(ssl.get(), buf.data(), out))
          break;
      }
    }
    SSL_shutdown(ssl.get());
    close(fd);
  }

  testing::SslCtxPtr _ctx;
  int _listen = -1;
  sockaddr_in _addr{};
  std::thread _acceptor;
  std::mutex _lock;
  std::vector<Served> _served;
};

// A client of the bare echo.
class RawClient {
 public:
  RawClient(const RawServer& server, const std::string& info) {
    // A client certificate, as the provider's connection presents one.
    _ctx = TestPki::clientContext(TestPki::shared().ca().cert, "localhost",
                                  &TestPki::shared().client());
    sameCipher(_ctx.get(), info);
    _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in& addr = server.address();
    if (connect(_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
      fail("raw connect");
    noDelay(_fd);
    _ssl.reset(SSL_new(_ctx.get()));
    SSL_set_fd(_ssl.get(), _fd);
    SSL_ctrl(_ssl.get(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
             const_cast<char*>("localhost"));
    if (SSL_connect(_ssl.get()) != 1) fail("raw handshake");
  }
  ~RawClient() {
    SSL_shutdown(_ssl.get());
    _ssl.reset();
    close(_fd);
  }

  // Sends `out` bytes (at least 8) and reads the `back` bytes of the answer.
  bool exchange(size_t out, size_t back) {
    const size_t need = std::max(out, back);
    if (_buf.size() < need) _buf.resize(need, 'x');
    putU32(_buf.data(), static_cast<uint32_t>(out));
    putU32(_buf.data() + 4, static_cast<uint32_t>(back));
    return writeFully(_ssl.get(), _buf.data(), out) && readFully(_ssl.get(), _buf.data(), back);
  }

  std::string info() const { return std::string(SSL_get_version(_ssl.get())) + "-" +
                                    SSL_get_cipher_name(_ssl.get()); }

 private:
  testing::SslCtxPtr _ctx;
  testing::SslPtr _ssl;
  int _fd = -1;
  std::vector<uint8_t> _buf;
};

// ---------------------------------------------------------------- the world

class World {
 public:
  static World& get() {
    static World* world = new World;
    return *world;
  }

  NetClientSPI* client() { return _client.get(); }
  BenchServer& server() { return *_server; }
  const std::string& info() const { return _info; }
  const std::string& port() const { return _port; }
  double coldFirstAnswerSeconds() const { return _coldFirstAnswerSeconds; }

  // One long-lived bare echo connection for the single-caller peers.
  RawClient& raw() {
    std::lock_guard<std::mutex> hold(_rawLock);
    if (!_rawClient) _rawClient = std::make_unique<RawClient>(rawServer(), _info);
    return *_rawClient;
  }
  RawServer& rawServer() {
    if (!_rawServer) {
      _rawServer = std::make_unique<RawServer>(_info);
      std::fprintf(stderr, "net_client_bench: bare TLS %s\n",
                   RawClient(*_rawServer, _info).info().c_str());
    }
    return *_rawServer;
  }

  // A bare connection to the same server, for the connection-level echo.
  Connection* echo() {
    std::lock_guard<std::mutex> hold(_rawLock);
    if (_echo == nullptr) {
      _echo = Connection::create("localhost", _port.c_str(), nullptr, nullptr,
                                 Connection::kTypeDirectory);
      _echo->setListener(&_echoSide);
      _echo->setTypeVersion(2);
      if (_echo->connect() != 0) fail("echo connect failed");
      _echoSide.waitFor(_echoSide.completed, 1);
    }
    return _echo;
  }
  // Replies the echo connection has received.
  std::atomic<uint64_t>& echoReplies() { return _echoSide.replies; }
  void waitForEcho(uint64_t n) { _echoSide.waitFor(_echoSide.replies, n); }

  // The client connection's bytes received so far (from its local name).
  uint64_t clientBytesReceived() {
    DirectoryObject local("Dacme", new Any("____connection"));
    Attributes* out = nullptr;
    if (_client->getAttributes(nullptr, &local, out) != 0 || out == nullptr) return 0;
    std::unique_ptr<Attributes> held(out);
    const Any* v = held->getAttribute("bytesReceived");
    return v != nullptr ? static_cast<uint64_t>(v->getInt64()) : 0;
  }

 private:
  World() {
    // The bare echo writes with write(2): a peer that closed first (a TLS
    // 1.3 server's session tickets after a short-lived client) must be an
    // error, not SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    MessageBase::setPrincipalXlator(&PrincipalXlator);
    for (const XlatorEntry& e : valueXlators()) MessageBase::registerObjectXlator(e.type, e.fn);
    for (const XlatorEntry& e : dirXlators()) MessageBase::registerObjectXlator(e.type, e.fn);
    setValueReleaser(&releaseValue);

    _caFile = std::filesystem::temp_directory_path() /
              ("tessary-nc-bench-ca-" + std::to_string(getpid()) + ".pem");
    TestPki::writeCertPem(_caFile, TestPki::shared().ca().cert);
    comsSettings().caFile = _caFile.string();
    _server = std::make_unique<BenchServer>();
    _port = _server->port();
    // The process's first provider: it starts the communications and
    // directory threads, and its connection makes the anonymous client
    // identity (an RSA key) on the communications thread.
    const auto t0 = Clock::now();
    _client = std::make_unique<NetClientSPI>(nullptr, "acme", "localhost", _port.c_str(), nullptr,
                                             "Dacme", nullptr);
    DirectoryObject obj("Dacme", new Any("web1"));
    Attributes* out = nullptr;
    const int code = _client->getAttributes(nullptr, &obj, out);
    _coldFirstAnswerSeconds = secondsSince(t0);
    delete out;
    if (code != 0) fail("the first request failed: " + std::to_string(code));
    _info = _server->connectionInfo();
    std::fprintf(stderr, "net_client_bench: connection %s\n", _info.c_str());
    std::atexit([] { World::get().shutdown(); });
  }

  class EchoSide : public ConnectionListener {
   public:
    std::atomic<uint64_t> replies{0};
    std::atomic<uint64_t> completed{0};

    static void waitFor(std::atomic<uint64_t>& counter, uint64_t target) {
      for (uint64_t seen = counter.load(); seen < target; seen = counter.load()) counter.wait(seen);
    }
    int onReceive(Connection*, Message*) override {
      replies.fetch_add(1);
      replies.notify_one();
      return 0;
    }
    void onNoConnect(Connection*, int) override { fail("echo connection failed"); }
    void onLost(Connection*) override {}
    void onClosed(Connection*) override {}
    void onConnectComplete(Connection*) override {
      completed.fetch_add(1);
      completed.notify_all();
    }
  };

  // Ends every link before the process tears down.
  void shutdown() {
    if (_echo != nullptr) Connection::destroy(_echo);
    _echo = nullptr;
    _rawClient.reset();
    _rawServer.reset();
    _client.reset();
    _server.reset();
    ComsHelper::instance()->barrier();
    std::filesystem::remove(_caFile);
  }

  std::filesystem::path _caFile;
  std::unique_ptr<BenchServer> _server;
  std::unique_ptr<NetClientSPI> _client;
  std::string _port;
  std::string _info;
  double _coldFirstAnswerSeconds = 0;
  std::mutex _rawLock;
  std::unique_ptr<RawServer> _rawServer;
  std::unique_ptr<RawClient> _rawClient;
  EchoSide _echoSide;
  Connection* _echo = nullptr;
};

// Bytes of a getAttributes request for `obj` and of its 20-entry reply.
struct AttributesExchange {
  size_t request = 0;
  size_t reply = 0;
};

AttributesExchange attributesExchange() {
  World& w = World::get();
  DirectoryObject obj("Dacme", new Any("web1"));
  DirRequestTarget t;
  t.requestId = 1000000;  // fixed width on the wire: any id gives the same size
  t.object = &obj;
  return {wireSize(DirProtocol::getAttributes(t)),
          wireSize(DirProtocol::attributesReply(t.requestId, &w.server().attributes()))};
}

// Reports the server's time per iteration.
class ServerShare {
 public:
  explicit ServerShare(benchmark::State& state)
      : _state(state), _start(World::get().server().serverNs.load()) {}
  ~ServerShare() {
    if (_state.iterations() > 0)
      _state.counters["server_ns"] =
          static_cast<double>(World::get().server().serverNs.load() - _start) /
          static_cast<double>(_state.iterations());
  }

 private:
  benchmark::State& _state;
  uint64_t _start;
};

using tessary::bench::processCpu;
using tessary::bench::ProcessCpu;

// ---------------------------------------------------------------- benchmarks

void BM_GetAttributes(benchmark::State& state) {
  World& w = World::get();
  NetClientSPI* spi = w.client();
  DirectoryObject obj("Dacme", new Any("web1"));
  const AttributesExchange sizes = attributesExchange();
  const uint64_t bytes0 = w.clientBytesReceived();
  ServerShare share(state);
  ProcessCpu cpu(state);
  for (auto _ : state) {
    Attributes* out = nullptr;
    const int code = spi->getAttributes(nullptr, &obj, out);
    delete out;
    if (code != 0) {
      state.SkipWithError(("getAttributes failed: " + std::to_string(code)).c_str());
      return;
    }
  }
  state.counters["request_bytes"] = static_cast<double>(sizes.request);
  state.counters["reply_bytes"] = static_cast<double>(sizes.reply);
  // Measured: the reply's frames plus any heartbeat in the meantime.
  if (state.iterations() > 0)
    state.counters["received_per_call"] =
        static_cast<double>(w.clientBytesReceived() - bytes0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GetAttributes)->UseRealTime();

// The same bytes over the bare echo: the request's frame out, the reply's
// frame back.
void BM_RawTlsAttributesExchange(benchmark::State& state) {
  const AttributesExchange sizes = attributesExchange();
  RawClient& raw = World::get().raw();
  ProcessCpu cpu(state);
  for (auto _ : state) {
    if (!raw.exchange(sizes.request, sizes.reply)) {
      state.SkipWithError("bare TLS echo failed");
      return;
    }
  }
  state.counters["request_bytes"] = static_cast<double>(sizes.request);
  state.counters["reply_bytes"] = static_cast<double>(sizes.reply);
}
BENCHMARK(BM_RawTlsAttributesExchange)->UseRealTime();

// The same bytes as a connection-level echo through the library's
// connections (the server's Connector and a client Connection), without the
// directory: what the connections add to the bare echo.
void BM_ConnectionAttributesExchange(benchmark::State& state) {
  const AttributesExchange sizes = attributesExchange();
  World& w = World::get();
  Connection* c = w.echo();
  const int replyPayload = payloadFor(sizes.reply);
  const int requestPayload = payloadFor(sizes.request);
  ProcessCpu cpu(state);
  for (auto _ : state) {
    const uint64_t target = w.echoReplies().load() + 1;
    c->send(payloadMessage(kEchoType + replyPayload, requestPayload));
    w.waitForEcho(target);
  }
  state.counters["request_bytes"] = static_cast<double>(sizes.request);
  state.counters["reply_bytes"] = static_cast<double>(sizes.reply);
}
BENCHMARK(BM_ConnectionAttributesExchange)->UseRealTime();

// The reply's size both ways: the echo of a message of the reply's size.
void BM_RawTlsEcho(benchmark::State& state) {
  const AttributesExchange sizes = attributesExchange();
  RawClient& raw = World::get().raw();
  ProcessCpu cpu(state);
  for (auto _ : state) {
    if (!raw.exchange(sizes.reply, sizes.reply)) {
      state.SkipWithError("bare TLS echo failed");
      return;
    }
  }
  state.counters["wire_bytes"] = static_cast<double>(sizes.reply);
}
BENCHMARK(BM_RawTlsEcho)->UseRealTime();

// The codec's share of a round trip, without the connection: the server's
// encoding of a reply and the client's decoding of it (on the
// communications thread, in NetClientSPI::onReceive).

// A reply's payload (the frame without its header), as it arrives.
std::vector<char> payloadOf(Message* m) {
  m->finishFrame();
  std::vector<char> bytes;
  for (const MessageBuffer* b = m->firstBuffer(); b != nullptr; b = b->next)
    bytes.insert(bytes.end(), reinterpret_cast<const char*>(b->data()),
                 reinterpret_cast<const char*>(b->data()) + b->used);
  bytes.erase(bytes.begin(), bytes.begin() + wire::kFrameHeaderSize);
  return bytes;
}

std::unique_ptr<Message> replyFor(int64_t requestId, int rows) {
  World& w = World::get();
  return rows == 0 ? DirProtocol::attributesReply(requestId, &w.server().attributes())
                   : DirProtocol::searchReply(requestId, w.server().rows());
}

// Arg 0: the 20-entry attributes reply; else the 10,000-row search reply.
void BM_ReplyEncode(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<Message> m = replyFor(1000000, rows);
    benchmark::DoNotOptimize(m->finishFrame());
  }
  if (rows > 0) state.SetItemsProcessed(state.iterations() * rows);
}
// Each in the unit of the round trip it is a share of.
BENCHMARK(BM_ReplyEncode)->ArgName("rows")->Arg(0);
BENCHMARK(BM_ReplyEncode)->ArgName("rows")->Arg(kSearchRows)->Unit(benchmark::kMillisecond);

void BM_ReplyDecode(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::unique_ptr<Message> reply = replyFor(1000000, rows);
  const int type = reply->getType();
  const std::vector<char> payload = payloadOf(reply.get());
  for (auto _ : state) {
    Message m(type, payload.data(), static_cast<unsigned>(payload.size()));
    DirIncoming in;
    if (DirProtocol::readRequestId(&m, &in) != 0 || DirProtocol::readBody(&m, &in) != 0) {
      state.SkipWithError("the reply does not read back");
      return;
    }
  }
  if (rows > 0) state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ReplyDecode)->ArgName("rows")->Arg(0);
BENCHMARK(BM_ReplyDecode)->ArgName("rows")->Arg(kSearchRows)->Unit(benchmark::kMillisecond);

// Callers sharing one provider, each waiting for its own reply.
void BM_GetAttributesThroughput(benchmark::State& state) {
  World& w = World::get();
  NetClientSPI* spi = w.client();
  DirectoryObject obj("Dacme", new Any(("web" + std::to_string(state.thread_index())).c_str()));
  // The whole process's CPU and context switches per request, taken by the
  // first thread (the threads start and end their loops together).
  rusage before{};
  if (state.thread_index() == 0) getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) {
    Attributes* out = nullptr;
    const int code = spi->getAttributes(nullptr, &obj, out);
    delete out;
    if (code != 0) {
      state.SkipWithError(("getAttributes failed: " + std::to_string(code)).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0 && state.iterations() > 0) {
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    const double calls = static_cast<double>(state.iterations()) * state.threads();
    state.counters["process_cpu_ns"] =
        1e9 * (secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) -
               secs(before.ru_stime)) / calls;
    state.counters["switches_per_call"] =
        static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / calls;
    state.counters["preempted_per_call"] =
        static_cast<double>(after.ru_nivcsw - before.ru_nivcsw) / calls;
  }
}
BENCHMARK(BM_GetAttributesThroughput)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// Bytes of the search's exchanges: the request, then each reply and the
// acknowledgement that asks for the next.
struct SearchExchange {
  size_t request = 0;
  size_t ack = 0;
  std::vector<size_t> replies;
  size_t total() const {
    size_t n = request;
    for (size_t r : replies) n += r;
    return n + ack * (replies.size() - 1);
  }
  size_t received() const {
    size_t n = 0;
    for (size_t r : replies) n += r;
    return n;
  }
};

SearchExchange searchExchange(size_t rowsPerReply) {
  const DirectoryEnumeration& rows = World::get().server().rows();
  DirectoryObject base("Dacme", new Any("hosts"));
  DirNameEntry filter("host");
  DirRequestTarget t;
  t.requestId = 1000000;
  t.object = &base;
  SearchExchange x;
  x.request = wireSize(DirProtocol::search(t, &filter, "name", nullptr));
  x.ack = wireSize(DirProtocol::searchPartialOk(nullptr, t.requestId));
  const size_t count = static_cast<size_t>(rows.count());
  if (rowsPerReply == 0 || count <= rowsPerReply) {
    x.replies.push_back(wireSize(DirProtocol::searchReply(t.requestId, rows)));
    return x;
  }
  for (size_t from = 0; from < count; from += rowsPerReply) {
    const size_t to = std::min(count, from + rowsPerReply);
    x.replies.push_back(
        wireSize(DirProtocol::searchPartialReply(t.requestId, rows, from, to, to == count)));
  }
  return x;
}

void BM_Search(benchmark::State& state) {
  World& w = World::get();
  NetClientSPI* spi = w.client();
  const size_t perReply = static_cast<size_t>(state.range(0));
  w.server().rowsPerReply = perReply;
  DirectoryObject base("Dacme", new Any("hosts"));
  DirNameEntry filter("host");
  const uint64_t bytes0 = w.clientBytesReceived();
  ServerShare share(state);
  ProcessCpu cpu(state);
  for (auto _ : state) {
    DirectoryEnumeration out;
    const int code = spi->search(nullptr, nullptr, nullptr, &base, &filter, "name", &out);
    if (code != 0 || out.count() != kSearchRows) {
      state.SkipWithError(("search failed: " + std::to_string(code) + ", rows " +
                           std::to_string(out.count()))
                              .c_str());
      return;
    }
  }
  const SearchExchange x = searchExchange(perReply);
  state.SetItemsProcessed(state.iterations() * kSearchRows);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(x.received()));
  state.counters["replies"] = static_cast<double>(x.replies.size());
  state.counters["wire_bytes"] = static_cast<double>(x.total());
  state.counters["bytes_per_row"] = static_cast<double>(x.received()) / kSearchRows;
  if (state.iterations() > 0)
    state.counters["received_per_search"] =
        static_cast<double>(w.clientBytesReceived() - bytes0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Search)->ArgName("rows_per_reply")->Arg(1000)->Arg(kSearchRows)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The connection-level echo of the getAttributes sizes on another
// connection while a provider's 10,000-row searches keep arriving: the
// replies are decoded on the communications thread, which serves every
// connection of the process. "max_us" is the slowest echo.
void BM_EchoDuringSearch(benchmark::State& state) {
  World& w = World::get();
  w.server().rowsPerReply = static_cast<size_t>(state.range(0));
  const AttributesExchange sizes = attributesExchange();
  Connection* c = w.echo();
  const int replyPayload = payloadFor(sizes.reply);
  const int requestPayload = payloadFor(sizes.request);
  std::atomic<bool> stop{false};
  std::atomic<int> searches{0};
  std::thread searcher([&] {
    DirectoryObject base("Dacme", new Any("hosts"));
    DirNameEntry filter("host");
    while (!stop.load()) {
      DirectoryEnumeration out;
      if (w.client()->search(nullptr, nullptr, nullptr, &base, &filter, "name", &out) == 0)
        ++searches;
    }
  });
  double maxSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const uint64_t target = w.echoReplies().load() + 1;
    c->send(payloadMessage(kEchoType + replyPayload, requestPayload));
    w.waitForEcho(target);
    maxSeconds = std::max(maxSeconds, secondsSince(t0));
  }
  stop = true;
  searcher.join();
  state.counters["max_us"] = 1e6 * maxSeconds;
  state.counters["searches"] = searches.load();
}
BENCHMARK(BM_EchoDuringSearch)->ArgName("rows_per_reply")->Arg(1000)->Arg(kSearchRows)
    ->UseRealTime();

// The search's bytes in the search's exchanges over the bare echo.
void BM_RawTlsSearchBytes(benchmark::State& state) {
  const SearchExchange x = searchExchange(static_cast<size_t>(state.range(0)));
  RawClient& raw = World::get().raw();
  ProcessCpu cpu(state);
  for (auto _ : state) {
    for (size_t i = 0; i < x.replies.size(); ++i) {
      if (!raw.exchange(i == 0 ? x.request : x.ack, x.replies[i])) {
        state.SkipWithError("bare TLS echo failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kSearchRows);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(x.received()));
  state.counters["wire_bytes"] = static_cast<double>(x.total());
}
BENCHMARK(BM_RawTlsSearchBytes)->ArgName("rows_per_reply")->Arg(1000)->Arg(kSearchRows)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// A new provider each time, timed from its construction to its first
// answer; its destruction (closing the connection) is outside the time.
// "process_first_ms" is the same for the process's very first provider.
void BM_FirstAnswer(benchmark::State& state) {
  World& w = World::get();
  DirectoryObject obj("Dacme", new Any("web1"));
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto spi = std::make_unique<NetClientSPI>(nullptr, "acme", "localhost", w.port().c_str(),
                                              nullptr, "Dacme", nullptr);
    Attributes* out = nullptr;
    const int code = spi->getAttributes(nullptr, &obj, out);
    state.SetIterationTime(secondsSince(t0));
    delete out;
    if (code != 0) {
      state.SkipWithError(("first request failed: " + std::to_string(code)).c_str());
      return;
    }
  }
  state.counters["process_first_ms"] = 1e3 * w.coldFirstAnswerSeconds();
}
BENCHMARK(BM_FirstAnswer)->UseManualTime()->Unit(benchmark::kMillisecond);

// TCP connect, TLS handshake and one exchange of the getAttributes sizes.
void BM_RawTlsConnectAndExchange(benchmark::State& state) {
  World& w = World::get();
  const AttributesExchange sizes = attributesExchange();
  RawServer& server = w.rawServer();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto raw = std::make_unique<RawClient>(server, w.info());
    const bool ok = raw->exchange(sizes.request, sizes.reply);
    state.SetIterationTime(secondsSince(t0));
    if (!ok) {
      state.SkipWithError("bare TLS exchange failed");
      return;
    }
  }
}
BENCHMARK(BM_RawTlsConnectAndExchange)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessary
