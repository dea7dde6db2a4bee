// Connections over loopback against a bare TLS echo written here with
// OpenSSL alone: the same TLS version and cipher as the connection
// negotiates, the same record sizes (each message is one SSL_write of the
// bytes its frame occupies on the wire), TCP_NODELAY on both ends as the
// connection sets it.
//
//   round trip   the client sends, the server's listener answers with a
//                message of the same size, the client waits for it
//   rally        the round trip driven from the client's listener, so that
//                no other thread takes part: the connection's own work
//   hop          a task handed to the communications thread that wakes the
//                caller back: what the round trip adds to the rally
//   bulk         64 KiB messages one way until the server has them all
//   among idle   the round trip again while many idle connections (both
//                ends on the one communications thread) keep heartbeating;
//                the process's CPU use while idling is a counter
//
// On a machine with few, shared CPUs a wake-up of a thread on another CPU
// can cost tens of microseconds and swamps everything else; `taskset -c 0`
// puts every thread on one CPU and makes the round trips repeatable (bulk
// then compares work rather than parallelism).
//
// Bulk makes and frees a 64 KiB message per message on both ends, where the
// bare echo reuses one buffer. With glibc's defaults the freed memory goes
// back to the kernel between batches and comes back as page faults; a host
// that keeps it (GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456:
// glibc.malloc.mmap_threshold=268435456) shows the connection's own cost.
//
// Environment (for quick runs):
//   COMS_BENCH_IDLE          idle connections (default 1000; 50 in a quick run)
//   COMS_BENCH_BULK          64 KiB messages per bulk iteration (default 64)
//   COMS_BENCH_IDLE_SECONDS  seconds of idling for the CPU counter (default 3;
//                            0.3 in a quick run)
//   COMS_BENCH_QUICK=1       a quick run; also taken from --benchmark_min_time
//                            below 0.1 s (the CTest smoke run)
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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "coms/coms_helper.h"
#include "coms/coms_settings.h"
#include "coms/connection.h"
#include "coms/connector.h"
#include "mesg/message.h"
#include "support/test_pki.h"

namespace tessary {
namespace {

using testing::TestPki;

// An echo message's type carries its payload size.
constexpr int kEchoType = 100000;
constexpr int kBulkType = 1002;
constexpr int kBulkPayload = 64 * 1024;

// ---------------------------------------------------------------- settings

bool quickRun() {
  static const bool quick = [] {
    if (const char* q = std::getenv("COMS_BENCH_QUICK")) return std::atoi(q) != 0;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0')) {
      const std::string flag = "--benchmark_min_time=";
      if (arg.rfind(flag, 0) == 0) {
        const std::string v = arg.substr(flag.size());
        if (!v.empty() && v.back() == 'x') return std::atof(v.c_str()) < 100;
        return std::atof(v.c_str()) < 0.1;
      }
    }
    return false;
  }();
  return quick;
}

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

double envDouble(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atof(v) : fallback;
}

int idleCount() { return envInt("COMS_BENCH_IDLE", quickRun() ? 50 : 1000); }
int bulkCount() { return envInt("COMS_BENCH_BULK", 64); }
double idleSeconds() { return envDouble("COMS_BENCH_IDLE_SECONDS", quickRun() ? 0.3 : 3.0); }

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "coms_bench: %s\n", what.c_str());
  ERR_print_errors_fp(stderr);
  std::abort();
}

// The process's CPU time over `seconds` of wall time, in percent of one CPU.
double idleCpuPercent(double seconds) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  getrusage(RUSAGE_SELF, &after);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  const double cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) -
                     secs(before.ru_stime);
  return 100.0 * cpu / wall;
}

using tessary::bench::processCpu;
using tessary::bench::ProcessCpu;

// Waits until counter reaches target.
void waitFor(std::atomic<uint64_t>& counter, uint64_t target) {
  for (uint64_t seen = counter.load(); seen < target; seen = counter.load()) counter.wait(seen);
}

// A message with one bytes item of `payload` bytes.
Message* payloadMessage(int type, int payload) {
  static const std::vector<char> bytes(1 << 20, 'x');
  auto* m = new Message(type);
  m->writeBytes(static_cast<unsigned>(payload), bytes.data());
  return m;
}

// Bytes the framed message occupies on the wire: header and encoded items.
size_t wireSize(int payload) {
  std::unique_ptr<Message> m(payloadMessage(kEchoType, payload));
  m->finishFrame();
  size_t n = 0;
  for (const MessageBuffer* b = m->firstBuffer(); b != nullptr; b = b->next) n += b->used;
  return n;
}

// ---------------------------------------------------------------- connections

// The accepting side: answers an echo message with one of the same size,
// counts bulk messages.
class ServerSide : public ConnectorListener, public ConnectionListener {
 public:
  std::atomic<uint64_t> bulkReceived{0};

  bool newConnection(Connection* c, int) override {
    c->setListener(this);
    std::lock_guard<std::mutex> hold(_lock);
    _accepted.push_back(c);
    return true;
  }
  int onReceive(Connection* c, Message* m) override {
    if (m->getType() == kBulkType) {
      bulkReceived.fetch_add(1);
      bulkReceived.notify_one();
      return 0;
    }
    c->send(payloadMessage(m->getType(), m->getType() - kEchoType));
    return 0;
  }
  void onNoConnect(Connection*, int) override {}
  void onLost(Connection*) override {}
  void onClosed(Connection*) override {}
  void onConnectComplete(Connection*) override {}

  void destroyAll() {
    std::lock_guard<std::mutex> hold(_lock);
    for (Connection* c : _accepted) Connection::destroy(c);
    _accepted.clear();
  }

 private:
  std::mutex _lock;
  std::vector<Connection*> _accepted;
};

class ClientSide : public ConnectionListener {
 public:
  std::atomic<uint64_t> replies{0};
  std::atomic<uint64_t> completed{0};
  std::atomic<uint64_t> failed{0};

  // While a rally is on, each reply is answered on the communications
  // thread itself; the waiter hears only of the last one.
  std::atomic<int> rallyLeft{0};
  int rallyPayload = 0;

  int onReceive(Connection* c, Message*) override {
    if (rallyLeft.load(std::memory_order_relaxed) > 0 && rallyLeft.fetch_sub(1) > 1) {
      c->send(payloadMessage(kEchoType + rallyPayload, rallyPayload));
      return 0;
    }
    replies.fetch_add(1);
    replies.notify_one();
    return 0;
  }
  void onNoConnect(Connection*, int) override { settle(failed); }
  void onLost(Connection*) override {}
  void onClosed(Connection*) override {}
  void onConnectComplete(Connection*) override { settle(completed); }

 private:
  void settle(std::atomic<uint64_t>& which) {
    which.fetch_add(1);
    which.notify_all();
    settled.fetch_add(1);
    settled.notify_all();
  }

 public:
  std::atomic<uint64_t> settled{0};
};

class Links {
 public:
  static Links& get() {
    static Links* links = new Links;
    return *links;
  }

  Connection* active() { return _active; }
  ClientSide& client() { return _client; }
  ServerSide& server() { return _server; }
  const std::string& info() const { return _info; }
  int idle() const { return static_cast<int>(_idle.size()); }

  // Opens idle connections until there are n (or as many as the descriptor
  // limit allows); connects them in batches so that the listen queue keeps up.
  void openIdle(int n) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    getrlimit(RLIMIT_NOFILE, &lim);
    const int room = static_cast<int>(std::min<rlim_t>(lim.rlim_cur, 1 << 30)) - 64;
    if (2 * n > room) {
      std::fprintf(stderr, "coms_bench: descriptor limit %llu allows %d idle connections, not %d\n",
                   static_cast<unsigned long long>(lim.rlim_cur), room / 2, n);
      n = room / 2;
    }
    const std::string port = std::to_string(_connector->port());
    constexpr int kBatch = 100;
    while (static_cast<int>(_idle.size()) < n) {
      const int batch = std::min<int>(kBatch, n - static_cast<int>(_idle.size()));
      const uint64_t target = _idleSide.settled.load() + static_cast<uint64_t>(batch);
      for (int i = 0; i < batch; ++i) {
        Connection* c = Connection::create("localhost", port.c_str(), nullptr, nullptr,
                                           Connection::kTypeDirectory);
        c->setListener(&_idleSide);
        c->setTypeVersion(2);
        c->connect();
        _idle.push_back(c);
      }
      waitFor(_idleSide.settled, target);
    }
    if (_idleSide.failed.load() != 0)
      std::fprintf(stderr, "coms_bench: %llu idle connections failed to connect\n",
                   static_cast<unsigned long long>(_idleSide.failed.load()));
  }

  // Ends every link (at exit), so that nothing runs on the communications
  // thread while the process tears down.
  void shutdown() {
    for (Connection* c : _idle) Connection::destroy(c);
    _idle.clear();
    if (_active) Connection::destroy(_active);
    _active = nullptr;
    _server.destroyAll();
    if (_connector) Connector::destroy(_connector);
    _connector = nullptr;
    ComsHelper::instance()->barrier();
    std::filesystem::remove(_caFile);
  }

 private:
  Links() {
    const TestPki& pki = TestPki::shared();
    _caFile = std::filesystem::temp_directory_path() /
              ("tessary-coms-bench-ca-" + std::to_string(getpid()) + ".pem");
    TestPki::writeCertPem(_caFile, pki.ca().cert);
    ComsSettings& s = comsSettings();
    s.caFile = _caFile.string();
    // Short heartbeats, so that idle links cost what they cost.
    s.heartbeatMs = 500;
    s.lostMs = 5000;
    s.connectorBacklog = 1024;
    s.maxWriteQueueBytes = 0;
    _connector = Connector::create(&_server, pki.server().cert, pki.server().key, 0);
    if (_connector == nullptr || _connector->bind("0", "127.0.0.1") != 0) fail("cannot listen");
    const std::string port = std::to_string(_connector->port());
    _active = Connection::create("localhost", port.c_str(), nullptr, nullptr,
                                 Connection::kTypeDirectory);
    _active->setListener(&_client);
    _active->setTypeVersion(2);
    if (_active->connect() != 0) fail("connect failed");
    waitFor(_client.settled, 1);
    if (_client.completed.load() != 1) fail("the connection did not complete");
    _info = _active->getConnectionInfo();
    std::fprintf(stderr, "coms_bench: connection %s, heartbeat %d ms, lost %d ms\n",
                 _info.c_str(), _active->heartbeatMs(), _active->lostMs());
    std::atexit([] { Links::get().shutdown(); });
  }

  std::filesystem::path _caFile;
  ServerSide _server;
  ClientSide _client;
  ClientSide _idleSide;
  Connector* _connector = nullptr;
  Connection* _active = nullptr;
  std::vector<Connection*> _idle;
  std::string _info;
};

// ---------------------------------------------------------------- bare TLS

using tessary::bench::noDelay;
using tessary::bench::readFully;
using tessary::bench::writeFully;

// A client and a server thread on blocking sockets. The server echoes
// messages of `echoSize` bytes, or (echoSize 0) counts the bytes it reads.
class RawPair {
 public:
  std::atomic<uint64_t> sunk{0};

  explicit RawPair(size_t echoSize) : _echoSize(echoSize) {
    const TestPki& pki = TestPki::shared();
    // The version and cipher the connection negotiated.
    const std::string& info = Links::get().info();
    const size_t dash = info.find('-');
    const size_t comma = info.find(',');
    const std::string version = info.substr(0, dash);
    const std::string cipher = info.substr(dash + 1, comma - dash - 1);
    const int v = version == "TLSv1.3" ? TLS1_3_VERSION : TLS1_2_VERSION;
    _sctx = TestPki::serverContext(pki.server());
    _cctx = TestPki::clientContext(pki.ca().cert, "localhost");
    for (SSL_CTX* ctx : {_sctx.get(), _cctx.get()}) {
      SSL_CTX_set_min_proto_version(ctx, v);
      SSL_CTX_set_max_proto_version(ctx, v);
      const int ok = v == TLS1_3_VERSION ? SSL_CTX_set_ciphersuites(ctx, cipher.c_str())
                                         : SSL_CTX_set_cipher_list(ctx, cipher.c_str());
      if (ok != 1) fail("cipher " + cipher);
    }

    const int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(lfd, 1) != 0 ||
        getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      fail("raw listen");
    _cfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(_cfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fail("raw connect");
    _sfd = accept(lfd, nullptr, nullptr);
    close(lfd);
    if (_sfd < 0) fail("raw accept");
    noDelay(_cfd);
    noDelay(_sfd);
    _client.reset(SSL_new(_cctx.get()));
    _server.reset(SSL_new(_sctx.get()));
    SSL_set_fd(_client.get(), _cfd);
    SSL_set_fd(_server.get(), _sfd);
    SSL_ctrl(_client.get(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
             const_cast<char*>("localhost"));
    std::thread handshake([&] {
      if (SSL_accept(_server.get()) != 1) fail("raw accept handshake");
    });
    if (SSL_connect(_client.get()) != 1) fail("raw handshake");
    handshake.join();
    std::fprintf(stderr, "coms_bench: bare TLS %s-%s\n", SSL_get_version(_client.get()),
                 SSL_get_cipher_name(_client.get()));
    _thread = std::thread([this] { serve(); });
  }

  ~RawPair() {
    SSL_shutdown(_client.get());
    ::shutdown(_cfd, SHUT_RDWR);
    _thread.join();
    _client.reset();
    _server.reset();
    close(_cfd);
    close(_sfd);
  }

  SSL* client() { return _client.get(); }

 private:
  void serve() {
    std::vector<uint8_t> buf(std::max<size_t>(_echoSize, 16384));
    if (_echoSize > 0) {
      while (readFully(_server.get(), buf.data(), _echoSize) &&
             writeFully(_server.get(), buf.data(), _echoSize)) {
      }
      return;
    }
    for (;;) {
      const int n = SSL_read(_server.get(), buf.data(), 16384);
      if (n <= 0) return;
      sunk.fetch_add(static_cast<uint64_t>(n));
      sunk.notify_one();
    }
  }

  size_t _echoSize;
  testing::SslCtxPtr _sctx, _cctx;
  testing::SslPtr _client, _server;
  int _cfd = -1, _sfd = -1;
  std::thread _thread;
};

// Pairs live until exit, one per echo size (0: the bulk sink).
RawPair& rawPair(size_t echoSize) {
  static std::mutex lock;
  static auto* pairs = new std::map<size_t, std::unique_ptr<RawPair>>;
  std::lock_guard<std::mutex> hold(lock);
  auto& p = (*pairs)[echoSize];
  if (!p) {
    p = std::make_unique<RawPair>(echoSize);
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit([] { pairs->clear(); });
    }
  }
  return *p;
}

// ---------------------------------------------------------------- benchmarks

void connectionRoundTrips(benchmark::State& state, int payload) {
  Links& links = Links::get();
  Connection* c = links.active();
  std::atomic<uint64_t>& replies = links.client().replies;
  ProcessCpu cpu(state);
  for (auto _ : state) {
    const uint64_t target = replies.load() + 1;
    c->send(payloadMessage(kEchoType + payload, payload));
    waitFor(replies, target);
  }
  state.counters["wire_bytes"] = static_cast<double>(wireSize(payload));
}

void BM_ConnectionRoundTrip(benchmark::State& state) {
  const int payload = static_cast<int>(state.range(0));
  Links& links = Links::get();
  if (links.idle() != 0) {
    state.SkipWithError("idle connections are open already: run this before BM_RoundTripAmongIdle");
    return;
  }
  connectionRoundTrips(state, payload);
  static double cpu = -1;
  if (cpu < 0) cpu = idleCpuPercent(idleSeconds());
  state.counters["idle_cpu_pct"] = cpu;
}
BENCHMARK(BM_ConnectionRoundTrip)->Arg(100)->Arg(600)->UseRealTime();

// The round trip with the thread hops taken out: the communications thread
// sends each next request from the client's listener, so the time per round
// trip is the connection's own work on both ends (framing, TLS, reactor).
void BM_ConnectionRallyOnComsThread(benchmark::State& state) {
  const int payload = static_cast<int>(state.range(0));
  constexpr int kRally = 100;
  Links& links = Links::get();
  Connection* c = links.active();
  ClientSide& client = links.client();
  client.rallyPayload = payload;
  ProcessCpu cpu(state);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const uint64_t target = client.replies.load() + 1;
    client.rallyLeft.store(kRally);
    c->send(payloadMessage(kEchoType + payload, payload));
    waitFor(client.replies, target);
    // The time per round trip, so that it compares with the others.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRally);
  }
  state.counters["rally"] = kRally;
}
BENCHMARK(BM_ConnectionRallyOnComsThread)->Arg(100)->UseManualTime();

// The hop alone: another thread hands the communications thread a task that
// wakes it back, as a send from another thread and its reply do.
void BM_ComsThreadHop(benchmark::State& state) {
  Links::get();
  ComsHelper* coms = ComsHelper::instance();
  std::atomic<uint64_t> done{0};
  ProcessCpu cpu(state);
  for (auto _ : state) {
    const uint64_t target = done.load() + 1;
    coms->post([&done] {
      done.fetch_add(1);
      done.notify_one();
    });
    waitFor(done, target);
  }
}
BENCHMARK(BM_ComsThreadHop)->UseRealTime();

void BM_RawTlsRoundTrip(benchmark::State& state) {
  const size_t wire = wireSize(static_cast<int>(state.range(0)));
  RawPair& pair = rawPair(wire);
  std::vector<uint8_t> out(wire, 'x'), in(wire);
  ProcessCpu cpu(state);
  for (auto _ : state) {
    if (!writeFully(pair.client(), out.data(), wire) || !readFully(pair.client(), in.data(), wire)) {
      state.SkipWithError("bare TLS echo failed");
      return;
    }
  }
  state.counters["wire_bytes"] = static_cast<double>(wire);
}
BENCHMARK(BM_RawTlsRoundTrip)->Arg(100)->Arg(600)->UseRealTime();

void BM_ConnectionBulk(benchmark::State& state) {
  Links& links = Links::get();
  Connection* c = links.active();
  std::atomic<uint64_t>& received = links.server().bulkReceived;
  const int n = bulkCount();
  ProcessCpu cpu(state);
  for (auto _ : state) {
    const uint64_t target = received.load() + static_cast<uint64_t>(n);
    for (int i = 0; i < n; ++i) c->send(payloadMessage(kBulkType, kBulkPayload));
    waitFor(received, target);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * kBulkPayload);
  state.counters["messages"] = n;
}
BENCHMARK(BM_ConnectionBulk)->UseRealTime();

void BM_RawTlsBulk(benchmark::State& state) {
  const size_t wire = wireSize(kBulkPayload);
  RawPair& pair = rawPair(0);
  const int n = bulkCount();
  std::vector<uint8_t> out(wire, 'x');
  ProcessCpu cpu(state);
  for (auto _ : state) {
    const uint64_t target = pair.sunk.load() + static_cast<uint64_t>(n) * wire;
    for (int i = 0; i < n; ++i) {
      if (!writeFully(pair.client(), out.data(), wire)) {
        state.SkipWithError("bare TLS write failed");
        return;
      }
    }
    waitFor(pair.sunk, target);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * kBulkPayload);
  state.counters["messages"] = n;
}
BENCHMARK(BM_RawTlsBulk)->UseRealTime();

void BM_RoundTripAmongIdle(benchmark::State& state) {
  const int payload = static_cast<int>(state.range(0));
  Links& links = Links::get();
  static double cpu = -1;
  static double openSeconds = 0;
  if (links.idle() == 0) {
    const auto t0 = std::chrono::steady_clock::now();
    links.openIdle(idleCount());
    openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "coms_bench: %d idle connections open in %.2f s\n", links.idle(),
                 openSeconds);
    // Let the handshakes' aftermath settle before measuring idling.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cpu = idleCpuPercent(idleSeconds());
  }
  connectionRoundTrips(state, payload);
  state.counters["idle_connections"] = links.idle();
  // Each connect runs on the communications thread and stalls every link.
  if (links.idle() > 0) state.counters["open_ms_per_link"] = 1e3 * openSeconds / links.idle();
  state.counters["idle_cpu_pct"] = cpu;
}
BENCHMARK(BM_RoundTripAmongIdle)->Arg(100)->UseRealTime();

}  // namespace
}  // namespace tessary
