// What the connection tests share: listeners that record what they hear and
// let a test wait for it, a connector-side owner, and trust in the test CA.
#ifndef TESSARY_TESTS_COMS_CONNECTION_FIXTURE_H_
#define TESSARY_TESTS_COMS_CONNECTION_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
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

namespace tessary::testing {

// A message as the test sees it: its type and the string items it carried.
struct ReceivedMessage {
  int type = -1;
  std::vector<std::string> items;
};

inline Message* textMessage(int type, const std::vector<std::string>& items) {
  auto* m = new Message(type);
  for (const std::string& s : items) m->writeString(s.c_str());
  return m;
}

inline ReceivedMessage readTexts(Message* m) {
  ReceivedMessage r;
  r.type = m->getType();
  char* s = nullptr;
  while (m->readString(s) == 0) {
    r.items.emplace_back(s != nullptr ? s : "");
    MessageBase::freeString(s);
  }
  return r;
}

// Polls `done` until it holds or `ms` pass: for state that changes without
// a callback to wait for.
inline bool eventually(const std::function<bool()>& done, int ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Records every callback, in order, as a line of text: "complete",
// "noconnect -21", "lost", "closed", "message 42".
class RecordingListener : public ConnectionListener {
 public:
  // Called on the communications thread before the message is recorded;
  // its result is onReceive's (0 when unset).
  std::function<int(Connection*, Message*)> onMessage;

  int onReceive(Connection* c, Message* m) override {
    ReceivedMessage r = readTexts(m);
    int result = onMessage ? onMessage(c, m) : 0;
    add("message " + std::to_string(r.type), &r);
    return result;
  }
  void onNoConnect(Connection*, int error) override { add("noconnect " + std::to_string(error)); }
  void onLost(Connection*) override { add("lost"); }
  void onClosed(Connection*) override { add("closed"); }
  void onConnectComplete(Connection*) override { add("complete"); }

  // Waits until an event equal to `line` was recorded.
  bool waitFor(const std::string& line, int ms = 10000) {
    return waitUntil([&] { return count(line) > 0; }, ms);
  }
  bool waitForPrefix(const std::string& prefix, int ms = 10000) {
    return waitUntil(
        [&] {
          for (const std::string& e : _events)
            if (e.rfind(prefix, 0) == 0) return true;
          return false;
        },
        ms);
  }
  bool waitForMessages(size_t n, int ms = 10000) {
    return waitUntil([&] { return _messages.size() >= n; }, ms);
  }
  // `done` runs with the recorder locked: it reads the fields directly.
  bool waitUntil(const std::function<bool()>& done, int ms) {
    std::unique_lock<std::mutex> hold(_lock);
    return _changed.wait_for(hold, std::chrono::milliseconds(ms), done);
  }
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> hold(_lock);
    return _events;
  }
  std::vector<ReceivedMessage> messages() {
    std::lock_guard<std::mutex> hold(_lock);
    return _messages;
  }

 private:
  size_t count(const std::string& line) const {
    size_t n = 0;
    for (const std::string& e : _events) n += e == line;
    return n;
  }
  void add(std::string line, const ReceivedMessage* r = nullptr) {
    std::lock_guard<std::mutex> hold(_lock);
    _events.push_back(std::move(line));
    if (r != nullptr) _messages.push_back(*r);
    _changed.notify_all();
  }

  std::mutex _lock;
  std::condition_variable _changed;
  std::vector<std::string> _events;
  std::vector<ReceivedMessage> _messages;
};

// The accepting side: answers each announced type with `accept`, gives
// every accepted connection the shared listener, and destroys them all.
class AcceptingOwner : public ConnectorListener {
 public:
  std::function<bool(Connection*, int)> accept = [](Connection*, int) { return true; };
  RecordingListener listener;

  bool newConnection(Connection* c, int type) override {
    if (!accept(c, type)) return false;
    c->setListener(&listener);
    std::lock_guard<std::mutex> hold(_lock);
    _accepted.push_back(c);
    _types.push_back(type);
    return true;
  }
  // The connection accepted n-th (from 0), once it is there.
  Connection* accepted(size_t n, int ms = 10000) {
    listener.waitUntil(
        [&] {
          std::lock_guard<std::mutex> hold(_lock);
          return _accepted.size() > n;
        },
        ms);
    std::lock_guard<std::mutex> hold(_lock);
    return n < _accepted.size() ? _accepted[n] : nullptr;
  }
  std::vector<int> types() {
    std::lock_guard<std::mutex> hold(_lock);
    return _types;
  }
  // Drops the connections from the list without destroying them (a test
  // that destroyed them itself).
  void forgetAll() {
    std::lock_guard<std::mutex> hold(_lock);
    _accepted.clear();
  }
  void destroyAll() {
    std::lock_guard<std::mutex> hold(_lock);
    for (Connection* c : _accepted) Connection::destroy(c);
    _accepted.clear();
  }

 private:
  std::mutex _lock;
  std::vector<Connection*> _accepted;
  std::vector<int> _types;
};

// Detaches a connection from a listener that is about to go out of scope,
// however the scope is left: no callback reaches it afterwards.
class DetachOnExit {
 public:
  explicit DetachOnExit(Connection* c) : _c(c) {}
  ~DetachOnExit() {
    if (_c != nullptr) _c->setListener(nullptr);
    ComsHelper::instance()->barrier();
  }
  DetachOnExit(const DetachOnExit&) = delete;
  DetachOnExit& operator=(const DetachOnExit&) = delete;

 private:
  Connection* _c;
};

// Trusts the test CA for the life of the object, and restores the settings.
class TrustTestCa {
 public:
  TrustTestCa() : _saved(comsSettings()) {
    _file = std::filesystem::temp_directory_path() /
            ("tessary-coms-ca-" + std::to_string(getpid()) + ".pem");
    TestPki::writeCertPem(_file, TestPki::shared().ca().cert);
    comsSettings().caFile = _file.string();
  }
  ~TrustTestCa() {
    comsSettings() = _saved;
    std::filesystem::remove(_file);
  }

 private:
  ComsSettings _saved;
  std::filesystem::path _file;
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_COMS_CONNECTION_FIXTURE_H_
