// What the network client receives: replies go to the request waiting for
// them on that connection, answers to executions to the execution sink,
// listener traffic to the directory, and the server's pushes to the hooks
// and listeners that take them.
#include <openssl/pem.h>

#include <cinttypes>
#include <cstdlib>

#include "core/delayed_event.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "dir/directory.h"
#include "dir/directory_object.h"
#include "dir/execute_update.h"
#include "dir/managed_connection_listener.h"
#include "dir/net_client_gate.h"
#include "dir/net_client_pending.h"
#include "dir/net_client_spi.h"
#include "values/attributes.h"

namespace tessary {

namespace {

// Replies that answer a request waiting in _pending. M_GET_ACL is routed as one of them.
bool isReply(int id) {
  switch (id) {
    case M_SEARCH_REPLY:
    case M_SEARCH_PARTIAL_REPLY:
    case M_RESOLVE_REPLY:
    case M_GET_ATTRIBUTES_REPLY:
    case M_GET_ACL:
    case M_LIST_REPLY:
    case M_ERROR_REPLY:
      return true;
    default:
      return false;
  }
}

// Answers for executions tracked in _executions rather than _pending.
bool isExecution(int id) {
  return id == M_EXECUTE_REPLY || id == M_EXEC_ERROR_REPLY || id == M_EXECUTE_UPDATE;
}

}  // namespace

// Ownership of the message passes to the connection. A null connection or message sends nothing.
void NetClientSPI::sendOn(Connection* c, std::unique_ptr<Message> m) {
  if (c != nullptr && m) c->send(m.release());
}

// Routes each message from the current, verified connection. The request id is read first so
// forwarded replies can be passed on unread. Then the body is read and the message routed by type.
// A body that fails to read becomes a protocol error for replies and executions; other kinds of
// message are logged and dropped. Always returns 0.
int NetClientSPI::onReceive(Connection* c, Message* m) {
  _block.lock();
  // Nothing from a connection the provider does not use (an old one, or
  // one whose key was refused) reaches anyone.
  const bool accepted = c == _c && _verified;
  // The link is captured with the acceptance check, so delivery is matched against the connection
  // this message arrived on even if a reconnect follows.
  const uint64_t link = _link;
  _block.unlock();
  if (!accepted) return 0;
  auto in = std::make_unique<DirIncoming>();
  if (DirProtocol::readRequestId(m, in.get()) != 0) {
    log(_debug_netclient, kWarning, 0, 0, "NetClientSPI %s: unreadable message %d", _name.c_str(),
        m->getType());
    return 0;
  }
  // Only a reply whose id matches a forwarded entry on this link is consumed here; all others go
  // on to normal reading.
  if (in->hasRequestId && deliverForwarded(m, link, in.get())) return 0;
  log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: Received %s, id = %lld", _name.c_str(),
      DirProtocol::name(in->id), static_cast<long long>(in->requestId));
  const int id = in->id;
  const int readCode = DirProtocol::readBody(m, in.get());
  if (isReply(id)) {
    if (readCode != 0) in->error = kErrProtocolError;
    deliverReply(c, link, std::move(in));
  } else if (isExecution(id)) {
    if (readCode != 0) {
      // A broken execution answer becomes an execution error, so the sink still learns the
      // execution ended.
      in->id = M_EXEC_ERROR_REPLY;
      in->error = kErrProtocolError;
    }
    deliverExecution(link, std::move(in));
  } else if (id == M_OPEN_LISTENER_REPLY) {
    Directory::listenComplete(in->requestId, this);
  } else if (id == M_LISTENER_UPDATE || id == M_LISTENER_UPDATE2) {
    if (readCode != 0) {
      if (id == M_LISTENER_UPDATE) {
        log(_debug_netclient, kWarning, 0, 0,
            "NetClientSPI %s: M_LISTENER_UPDATE, protocol error in update", _name.c_str());
      } else {
        log(_debug_netclient, kWarning, 0, 0,
            "NetClientSPI %s: M_LISTENER_UPDATE2, protocol error in update", _name.c_str());
      }
      return 0;
    }
    // Each row of an update goes to the directory with the same listener id and change kind.
    for (int i = 0; i < in->rows->count(); ++i) {
      const auto& row = in->rows->row(static_cast<size_t>(i));
      Directory::processDirectoryUpdate(in->listenerId, in->changeKind, row.name.get(),
                                        row.attrs.get(), row.acl.get());
    }
  } else if (id == M_READ_REMOTE_FILE_REPLY || id == M_READ_REMOTE_FILE_DATA) {
    // Remote-file inputs register under their request id; none is open
    // here, so the data has no reader and nothing is made for it.
    log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: no input for %s, id = %lld",
        _name.c_str(), DirProtocol::name(id), static_cast<long long>(in->requestId));
  } else if (readCode != 0) {
    log(_debug_netclient, kWarning, 0, 0, "NetClientSPI %s: unreadable %s", _name.c_str(),
        DirProtocol::name(id));
  } else {
    handlePush(c, std::move(in));
  }
  return 0;
}

// A reply to a forwarded request goes to its forwarder rebuilt, unread.
bool NetClientSPI::deliverForwarded(Message* m, uint64_t link, DirIncoming* in) {
  // Returns true when it has consumed the message. For an error reply, the code is read from the
  // message, and a failed read gives kErrProtocolError. Any other reply is rebuilt under the
  // original request id and handed to the waiting proxy call.
  _block.lock();
  auto found = _pending.find(in->requestId);
  if (found == _pending.end() || !found->second->forwarded || found->second->link != link) {
    _block.unlock();
    return false;
  }
  Pending* p = found->second;
  log(_debug_netclient, kDebug, 0, 0,
      "NetClientSPI %s: Received %d, id = %lld, orig id: %lld, forwarding proxy reply",
      _name.c_str(), in->id, static_cast<long long>(in->requestId),
      static_cast<long long>(p->origId));
  if (in->id == M_ERROR_REPLY) {
    int code = 0;
    p->event->setError(m->readInt32(code) == 0 ? code : kErrProtocolError);
  } else {
    p->event->setValue(DirProtocol::rebuildForwardedReply(m, p->origId).release());
  }
  _block.unlock();
  return true;
}

// Hands a reply to the request waiting for it on the same link. A reply with no such request is
// dropped.
void NetClientSPI::deliverReply(Connection* c, uint64_t link, std::unique_ptr<DirIncoming> in) {
  const int64_t id = in->requestId;
  _block.lock();
  auto found = _pending.find(id);
  if (found == _pending.end() || found->second->link != link) {
    _block.unlock();
    if (in->id == M_SEARCH_PARTIAL_REPLY && found == _pending.end()) {
      log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: no prior search context. Search fails",
          _name.c_str());
    }
    return;  // no one waits for it on this connection
  }
  Pending* p = found->second;
  // An asynchronous entry is owned by the table, so it is removed and deleted here. Its event is
  // then found by id, given the result and released.
  if (p->async) {
    _pending.erase(found);
    _block.unlock();
    delete p;
    if (DelayedEvent* event = DelayedEvent::lockById(id)) {
      if (in->error != 0) {
        event->setError(in->error);
      } else {
        event->setValue(in->value.release());
      }
      event->release();
    }
    return;
  }
  // Partial search results accumulate in the entry's rows. Until the last part arrives, the server
  // is asked for more, the waiter's time is extended and nothing is delivered. Three parts of 100
  // rows each leave 300 rows in p->rows.
  if (in->id == M_SEARCH_PARTIAL_REPLY && in->error == 0) {
    if (!p->rows) p->rows = std::make_unique<DirectoryEnumeration>();
    p->rows->takeContents(in->rows.get());
    if (!in->lastPart) {
      const std::string asset = assetId();
      c->send(DirProtocol::searchPartialOk(_parent ? asset.c_str() : nullptr, id).release());
      p->event->moreTime();
      _block.unlock();
      return;
    }
  }
  // A final reply delivers the whole incoming message as the event's value; an error reply
  // delivers only its code.
  if (in->error != 0) {
    p->event->setError(in->error);
  } else {
    p->event->setValue(in.release());
  }
  _block.unlock();
}

// An execution answer is taken only if its id was registered on this same link. Updates keep the
// registration because more may follow, while a reply or an error ends it.
void NetClientSPI::deliverExecution(uint64_t link, std::unique_ptr<DirIncoming> in) {
  const int64_t id = in->requestId;
  _block.lock();
  auto found = _executions.find(id);
  const bool mine = found != _executions.end() && found->second == link;
  if (mine && in->id != M_EXECUTE_UPDATE) _executions.erase(found);
  _block.unlock();
  if (!mine) return;
  // Without a sink the answer is logged and dropped.
  ExecutionSink* sink = executionSink();
  if (sink == nullptr) {
    log(_debug_netclient, kInfo, 0, 0,
        "NetClientSPI %s: %s for execution %lld: no execution worker to take it", _name.c_str(),
        DirProtocol::name(in->id), static_cast<long long>(id));
    return;
  }
  switch (in->id) {
    case M_EXECUTE_REPLY:
      sink->executeComplete(id, static_cast<FutureResult*>(in->value.release()));
      break;
    case M_EXEC_ERROR_REPLY:
      sink->executeFailed(id, in->error);
      break;
    default:
      sink->executeUpdated(id, static_cast<ExecuteUpdate*>(in->value.release()));
      break;
  }
}

// Calls `call` on a snapshot of the listeners, so none is called with the block held.
void NetClientSPI::tellAlertListeners(void (*call)(AlertListener*)) {
  _block.lock();
  std::vector<AlertListener*> listeners = _alertListeners;
  _block.unlock();
  for (AlertListener* l : listeners) call(l);
}

// Handles messages the server sends unasked. Work for the managed listener or alert listeners is
// posted to the client's thread through the gate. Acknowledgements and answers are sent at once on
// the same connection.
void NetClientSPI::handlePush(Connection* c, std::unique_ptr<DirIncoming> in) {
  Hooks& h = hooks();
  switch (in->id) {
    case M_DOMAIN_ATTRIBUTES: {
      auto* attrs = static_cast<Attributes*>(in->value.release());
      char* text = attrs != nullptr ? attrs->toString(nullptr) : nullptr;
      log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: got domain attributes: %s",
          _name.c_str(), text != nullptr ? text : "");
      std::free(text);
      setDomainAttributes(attrs);
      _block.lock();
      // The attributes are stored in every case. The connection completes only if
      // onConnectComplete started a deadline and this is still the current connection.
      const bool waiting = _attributesDeadline != 0 && c == _c;
      _block.unlock();
      if (waiting) completeConnection(c);
      break;
    }
    case M_MARK_START_ALERT_SYNC:
    case M_MARK_END_ALERT_SYNC: {
      const bool start = in->id == M_MARK_START_ALERT_SYNC;
      // The peer address is copied as text so the posted work does not need the connection.
      const std::string peer = c->peerAddress();
      _gate->post([start, peer](NetClientSPI* p) {
        p->_block.lock();
        ManagedConnectionListener* managed = p->_managed;
        p->_block.unlock();
        if (managed != nullptr) {
          if (start) {
            managed->syncStarted(p->assetIdOrNull());
          } else {
            // A managed listener is told of the end of sync as a connection.
            managed->agentConnected(p->_asset ? p->_asset->name().value_or("").c_str() : nullptr,
                                    p->assetIdOrNull(), peer.c_str());
          }
        }
        p->tellAlertListeners(start ? [](AlertListener* l) { l->onStartSync(); }
                                    : [](AlertListener* l) { l->onEndSync(); });
      });
      break;
    }
    case M_ALERT_UPDATE: {
      Alert* alert = h.alertDecoder != nullptr ? h.alertDecoder(in->object) : nullptr;
      if (alert == nullptr) {
        log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: M_ALERT_UPDATE: no alert reader",
            _name.c_str());
        break;
      }
      _gate->post([alert](NetClientSPI* p) {
        Hooks& hk = hooks();
        p->_block.lock();
        ManagedConnectionListener* managed = p->_managed;
        std::vector<AlertListener*> listeners = p->_alertListeners;
        p->_block.unlock();
        if (managed != nullptr) managed->alertUpdated(p->assetIdOrNull(), alert);
        // When alertCopier is set, each listener but the last gets a copy and the last gets the
        // original. With three listeners that means two copies and the original; without a copier
        // all three get the same alert.
        for (size_t i = 0; i < listeners.size(); ++i) {
          const bool last = i + 1 == listeners.size();
          listeners[i]->alertUpdated(last || hk.alertCopier == nullptr ? alert
                                                                       : hk.alertCopier(alert));
        }
        // With no listeners the alert goes to alertDeleter, if that hook is set.
        if (listeners.empty() && hk.alertDeleter != nullptr) hk.alertDeleter(alert);
      });
      break;
    }
    case M_ALERT_CLEAR: {
      std::string alertId = in->text1;
      _gate->post([alertId](NetClientSPI* p) {
        p->_block.lock();
        ManagedConnectionListener* managed = p->_managed;
        std::vector<AlertListener*> listeners = p->_alertListeners;
        p->_block.unlock();
        if (managed != nullptr) managed->alertCleared(p->assetIdOrNull(), alertId.c_str());
        for (AlertListener* l : listeners) l->alertDestroyed(alertId.c_str());
      });
      break;
    }
    case M_EVENT_DISPATCH: {
      // The reader fills three acknowledgement texts, and the ack is sent before the event is
      // dispatched.
      std::string ack[3];
      if (h.eventReader == nullptr || !h.eventReader(in->object, ack)) {
        log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: M_EVENT_DISPATCH: no event reader",
            _name.c_str());
        break;
      }
      sendOn(c, DirProtocol::eventAck(ack[0].c_str(), ack[1].c_str(), ack[2].c_str()));
      if (h.eventDispatcher != nullptr) h.eventDispatcher(in->object);
      break;
    }
    case M_STATS_UPLOAD:
      if (h.statDispatcher != nullptr) h.statDispatcher(in->text1, in->text2, in->object);
      break;
    case M_CI_UPDATE: {
      std::string ack[3];
      if (h.ciUpdateReader != nullptr && h.ciUpdateReader(in->object, ack))
        sendOn(c, DirProtocol::ciAck(ack[0].c_str(), ack[1].c_str(), ack[2].c_str()));
      break;
    }
    case M_GET_SECURITYOBJECT: {
      OpaqueObject answer;
      // Answered only when an asset is loaded and the auth hook produces an answer; otherwise the
      // request gets no reply.
      if (_asset && h.authHelper != nullptr &&
          h.authHelper(_asset.get(), in->kind, in->text1, in->text2, &answer))
        sendOn(c, DirProtocol::securityObjectReply(answer));
      break;
    }
    case M_VERIFY_CERT: {
      // The certificate arrives as PEM. Its public key is turned back into PEM text and looked up
      // through assetMapper. A certificate that cannot be parsed gives empty text and a negative
      // answer. A reply is sent in every case.
      BIO* bio = BIO_new_mem_buf(in->data.data(), static_cast<int>(in->data.size()));
      X509* cert = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
      BIO_free(bio);
      std::string pem;
      if (cert != nullptr) pem = ServerKey(X509_get0_pubkey(cert)).toPem();
      X509_free(cert);
      log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: M_VERIFY_CERT: pubkey is: '%s'",
          _name.c_str(), pem.c_str());
      const bool found = !pem.empty() && h.assetMapper != nullptr && h.assetMapper(pem);
      if (!found)
        log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: M_VERIFY_CERT: key was not found",
            _name.c_str());
      sendOn(c, DirProtocol::verifyCertReply(in->requestId, found));
      break;
    }
    default:
      log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: %s is not taken by this client",
          _name.c_str(), DirProtocol::name(in->id));
      break;
  }
}

}  // namespace tessary
