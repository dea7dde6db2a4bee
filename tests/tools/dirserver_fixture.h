// What the tests of tessary-dirserver share: one PKI per process (its keys
// take a while to make), a session certificate from it, and a client that
// speaks the directory protocol over a library connection and records what
// the server sends.
#ifndef TESSARY_TESTS_TOOLS_DIRSERVER_FIXTURE_H_
#define TESSARY_TESTS_TOOLS_DIRSERVER_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/library_entry.h"
#include "coms/coms_helper.h"
#include "coms/coms_settings.h"
#include "coms/connection.h"
#include "dir/dir_protocol.h"
#include "dir/directory_object.h"
#include "dir_server.h"
#include "principal/principal.h"
#include "server_pki.h"
#include "tree_file.h"
#include "values/dir_name_entry.h"

namespace tessary::dirserver::testing {

// The tests' PKI and alice's session in domain "tessary". Making RSA keys
// takes a while, and every test runs in a process of its own: the PKI is
// kept in the build tree and made by the first process that needs it (the
// PKI's lock file settles races); each process issues its own session.
struct SharedPki {
  static SharedPki& get() {
    static SharedPki* shared = new SharedPki();  // never destroyed: threads may use it at exit
    return *shared;
  }
  std::unique_ptr<ServerPki> pki;
  Credential alice;

 private:
  SharedPki() {
    std::string error;
    pki = ServerPki::open(TESSARY_DIRSERVER_TEST_PKI, &error);
    if (!pki) throw std::runtime_error(error);
    SessionSpec spec{"alice", "tessary", std::nullopt, 1};
    if (!pki->issueSession(spec, &alice, &error)) throw std::runtime_error(error);
  }
};

// A message the client received, decoded.
struct Received {
  int id = 0;
  std::shared_ptr<DirIncoming> in = std::make_shared<DirIncoming>();  // empty when none came
  int readCode = 0;
};

// The client end: a directory connection (type 448, version 2) that records
// every callback and message.
class DirClient : public ConnectionListener {
 public:
  ~DirClient() override { disconnect(); }

  // Connects to the local server with cred (none: the connection's one-off
  // identity).
  void connect(uint16_t port, const Credential* cred) {
    comsSettings().caFile = SharedPki::get().pki->dir() + "/ca.crt";
    _c = Connection::create(
        "127.0.0.1", std::to_string(port).c_str(), cred != nullptr ? cred->cert.get() : nullptr,
        cred != nullptr ? cred->key.get() : nullptr, Connection::kTypeDirectory);
    ASSERT_NE(nullptr, _c);
    _c->setTypeVersion(2);
    _c->setExtendedPeer(true);
    _c->setListener(this);
    _c->connect();
  }
  void disconnect() {
    if (_c == nullptr) return;
    Connection::destroy(_c);
    _c = nullptr;
    ComsHelper::instance()->barrier();
  }
  Connection* connection() const { return _c; }
  int send(std::unique_ptr<Message> m) { return _c->send(m.release()); }

  // Waits for an event line ("complete", "noconnect -21", "lost", "closed").
  bool waitFor(const std::string& event, int ms = 10000) {
    return waitUntil(
        [&] {
          for (const std::string& e : _events)
            if (e == event) return true;
          return false;
        },
        ms);
  }
  // Waits for the n-th message (from 0) and returns it.
  Received message(size_t n, int ms = 10000) {
    waitUntil([&] { return _messages.size() > n; }, ms);
    std::lock_guard<std::mutex> hold(_lock);
    return n < _messages.size() ? _messages[n] : Received{};
  }
  // The first message answering requestId (or, for 0, of id `id`).
  Received reply(int64_t requestId, int id = 0, int ms = 10000) {
    Received found;
    waitUntil(
        [&] {
          for (const Received& r : _messages) {
            const bool match =
                requestId != 0 ? r.in->hasRequestId && r.in->requestId == requestId : r.id == id;
            if (match) {
              found = r;
              return true;
            }
          }
          return false;
        },
        ms);
    return found;
  }
  size_t messageCount() {
    std::lock_guard<std::mutex> hold(_lock);
    return _messages.size();
  }
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> hold(_lock);
    return _events;
  }

  int onReceive(Connection*, Message* m) override {
    Received r;
    r.id = m->getType();
    r.in = std::make_shared<DirIncoming>();
    r.readCode = DirProtocol::readRequestId(m, r.in.get());
    if (r.readCode == 0) r.readCode = DirProtocol::readBody(m, r.in.get());
    add([&] { _messages.push_back(std::move(r)); });
    return 0;
  }
  void onNoConnect(Connection*, int error) override {
    add([&] { _events.push_back("noconnect " + std::to_string(error)); });
  }
  void onLost(Connection*) override {
    add([&] { _events.push_back("lost"); });
  }
  void onClosed(Connection*) override {
    add([&] { _events.push_back("closed"); });
  }
  void onConnectComplete(Connection*) override {
    add([&] { _events.push_back("complete"); });
  }

 private:
  template <typename Fn>
  void add(Fn fn) {
    std::lock_guard<std::mutex> hold(_lock);
    fn();
    _changed.notify_all();
  }
  bool waitUntil(const std::function<bool()>& done, int ms) {
    std::unique_lock<std::mutex> hold(_lock);
    return _changed.wait_for(hold, std::chrono::milliseconds(ms), done);
  }

  Connection* _c = nullptr;
  std::mutex _lock;
  std::condition_variable _changed;
  std::vector<std::string> _events;
  std::vector<Received> _messages;
};

// A server over the sample tree with `behaviour`, listening on a free port
// of the loopback interface.
inline std::unique_ptr<DirServer> startServer(Behaviour behaviour = {},
                                              std::string_view treeJson = TreeFile::sampleJson()) {
  composeLibrary();
  ServedTree tree;
  std::string error;
  if (!TreeFile::parse(treeJson, "tree", std::nullopt, &tree, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  ServerPki* pki = SharedPki::get().pki.get();
  auto server = std::make_unique<DirServer>(std::move(tree), std::move(behaviour), pki);
  if (server->start(pki->serverCert(), pki->serverKey(), "127.0.0.1", "0") != 0) {
    ADD_FAILURE() << "the server does not listen";
    return nullptr;
  }
  return server;
}

// Requests as a client writes them: the principal it claims and the object
// it is at.
class RequestWriter {
 public:
  RequestWriter() : _principal("1`mallory,`mallory", "tessary", nullptr, 1) {}

  DirRequestTarget at(int64_t requestId, const DirectoryObject* object) const {
    DirRequestTarget t;
    t.requestId = requestId;
    t.principal = &_principal;
    t.object = object;
    return t;
  }
  // The root of the served domain.
  static DirectoryObject root() { return DirectoryObject("Dtessary", nullptr); }
  static std::unique_ptr<DirNameEntry> entry(const char* text) {
    return std::unique_ptr<DirNameEntry>(DirNameEntry::createFromString(text, nullptr));
  }

 private:
  Principal _principal;
};

}  // namespace tessary::dirserver::testing

#endif  // TESSARY_TESTS_TOOLS_DIRSERVER_FIXTURE_H_
