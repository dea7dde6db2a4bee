// Forwarding requests for other peers (proxy) and agents that call in (call
// home), with the directory's services built on them.
#include <cinttypes>

#include "core/delayed_event.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "dir/directory.h"
#include "dir/net_client_gate.h"
#include "dir/net_client_pending.h"
#include "dir/net_client_settings.h"
#include "dir/net_client_spi.h"
#include "dir/provider_table.h"

namespace tessary {

// Wraps another peer's message in a forward under a fresh request id and blocks up to replyWaitMs
// for the answer. deliverForwarded matches the reply by id and link and rebuilds it under origId.
// Returns 0 with *out set, or one of these codes: the waitForConnection code, kErrNotConnected on
// a failed send, kErrTimeout, or the remote error code.
int NetClientSPI::proxy(int messageType, int64_t origId, Message* in,
                        std::unique_ptr<Message>* out) {
  log(_debug_netclient, kDebug, 0, 0,
      "NetClientSPI %s: proxying request, messageType = %d, origId = %lld", _name.c_str(),
      messageType, static_cast<long long>(origId));
  touch();
  DelayedEvent event;
  Pending pending(&event);
  pending.forwarded = true;
  pending.origId = origId;
  _block.lock();
  if (int code = waitForConnection()) {
    _block.unlock();
    log(_debug_netclient, kDebug, 0, 0,
        "NetClientSPI %s: proxying request, will return E_NOT_CONNECTED", _name.c_str());
    return code;
  }
  pending.link = _link;
  // The pending entry lives on this stack frame. It is therefore erased under the lock on every
  // return path after this registration.
  _pending.emplace(event.id(), &pending);
  log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: proxying request, doing send",
      _name.c_str());
  const int sent = _c->send(DirProtocol::forward(messageType, event.id(), origId, in).release());
  // A failed send leaves nothing to wait for.
  if (sent != 0) _pending.erase(event.id());
  _block.unlock();
  if (sent != 0) return kErrNotConnected;
  event.waitResult(netClientSettings().replyWaitMs);
  _block.lock();
  // Erased whether or not a reply came, so a reply arriving later finds no entry and is dropped.
  _pending.erase(event.id());
  _block.unlock();
  if (!event.isDone()) {
    log(_debug_netclient, kInfo, 0, 0,
        "NetClientSPI %s: proxying request, timeout waiting for peer reply", _name.c_str());
    return kErrTimeout;
  }
  if (event.isError()) {
    log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: proxying request retuned error %d",
        _name.c_str(), event.errorCode());
    return event.errorCode();
  }
  log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: proxying request returning message",
      _name.c_str());
  // The event's value is the rebuilt message, and ownership passes to the caller.
  out->reset(static_cast<Message*>(event.value()));
  return 0;
}

// Makes a connection an agent opened into this provider's current one, on the client's thread. The
// lock taken here is released at the end of the queued work.
void NetClientSPI::attachCallHome(Connection* c) {
  c->addLock();
  _gate->post([c](NetClientSPI* p) {
    p->_block.lock();
    Connection* old = p->_c;
    p->_c = c;
    // A new link number leaves replies still pending from the old connection unmatched.
    ++p->_link;
    p->_verified = false;
    p->_connected = false;
    p->_connectBad = false;
    p->_block.unlock();
    if (old != nullptr && old != c) {
      old->close();
      Connection::destroy(old);
    }
    c->setListener(p);
    // Runs the same completion path as an outgoing connect.
    p->onConnectComplete(c);
    c->removeLock();
  });
}

// ---- The directory's services.

namespace {

// The first network provider, newest first, that `match` accepts, held.
NetClientSPI* holdNetworkProvider(const std::function<bool(NetClientSPI*)>& match) {
  NetClientSPI* held = nullptr;
  // findIf stops at the first provider the callback accepts.
  ProviderTable::shared().findIf([&](DirectorySPI* p) {
    auto* client = p->isNetworkSPI() ? dynamic_cast<NetClientSPI*>(p) : nullptr;
    if (client == nullptr || p->getMarkedForDeletion() || !match(client)) return false;
    client->addLock();  // under the table's lock: the sweep cannot take it
    held = client;
    return true;
  });
  return held;
}

}  // namespace

// Hands an incoming agent connection to the provider whose agent id matches. Returns 1 if one took
// it and 0 otherwise. The hold taken during the search is released only after attachCallHome has
// queued the work.
int Directory::attachConnection(Connection* c, const char* agentId, EVP_PKEY*) {
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI: attach from agent id = %s",
      agentId != nullptr ? agentId : "");
  if (c == nullptr || agentId == nullptr) return 0;
  NetClientSPI* found = holdNetworkProvider(
      [agentId](NetClientSPI* p) { return p->agentId() == agentId; });
  if (found == nullptr) {
    log(_debug_netclient, kError, 0, 0, "NetClientSPI: no matching client in attachConnection");
    return 0;
  }
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: found client, connection = %p",
      found->logName().c_str(), static_cast<void*>(c));
  found->attachCallHome(c);
  found->removeLock();
  return 1;
}

DirectorySPI* Directory::findProxy(const char* assetId) {
  if (assetId == nullptr) return nullptr;
  NetClientSPI* found =
      holdNetworkProvider([assetId](NetClientSPI* p) { return p->assetId() == assetId; });
  if (found == nullptr) log(_debug_netclient, kInfo, 0, 0, "NetClientSPI: no matching proxy");
  return found;
}

void Directory::resetMasqProvider(const char* assetId) {
  if (assetId == nullptr) return;
  log(_debug_netclient, kInfo, 0, 0, "Reset masq provider %s", assetId);
  ProviderTable::shared().findIf([assetId](DirectorySPI* p) {
    auto* client = p->isNetworkSPI() ? dynamic_cast<NetClientSPI*>(p) : nullptr;
    // Resets keys on every network provider with this asset id, not only the first.
    if (client != nullptr && client->assetId() == assetId) client->resetKeys();
    return false;  // every one of them
  });
}

}  // namespace tessary
