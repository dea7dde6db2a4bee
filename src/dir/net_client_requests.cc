// The network client's requests: each operation becomes a request that
// waits for the reply carrying its id on the connection it went out on.
#include <cinttypes>

#include "coms/coms_helper.h"
#include "core/delayed_event.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "dir/class_enumeration.h"
#include "dir/dir_clock.h"
#include "dir/directory_object.h"
#include "dir/net_client_settings.h"
#include "dir/net_client_spi.h"
#include "dir/net_client_pending.h"
#include "values/acl.h"
#include "values/any.h"

namespace tessary {

namespace {

// The local names a request may ask about instead of a remote object.
const char* localName(const DirectoryObject* obj) {
  // A null object, or an object whose id is null or has no text, counts as remote, so the caller
  // sends the request to the server.
  const Any* id = obj != nullptr ? obj->id() : nullptr;
  const char* text = id != nullptr ? id->getText() : nullptr;
  if (text == nullptr) return nullptr;
  const std::string_view name(text);
  // Only an exact match counts: "____this" does, "____This" or "____this/x" does not. The pointer
  // returned is the id's own text, not a copy, so it is valid only while the object's id is.
  return name == "____connection" || name == "____this" ? text : nullptr;
}

}  // namespace

DirRequestTarget NetClientSPI::target(int64_t requestId, const Principal* p,
                                      const DirectoryObject* obj) const {
  DirRequestTarget t;
  // A child provider (one with a parent) whose asset has an id puts that id in the target.
  // Top-level providers, and children without an asset id, leave it null.
  t.childAssetId = _parent != nullptr && _asset && _asset->id() ? _asset->id()->c_str() : nullptr;
  t.requestId = requestId;
  t.principal = p;
  t.object = obj;
  return t;
}

// "____connection": the state of the link; "____this": the domain
// attributes.
int NetClientSPI::localAnswer(const DirectoryObject* obj, Attributes*& out) {
  // The only caller, getAttributes, comes here once localName is non-null. Any name other than
  // "____this" falls through to the connection report.
  const char* name = localName(obj);
  if (std::string_view(name) == "____this") {
    // The caller owns a fresh copy of the domain attributes, so later changes to the provider's
    // set do not reach it.
    out = domainAttributes().release();
    return 0;
  }
  auto* a = new Attributes();
  // The state fields are read together under the block, so they form one snapshot. The connection
  // is locked before the block is released so that it stays alive while its counters are read
  // below.
  _block.lock();
  Connection* c = _c;
  if (c != nullptr) c->addLock();
  a->setAttribute("connected", _connected, 0);
  a->setAttribute("domain", getDomainGuid().c_str(), 0);
  a->setAttribute("host", _host.c_str(), 0);
  a->setAttribute("port", _port.c_str(), 0);
  a->setAttribute("lastConnected", static_cast<long long>(_lastConnected), 0);
  a->setAttribute("lostConnection", static_cast<long long>(_lastLost), 0);
  _block.unlock();
  // These counters are read outside the block. Without a connection they report 0 and an empty
  // address instead of failing.
  a->setAttribute("bytesSent", static_cast<long long>(c ? c->bytesSent() : 0), 0);
  a->setAttribute("bytesReceived", static_cast<long long>(c ? c->bytesReceived() : 0), 0);
  a->setAttribute("connectionVersion", c ? c->serverVersion() : 0, 0);
  a->setAttribute("ipaddr", c ? c->peerAddress().c_str() : "", 0);
  // Balances the addLock taken under the block.
  if (c != nullptr) c->removeLock();
  out = a;
  return 0;
}

// A directory operation waits for the communications thread, so that thread
// must never make one.
bool NetClientSPI::onComsThread() const {
  ComsHelper* coms = ComsHelper::existing();
  // With no communications helper there is no communications thread, so every caller may proceed.
  if (coms == nullptr || !coms->isSameThread()) return false;
  log(_debug_netclient, kError, 0, 0,
      "NetClientSPI %s: Coms thread cannot call directory service ops!", _name.c_str());
  return true;
}

// With the provider block held.
int NetClientSPI::waitForConnection() {
  // A recorded authentication failure fails at once, without waiting; forceReset1 clears it.
  if (_authFailed) return kErrAuthenticationFailure;
  if (!_connected && _usable) {
    // The deadline is fixed once, and each wake-up recomputes what is left. For example, with
    // connectWaitMs at 40000 and a wake-up after 15000, the next wait is at most 25000.
    const int64_t until = DirClock::nowMs() + netClientSettings().connectWaitMs;
    // The loop ends on a connection, on the provider becoming unusable or closed, on an
    // authentication failure, or at the deadline. A provider that is not usable skips the wait
    // entirely.
    while (!_connected && _usable && !_closed && !_authFailed) {
      const int64_t left = until - DirClock::nowMs();
      if (left <= 0) break;
      _block.wait(static_cast<int>(left));
    }
  }
  if (_authFailed) return kErrAuthenticationFailure;
  // The last recorded connection error is preferred over the generic not-connected code.
  if (!_connected) return _lastError != 0 ? _lastError : kErrNotConnected;
  return 0;
}

// Sends `m` (built with the event's id) and waits for its reply.
int NetClientSPI::transact(std::unique_ptr<Message> m, DelayedEvent* event,
                           std::unique_ptr<DirIncoming>* reply,
                           std::unique_ptr<DirectoryEnumeration>* rows) {
  // Refuses before touching any state, so nothing needs undoing.
  if (onComsThread()) return kErrSystemFailed;
  touch();
  // The Pending lives on this stack frame and its address goes into _pending. Every path after the
  // emplace therefore erases the entry before returning.
  Pending pending(event);
  const int64_t id = event->id();
  // Taking the type modulo kChildOffset maps child-addressed message types onto their base type,
  // for the log name.
  const char* name = DirProtocol::name(m->getType() % DirProtocol::kChildOffset);
  _block.lock();
  // This runs with the block held. The wait inside releases the block while it sleeps.
  if (int code = waitForConnection()) {
    _block.unlock();
    return code;
  }
  pending.link = _link;
  // The entry is registered before the send, under the same lock, so a reply that arrives at once
  // finds it.
  _pending.emplace(id, &pending);
  log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: sending %s", _name.c_str(), name);
  const int sent = _c->send(m.release());
  // On a failed send the entry is removed before the block is released, so no reply can reach it.
  if (sent != 0) _pending.erase(id);
  _block.unlock();
  if (sent != 0) return kErrNotConnected;

  // The wait is bounded by replyWaitMs. The checks below tell a timeout apart from a reply.
  event->waitResult(netClientSettings().replyWaitMs);
  _block.lock();
  _pending.erase(id);  // from here on no reply touches `pending`
  _block.unlock();
  // An event that is not done within the wait gives kErrTimeout.
  if (!event->isDone()) return kErrTimeout;
  if (event->isError()) return event->errorCode();
  // The reply is read here, on the caller's thread.
  std::unique_ptr<Message> answer(static_cast<Message*>(event->value()));
  auto in = std::make_unique<DirIncoming>();
  in->hasRequestId = true;
  in->requestId = id;
  // A completed event without a message still yields a DirIncoming carrying only the request id.
  if (answer) {
    in->id = answer->getType();
    if (DirProtocol::readBody(answer.get(), in.get()) != 0) return kErrProtocolError;
  }
  // The extra parts kept in the pending record are read in their stored order into one
  // enumeration. Any unreadable part fails the whole request.
  if (rows != nullptr && !pending.parts.empty()) {
    *rows = std::make_unique<DirectoryEnumeration>();
    for (auto& [part, more] : pending.parts) {
      if (DirProtocol::readRowsAfter(part.get(), more, rows->get()) != 0) return kErrProtocolError;
    }
  }
  *reply = std::move(in);
  return 0;
}

// Sends without waiting (executions and asynchronous resolves).
int NetClientSPI::sendOnce(std::unique_ptr<Message> m, Connection** sentOn) {
  // Nothing is registered, so no caller waits for a reply to this message.
  _block.lock();
  if (!_connected || _c == nullptr) {
    _block.unlock();
    return kErrNotConnected;
  }
  Connection* c = _c;
  const int sent = c->send(m.release());
  _block.unlock();
  if (sent != 0) return kErrNotConnected;
  // Set only after a successful send.
  if (sentOn != nullptr) *sentOn = c;
  return 0;
}

int NetClientSPI::resolve(const Endpoint* ep, const Principal* p, DirectoryObject* cur,
                          const DirNameEntry* e, DirectoryObject*& out) {
  // Cleared first, so every failure leaves the result null.
  out = nullptr;
  DelayedEvent event;
  std::unique_ptr<DirIncoming> reply;
  // The event's id goes into the target and is also the key that matches the reply.
  int code = transact(DirProtocol::resolve(target(event.id(), p, cur), e, ep), &event, &reply);
  if (code != 0) return code;
  out = static_cast<DirectoryObject*>(reply->value.release());
  // A reply without a value means the object was not found.
  return out != nullptr ? 0 : kErrObjectNotFound;
}

int NetClientSPI::search(const Endpoint* ep, const Principal* p, SearchHelper*,
                         DirectoryObject* cur, const DirNameEntry* filter, const char* attrs,
                         DirectoryEnumeration* out) {
  DelayedEvent event;
  std::unique_ptr<DirIncoming> reply;
  std::unique_ptr<DirectoryEnumeration> rows;
  int code = transact(DirProtocol::search(target(event.id(), p, cur), filter, attrs, ep), &event,
                      &reply, &rows);
  if (code != 0) return code;
  // Rows from the extra parts come first, then the rows carried by the final reply.
  if (rows) out->takeContents(rows.get());
  if (reply && reply->rows) out->takeContents(reply->rows.get());
  return 0;
}

int NetClientSPI::getAttributes(const Principal* p, DirectoryObject* obj, Attributes*& out) {
  out = nullptr;
  // Local names are answered without any network traffic.
  if (localName(obj) != nullptr) return localAnswer(obj, out);
  DelayedEvent event;
  std::unique_ptr<DirIncoming> reply;
  int code = transact(DirProtocol::getAttributes(target(event.id(), p, obj)), &event, &reply);
  if (code != 0) return code;
  out = static_cast<Attributes*>(reply->value.release());
  // A reply without attributes gives an empty set rather than an error, unlike resolve and getAcl.
  if (out == nullptr) out = new Attributes();
  return 0;
}

int NetClientSPI::getAcl(const Principal* p, DirectoryObject* obj, Acl*& out) {
  out = nullptr;
  DelayedEvent event;
  std::unique_ptr<DirIncoming> reply;
  int code = transact(DirProtocol::getAcl(target(event.id(), p, obj)), &event, &reply);
  if (code != 0) return code;
  out = static_cast<Acl*>(reply->value.release());
  // A reply without an ACL counts as not found.
  return out != nullptr ? 0 : kErrObjectNotFound;
}

int NetClientSPI::list(const Principal* p, DirectoryObject* obj, ClassEnumeration* out) {
  DelayedEvent event;
  std::unique_ptr<DirIncoming> reply;
  int code = transact(DirProtocol::list(target(event.id(), p, obj)), &event, &reply);
  if (code != 0) return code;
  // The reply keeps its enumeration; only its contents move into the output.
  if (auto* classes = static_cast<ClassEnumeration*>(reply->value.get())) out->takeContents(classes);
  return 0;
}

// Only marks the provider as used. It reports success without setting the output stream.
int NetClientSPI::openForRead(const Principal*, const DirectoryObject*, const char*, Input**) {
  touch();
  return 0;
}

int NetClientSPI::openForWrite(const Principal* p, const DirectoryObject* obj, Output** out) {
  if (out != nullptr) *out = nullptr;
  // No success reply exists: the server answers with an error, or the wait
  // ends. The stream itself comes with the remote-file layer.
  DelayedEvent event;
  std::unique_ptr<DirIncoming> reply;
  // The result is transact's code alone; any reply is dropped.
  return transact(DirProtocol::openForWrite(target(event.id(), p, obj)), &event, &reply);
}

int NetClientSPI::listen(const Principal* p, DirectoryObject* obj, const DirNameEntry* filter,
                         int id) {
  touch();
  // The listener's id is the request's: the server confirms it by that id.
  return sendOnce(DirProtocol::listen(target(id, p, obj), id, filter, true), nullptr);
}

int NetClientSPI::execute(const Principal* p, DirectoryObject* obj, const char* op, Any** args,
                          FutureResult* fr) {
  // A future is required, because its id names the request on the wire.
  if (fr == nullptr) return kErrIllegalArgument;
  log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: initiating EXECUTE: %s, id: %" PRId64,
      _name.c_str(), op != nullptr ? op : "", fr->id());
  // Passes no out-parameter, so the caller does not learn which connection carried it.
  return asyncExecute(p, obj, op, args, fr->id(), nullptr);
}

int NetClientSPI::asyncExecute(const Principal* p, DirectoryObject* obj, const char* op,
                               Any** args, int64_t id, Connection** sentOn) {
  touch();
  log(_debug_netclient, kDebug, 0, 0,
      "NetClientSPI %s: initiating EXECUTE (async): %s, id: %" PRId64, _name.c_str(),
      op != nullptr ? op : "", id);
  // The message is built before the block is taken, so building it holds no lock.
  auto m = DirProtocol::execute(target(id, p, obj), op, args);
  _block.lock();
  if (!_connected || _c == nullptr) {
    _block.unlock();
    return kErrNotConnected;
  }
  // Recorded before it goes out: the answer may come back at once.
  Connection* c = _c;
  // A repeated id overwrites the earlier record.
  _executions[id] = _link;
  const int sent = c->send(m.release());
  // Removed under the same lock on failure, so no answer can find a stale record.
  if (sent != 0) _executions.erase(id);
  _block.unlock();
  if (sent != 0) return kErrNotConnected;
  if (sentOn != nullptr) *sentOn = c;
  return 0;
}

int NetClientSPI::asyncResolve(DelayedEvent* event, const Endpoint* ep, const Principal* p,
                               DirectoryObject* cur, const DirNameEntry* e) {
  if (onComsThread()) return kErrSystemFailed;
  touch();
  // The reply completes the event through the event registry (its
  // listener is told); the provider keeps only its id and connection.
  auto* pending = new Pending(nullptr);
  pending->async = true;
  _block.lock();
  // Unlike transact, this does not wait for a connection; it fails at once when disconnected.
  if (!_connected || _c == nullptr) {
    _block.unlock();
    // Deleted only on paths where it was never registered or was removed again. Otherwise the
    // _pending map holds it.
    delete pending;
    return kErrNotConnected;
  }
  pending->link = _link;
  _pending.emplace(event->id(), pending);
  const int sent = _c->send(DirProtocol::resolve(target(event->id(), p, cur), e, ep).release());
  if (sent != 0) {
    _pending.erase(event->id());
    delete pending;
  }
  _block.unlock();
  return sent == 0 ? 0 : kErrNotConnected;
}

}  // namespace tessary
