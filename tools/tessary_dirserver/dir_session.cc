/*
 * Runs the server's side of one client connection. onReceive counts each message and passes it to
 * handle unless the behaviour is silent; once dropAfter messages have arrived, the session ends as
 * soon as nothing is queued. handle answers domain-attribute requests and part acknowledgements
 * itself and passes every other readable request to the server's handler. Search rows above
 * rowsPerPart wait in _searches and go out one part per acknowledgement. Every outgoing message
 * passes through send, which queues delayed ones in _outgoing by due time; the timer then calls
 * sendDue, which writes whatever is due and rearms.
 */
#include "dir_session.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/log.h"
#include "core/monotonic_clock.h"
#include "dir/dir_protocol.h"
#include "dir/directory_object.h"
#include "dir/endpoint.h"
#include "dir_server.h"
#include "principal/principal.h"
#include "values/dir_name_entry.h"

namespace tessary::dirserver {

namespace {

// Converts the behaviour's millisecond delays into monotonic nanoseconds for the _outgoing keys,
// and back into whole milliseconds for the timer.
constexpr int64_t kNsPerMs = 1000000;

// Messages a client sends without a request id that this server has no use
// for: alert synchronisation, rule sets and acknowledgements.
bool isIgnoredClientMessage(int id) {
  // The id is reduced modulo kChildOffset, so an id that carries a multiple of kChildOffset
  // matches the same cases as the plain id.
  switch (id % DirProtocol::kChildOffset) {
    case M_INITIATE_ALERT_SERVER_SYNC:
    case M_INITIATE_ALERT_VIEWER_SYNC:
    case M_UPDATE_RULESETS:
    case M_NOTIFY_UNMANAGED:
    case M_EVENT_ACK:
    case M_CI_ACK:
    case M_GET_SECURITYOBJECT_REPLY:
    case M_VERIFY_CERT_REPLY:
      return true;
    default:
      return false;
  }
}

// Requests this server reads: a failed read of one of them is a protocol
// error, of anything else an unknown request.
bool isKnownRequest(int id) {
  switch (id) {
    case M_RESOLVE:
    case M_SEARCH:
    case M_EXECUTE:
    case M_GET_ATTRIBUTES:
    case M_WRITE_REMOTE_FILE:
    case M_GET_ACL:
    case M_OPEN_LISTENER:
    case M_LIST:
    case M_DOMAIN_ATTRIBUTES:
    case M_SEARCH_PARTIAL_REPLY_OK:
    case M_RESOLVE_ENDPOINT:
    case M_SEARCH_ENDPOINT:
    case M_SEARCH_NO_PARTIAL:
    case M_OPEN_LISTENER2:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The timer is given this session as its handler, so each firing arrives in handleEvent.
DirSession::DirSession(DirServer* server, Connection* c, std::unique_ptr<Principal> principal)
    : _server(server),
      _c(c),
      _principal(std::move(principal)),
      _timer(std::make_unique<TimerEvent>(this)) {}

DirSession::~DirSession() = default;

// A silent session queues nothing, not even the pushes. Otherwise the pushes not tied to the
// domain attributes are queued, counted from now.
void DirSession::start() {
  if (_server->behaviour().silent) return;
  schedulePushes(false);
}

// _c is cleared first, so send, sendDue and endScripted, which all check it, do nothing
// afterwards, and a second call returns at once.
void DirSession::close() {
  if (_c == nullptr) return;
  Connection* c = _c;
  _c = nullptr;
  c->close();
  Connection::destroy(c);
}

int DirSession::onReceive(Connection*, Message* m) {
  // Once ending has been decided, later messages are neither counted nor answered.
  if (_ended || _endWhenSent) return 0;
  ++_received;
  const Behaviour& b = _server->behaviour();
  if (!b.silent) handle(m);
  // Example: with dropAfter 3, the third message is still handled, and then the session ends,
  // either here or in sendDue once the queue has drained. A negative dropAfter never ends the
  // session.
  if (b.dropAfter >= 0 && _received >= b.dropAfter) {
    _endWhenSent = true;
    if (_outgoing.empty()) endScripted();
  }
  return 0;
}

// All three end the session alike; the guard in ended makes repeated calls harmless.
void DirSession::onNoConnect(Connection*, int) { ended(); }
void DirSession::onLost(Connection*) { ended(); }
void DirSession::onClosed(Connection*) { ended(); }
void DirSession::onConnectComplete(Connection*) {}

void DirSession::handle(Message* m) {
  const int type = m->getType();
  // Ignored messages are checked before readRequest, so they never draw an error reply.
  if (isIgnoredClientMessage(type)) {
    log(_debug_domain, kDebug, 0, 0, "dirserver: %s: %s ignored", _c->name(),
        DirProtocol::name(type % DirProtocol::kChildOffset));
    return;
  }
  DirRequest request;
  const int rc = DirProtocol::readRequest(m, &request);
  if (rc != 0) {
    log(_debug_domain, kInfo, 0, 0, "dirserver: %s: unreadable request %d", _c->name(), type);
    // request.id holds whatever readRequest managed to fill in before failing. A requestId of 0
    // gets no reply at all.
    const int code = isKnownRequest(request.id) ? kErrProtocolError : kErrNotImplemented;
    if (request.requestId != 0) send(DirProtocol::errorReply(request.requestId, code), 0);
    return;
  }
  // Both of these are answered by the session itself: the domain attributes may trigger pushes,
  // and an acknowledgement sends the next part of the pending search that has the same request id.
  switch (request.id) {
    case M_DOMAIN_ATTRIBUTES:
      answerDomainAttributes();
      return;
    case M_SEARCH_PARTIAL_REPLY_OK:
      sendNextPart(request.requestId);
      return;
    default:
      break;
  }
  // The handler acts as the connection's principal. Rows take precedence over a reply, and an
  // answer with neither sends nothing.
  Answer a = _server->handler().answer(request, _principal.get());
  if (a.rows) {
    sendRows(request.requestId, std::move(a.rows), a.partsAllowed);
  } else if (a.reply) {
    send(std::move(a.reply), _server->behaviour().delayMs);
  }
}

// With noDomainAttributes set, the request goes unanswered and the pushes tied to it are never
// queued. Pushes are queued again each time the request is answered.
void DirSession::answerDomainAttributes() {
  if (_server->behaviour().noDomainAttributes) return;
  send(DirProtocol::domainAttributes(&_server->domainAttributes()), _server->behaviour().delayMs);
  schedulePushes(true);
}

void DirSession::sendRows(int64_t requestId, std::unique_ptr<DirectoryEnumeration> rows,
                          bool partsAllowed) {
  const Behaviour& b = _server->behaviour();
  const size_t count = static_cast<size_t>(rows->count());
  // Example: with rowsPerPart 10 and 25 rows, the parts hold 10, 10 and 5 rows. With 10 rows or
  // fewer, or with rowsPerPart 0, everything goes out in one searchReply.
  if (!partsAllowed || b.rowsPerPart == 0 || count <= b.rowsPerPart) {
    send(DirProtocol::searchReply(requestId, *rows), b.delayMs);
    return;
  }
  // Each waiting search holds its rows until acknowledged: a bound keeps a
  // client that never acknowledges from piling them up.
  if (_searches.size() >= b.maxPendingSearches || _searches.count(requestId) != 0) {
    send(DirProtocol::errorReply(requestId, kErrBusy), b.delayMs);
    return;
  }
  // The first part goes out at once; each later part waits for the client's acknowledgement.
  _searches[requestId] = PendingSearch{std::move(rows), 0};
  sendNextPart(requestId);
}

// Example: with next 20, 25 rows and rowsPerPart 10, to is 25, the part is the last one, and the
// entry is erased. An id that has no pending search is logged and gets no reply.
void DirSession::sendNextPart(int64_t requestId) {
  auto found = _searches.find(requestId);
  if (found == _searches.end()) {
    log(_debug_domain, kInfo, 0, 0, "dirserver: %s: acknowledgement of no search, id = %lld",
        _c->name(), static_cast<long long>(requestId));
    return;
  }
  PendingSearch& s = found->second;
  const size_t count = static_cast<size_t>(s.rows->count());
  const size_t to = std::min(count, s.next + _server->behaviour().rowsPerPart);
  const bool last = to >= count;
  send(DirProtocol::searchPartialReply(requestId, *s.rows, s.next, to, last),
       _server->behaviour().delayMs);
  // s is still valid here, because send never touches _searches.
  s.next = to;
  if (last) _searches.erase(found);
}

void DirSession::schedulePushes(bool afterDomainAttributes) {
  // Pushes that follow the domain attributes count from the reply's own delay: with delayMs 50 and
  // afterMs 100, the push is due 150 ms from now, after the reply, which is due at 50.
  const int delay = afterDomainAttributes ? _server->behaviour().delayMs : 0;
  for (const Push& p : _server->behaviour().pushes) {
    if (p.afterDomainAttributes != afterDomainAttributes) continue;
    // Through the timer even when due now: the connection's completion goes
    // out after this callback, and a push must not come before it.
    const int64_t due = monotonicNowNs() + static_cast<int64_t>(delay + p.afterMs) * kNsPerMs;
    _outgoing.emplace(due, p.build());
  }
  armTimer();
}

// While anything is queued, even an undelayed message joins the queue instead of overtaking it.
// The multimap keeps equal due times in insertion order, so a shorter delay can still go out
// before an earlier, longer one. A negative delay counts as 0.
void DirSession::send(std::unique_ptr<Message> m, int delayMs) {
  if (_c == nullptr) return;
  if (delayMs <= 0 && _outgoing.empty()) {
    _c->send(m.release());
    return;
  }
  _outgoing.emplace(monotonicNowNs() + static_cast<int64_t>(std::max(delayMs, 0)) * kNsPerMs,
                    std::move(m));
  armTimer();
}

void DirSession::handleEvent(Event*) { sendDue(); }

void DirSession::sendDue() {
  const int64_t now = monotonicNowNs();
  // The loop stops if _c is cleared, and whatever remains stays queued.
  while (_c != nullptr && !_outgoing.empty() && _outgoing.begin()->first <= now) {
    _c->send(_outgoing.begin()->second.release());
    _outgoing.erase(_outgoing.begin());
  }
  if (_endWhenSent && _outgoing.empty()) {
    endScripted();
    return;
  }
  armTimer();
}

void DirSession::armTimer() {
  if (_outgoing.empty()) return;
  const int64_t wait = _outgoing.begin()->first - monotonicNowNs();
  // The wait rounds up, so the timer never fires before the head of the queue is due: a wait of
  // 1.2 ms becomes 2 ms, and an overdue head gives 0. An empty queue leaves the timer as it was.
  _timer->set(wait <= 0 ? 0 : static_cast<int>((wait + kNsPerMs - 1) / kNsPerMs));
}

// With closeInstead, the connection is closed before it is destroyed; otherwise it is only
// destroyed. ended then finds _c null, so it only stops the timer and notifies the server.
void DirSession::endScripted() {
  if (_c == nullptr) return;
  log(_debug_domain, kInfo, 0, 0, "dirserver: %s: %s after %ld messages", _c->name(),
      _server->behaviour().closeInstead ? "closing" : "dropping", _received);
  Connection* c = _c;
  _c = nullptr;
  // C_CLOSE tells the client the server closed; without it the client finds
  // the connection lost.
  if (_server->behaviour().closeInstead) c->close();
  Connection::destroy(c);
  ended();
}

// Runs once only. The server is notified last, after the session has released its connection and
// disabled its timer.
void DirSession::ended() {
  if (_ended) return;
  _ended = true;
  _timer->enabled(false);
  if (_c != nullptr) {
    Connection::destroy(_c);
    _c = nullptr;
  }
  _server->sessionEnded(this);
}

}  // namespace tessary::dirserver
