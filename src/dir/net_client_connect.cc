// The network client's connection: the reconnect timer, the connect, the
// server-key check, completing (with the domain attributes), and failures,
// losses and closes.
#include <cinttypes>

#include "core/error_codes.h"
#include "core/log.h"
#include "dir/dir_clock.h"
#include "dir/directory.h"
#include "dir/managed_connection_listener.h"
#include "dir/net_client_gate.h"
#include "dir/net_client_settings.h"
#include "dir/net_client_spi.h"

namespace tessary {

// ---- The reconnect timer (client's thread).

void NetClientSPI::onTimer() {
  // Runs on each reconnect-timer firing. It rearms the timer with a period from the settings on
  // every path except four early returns: closed, refused identity, marked for deletion, and the
  // reversed path's own rearm. On those early returns nothing rearms it from here.
  const NetClientSettings& s = netClientSettings();
  _block.lock();
  if (_closed) {
    _block.unlock();
    return;
  }
  _block.unlock();

  // A reversed provider never dials out. It only discards a connection flagged bad, tells the
  // managed listener once that the agent is not connected, and polls again after reversedPassMs.
  if (isReversed()) {
    _block.lock();
    Connection* bad = nullptr;
    if (_c != nullptr && _connectBad) {
      bad = _c;
      _c = nullptr;
      _connected = _connectBad = false;
    }
    const bool tell = _c == nullptr && _managed != nullptr && !_toldNotConnected;
    // Set here so later passes with still no connection do not repeat the notice.
    if (tell) _toldNotConnected = true;
    ManagedConnectionListener* managed = _managed;
    _block.unlock();
    // The connection is destroyed and the listener is called only after the block is released, so
    // neither runs under the lock.
    if (bad != nullptr) {
      log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: destroying connection", _name.c_str());
      Connection::destroy(bad);
    }
    if (tell) managed->agentNotConnected(assetIdOrNull());
    log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: Masq so will not try and connect",
        _name.c_str());
    armTimer(s.reversedPassMs);
    return;
  }

  _block.lock();
  log(_debug_netclient, kDebug, 0, 0,
      "NetClientSPI %s: Not reversed so will ponder connecting now, asset = %s, reconnectPass = "
      "%d, _c = %p, bad = %d",
      _name.c_str(), assetId().c_str(), _reconnectPasses, static_cast<void*>(_c),
      _connectBad ? 1 : 0);
  // Each remaining skip costs one passMs wait. Skips are set after a refused, unreachable or
  // unknown host, or a refused key. With passesToSkip at 3, three passes count down to 0 and the
  // fourth pass goes on to connect.
  if (_reconnectPasses > 0) {
    --_reconnectPasses;
    _block.unlock();
    armTimer(s.passMs);
    return;
  }
  // While a connection is present no new attempt is made. The pass only decides whether to drop
  // the present one.
  if (_c != nullptr) {
    Connection* gone = nullptr;
    // A connection that never brought the domain attributes fails like any
    // attempt that does not complete.
    if (_attributesDeadline != 0 && DirClock::nowMs() >= _attributesDeadline && !_connectBad) {
      log(_debug_netclient, kWarning, 0, 0,
          "NetClientSPI %s: no domain attributes from the server; reconnecting", _name.c_str());
      // Clearing the deadline makes the timeout count once. Setting _connectBad routes the
      // connection into the drop just below.
      _attributesDeadline = 0;
      _connectBad = true;
      _lastError = kErrConnectTimeout;
      ++_connectErrors;
    }
    // A connection flagged bad is detached here and destroyed after unlocking. It may have been
    // flagged by a failure, loss, close, refusal or the timeout above.
    if (_connectBad) {
      gone = _c;
      _c = nullptr;
      _verified = _connected = false;
    }
    ManagedConnectionListener* managed = gone != nullptr ? _managed : nullptr;
    // Backs off only for a managed provider whose consecutive failures exceed the threshold. With
    // managedFailuresBeforeBackoff at 5, the sixth failure switches to managedBackoffMs.
    // completeConnection resets the count to zero.
    const bool backOff = _managed != nullptr && _connectErrors > s.managedFailuresBeforeBackoff;
    log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: managed = %d, connectErrors = %d",
        _name.c_str(), _managed != nullptr ? 1 : 0, _connectErrors);
    // Wakes threads waiting on the block for the connection state to change.
    _block.broadcast();
    _block.unlock();
    if (gone != nullptr) {
      Connection::destroy(gone);
      if (managed != nullptr) managed->agentNotConnected(assetIdOrNull());
    }
    armTimer(backOff ? s.managedBackoffMs : s.passMs);
    return;
  }
  if (_authFailed) {
    _block.unlock();
    return;  // a refused identity is not tried again until a reset
  }
  _block.unlock();
  if (getMarkedForDeletion()) {
    log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: marked for deletion. Will not connect",
        _name.c_str());
    return;
  }
  // The timer rearms with failedPassMs whatever connectNow did. A later pass that still finds _c
  // set takes the branch above and acts on the deadline or on the bad flag.
  connectNow();
  armTimer(s.failedPassMs);
}

// Creates a directory connection with the directory's certificate and key (none without a
// directory) and registers it as current. It then starts the connect. A zero from connect() means
// only that the attempt started; its outcome arrives later through the listener callbacks.
void NetClientSPI::connectNow() {
  log(_debug_netclient, kInfo, 0, 0,
      "NetClientSPI %s: Directory service: Connecting to %s:%s (ver 2)", _name.c_str(),
      _host.c_str(), _port.c_str());
  X509* cert = _directory != nullptr ? _directory->certificate() : nullptr;
  EVP_PKEY* key = _directory != nullptr ? _directory->privateKey() : nullptr;
  Connection* c = Connection::create(_host.c_str(), _port.c_str(), cert, key,
                                     Connection::kTypeDirectory);
  int error = kComsUnableToConnect;
  if (c != nullptr) {
    c->setListener(this);
    c->setTypeVersion(2);
    c->setExtendedPeer(true);
    // The server's key is checked on completion whenever a key is on file or one is required.
    if (expectedKey() != nullptr || _keyRequired) c->setServerCheck(ServerCheck::kKeyOnFile);
    _block.lock();
    // Managed providers use the managed lost-connection and heartbeat timings.
    if (_managed != nullptr)
      c->setTiming(netClientSettings().managedLostMs, netClientSettings().managedHeartbeatMs);
    _c = c;
    // _link numbers each connection. Pending requests and executions record it, so replies
    // arriving on an earlier connection are not matched to them.
    ++_link;
    _verified = false;
    _connectBad = false;
    // State is reset under the lock before connect() so that a completion arriving on another
    // thread sees the new attempt.
    _attributesDeadline = 0;
    _lastAttempt = DirClock::nowMs();
    _block.unlock();
    error = c->connect();
    if (error == 0) return;
  }
  const char* text = nullptr;
  const int code = mapErrorCode(error, &text);
  log(_debug_netclient, kError, error, 0,
      "NetClientSPI %s: Unable to connect directory service: %s:%s. (%d) %s", _name.c_str(),
      _host.c_str(), _port.c_str(), error, text);
  _block.lock();
  // _c is cleared only while it still refers to this attempt.
  if (_c == c) _c = nullptr;
  _connected = false;
  _usable = false;
  _lastError = code;
  _block.broadcast();
  _block.unlock();
  // Destroyed after the lock is released, and only if it was created.
  if (c != nullptr) Connection::destroy(c);
}

// ---- Completion (communications thread).

void NetClientSPI::onConnectComplete(Connection* c) {
  // Runs on the communications thread. Ignores an outdated attempt and counts the attempt as ended
  // for _resetBlock waiters. Unless reversed, it checks the server key. It then either completes
  // at once (asset loaded, or server older than version 2) or asks for the domain attributes and
  // sets a deadline that onTimer enforces.
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: onConnectComplete", _name.c_str());
  _block.lock();
  const bool current = c == _c;
  _block.unlock();
  if (!current) return;  // an attempt this provider has given up
  _resetBlock.lock();
  ++_attemptsEnded;
  _resetBlock.broadcast();
  _resetBlock.unlock();
  if (!isReversed() && !keyCheckPasses(c)) return;
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: Directory service connected", _name.c_str());
  _block.lock();
  _verified = true;
  _block.unlock();
  if (_asset || c->serverVersion() < 2) {
    completeConnection(c);
    return;
  }
  const NetClientSettings& s = netClientSettings();
  _block.lock();
  // The wait is domainAttributesWaitMs, or the connection's lost interval when that setting is
  // zero or negative. With the setting at 0 and lostMs at 30000, the deadline is 30 s away.
  _attributesDeadline =
      DirClock::nowMs() + (s.domainAttributesWaitMs > 0 ? s.domainAttributesWaitMs : c->lostMs());
  _block.unlock();
  const std::string asset = assetId();
  // A parent provider names its asset and others send null. The M_DOMAIN_ATTRIBUTES push handled
  // in handlePush then completes the connection.
  sendOn(c, DirProtocol::askDomainAttributes(_parent ? asset.c_str() : nullptr));
}

// The server must present the key on file when one is required. A refused
// connection is never used: nothing is sent on it and nothing it sent is
// delivered.
bool NetClientSPI::keyCheckPasses(Connection* c) {
  const ServerKey* onFile = expectedKey();
  // With no key required and none on file, any server passes.
  if (!_keyRequired && onFile == nullptr) return true;
  const char* host = _host.c_str();
  const char* port = _port.c_str();
  switch (ServerKey::check(onFile, c->peerCertificate())) {
    case ServerKey::Check::kMatch:
      return true;
    case ServerKey::Check::kNoKeyOnFile:
      log(_debug_netclient, kInfo, 0, 0,
          "NetClientSPI %s: A certificate is required but no certificate is on file",
          _name.c_str());
      refuse(c, "No certificate was presented by the agent");
      return false;
    case ServerKey::Check::kNoValidKey:
      log(_debug_netclient, kError, 0, 0,
          "NetClientSPI %s: Peer, host = %s, port = %s, did not present a valid certificate",
          _name.c_str(), host, port);
      refuse(c, "The certificate presented by the agent was invalid");
      return false;
    case ServerKey::Check::kMismatch:
      log(_debug_netclient, kError, 0, 0,
          "NetClientSPI %s: Peer, host = %s, port = %s, presented a certificate that did not "
          "match the public key on file",
          _name.c_str(), host, port);
      log(0, "Possible \"man in the middle\" attack");
      refuse(c,
             "The certificate presented by the agent did not match the certificate on file in "
             "the server.");
      return false;
  }
  // Any result not handled above counts as a refusal.
  return false;
}

// Drops the connection as a security violation. Under the lock it detaches the connection and sets
// the flags, and the skip count delays redialing by passesToSkip timer passes. Outside the lock it
// closes and destroys the connection, tells the directory, reloads the asset and notifies the
// managed listener.
void NetClientSPI::refuse(Connection* c, const char* listenerText) {
  _block.lock();
  if (_c == c) _c = nullptr;
  _connected = false;
  _usable = false;
  _connectBad = true;
  _verified = false;
  _lastError = kErrSecurityViolation;
  _reconnectPasses = netClientSettings().passesToSkip;
  ManagedConnectionListener* managed = _managed;
  _block.broadcast();
  _block.unlock();
  c->close();
  Connection::destroy(c);
  Directory::processDisconnect(this);
  reloadAsset();
  if (managed != nullptr) managed->connectFailed(assetIdOrNull(), listenerText);
}

// Makes a verified current connection usable. It is reached both from onConnectComplete and from
// the domain-attributes push. The check below makes a call for an outdated or unverified
// connection do nothing.
void NetClientSPI::completeConnection(Connection* c) {
  const std::string asset = assetId();
  const char* child = _parent ? asset.c_str() : nullptr;
  _block.lock();
  if (_c != c || !_verified) {
    _block.unlock();
    return;
  }
  const bool viewers = !_alertListeners.empty();
  // The viewer sync is built under the lock only while alert listeners are registered, and is sent
  // after unlocking.
  auto viewerSync = viewers ? DirProtocol::viewerSync(child, _alertPrincipal.get()) : nullptr;
  ManagedConnectionListener* managed = _managed;
  _block.unlock();
  if (viewerSync) sendOn(c, std::move(viewerSync));
  // Rulesets are sent only for a keyed, managed provider when the rule helper hook is set.
  if (_keyRequired && managed != nullptr && hooks().ruleHelper != nullptr)
    sendOn(c, DirProtocol::updateRulesets(child, getDomainGuid().c_str(), asset.c_str(),
                                          hooks().ruleHelper(asset)));
  std::vector<AlertListener*> listeners;
  _block.lock();
  // Only a usable connection clears the failures: one that never brought
  // the domain attributes still counts as failed.
  _lastError = 0;
  _connectErrors = 0;
  _connected = true;
  _usable = true;
  _connectBad = false;
  _attributesDeadline = 0;
  _lastConnected = _lastUsed = DirClock::nowMs();
  // Listeners are copied under the lock and called after it, so none is called with the block
  // held.
  listeners = _alertListeners;
  _block.broadcast();
  _block.unlock();
  for (AlertListener* l : listeners) l->onAlertListenerConnected();
  // Keyed agents are reported by asset id alone. Others are reported with the asset name (null
  // without an asset), the asset id and the peer address.
  if (managed != nullptr) {
    if (_keyRequired) {
      managed->keyedAgentConnected(assetIdOrNull());
    } else {
      managed->agentConnected(_asset ? _asset->name().value_or("").c_str() : nullptr,
                              assetIdOrNull(), c->peerAddress().c_str());
    }
  }
  // The server sync goes out after the managed listener has been told of the connection.
  if (_keyRequired && managed != nullptr)
    sendOn(c, DirProtocol::serverSync(child, getDomainGuid().c_str(), asset.c_str()));
  Directory::spiConnected(getDomainGuid().c_str());
}

// ---- Failures, losses and closes.

void NetClientSPI::onNoConnect(Connection* c, int error) {
  // Handles a failed attempt. Calls for an outdated connection are logged and ignored. For the
  // current one it counts the failure and records the mapped error code. It skips passes for
  // unreachable targets, makes an authentication failure permanent, and flags the connection bad
  // so onTimer drops it.
  const char* text = nullptr;
  const int code = mapErrorCode(error, &text);
  log(_debug_netclient, kInfo, error, 0, "NetClientSPI %s: failed to connect. %s", _name.c_str(),
      text);
  _block.lock();
  if (c != _c) {
    _block.unlock();
    return;
  }
  ++_connectErrors;
  _lastError = code;
  if (error == kComsConnectionRefused || error == kComsUnableToConnect || error == kComsNoSuchHost)
    _reconnectPasses = netClientSettings().passesToSkip;
  // A refused identity stays refused: requests fail at once from now on.
  if (error == kComsAuthenticationFailure) _authFailed = true;
  _connectBad = true;
  _connected = false;
  _usable = false;
  ManagedConnectionListener* managed = _managed;
  _block.broadcast();
  _block.unlock();
  if (managed != nullptr) managed->connectFailed(assetIdOrNull(), text);
  reloadAsset();
  _resetBlock.lock();
  ++_attemptsEnded;
  _resetBlock.broadcast();
  _resetBlock.unlock();
  // A reversed provider is rearmed after reversedFailedMs. Others rely on the failedPassMs arm
  // made in onTimer.
  if (isReversed()) armTimer(netClientSettings().reversedFailedMs);
  Directory::processDisconnect(this);
}

// Counts the attempt as ended even for an outdated connection. Only the current one is flagged and
// handed to doLost on the client's thread through the gate.
void NetClientSPI::onLost(Connection* c) {
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: Lost connection", _name.c_str());
  _resetBlock.lock();
  ++_attemptsEnded;
  _resetBlock.broadcast();
  _resetBlock.unlock();
  _block.lock();
  const bool current = c == _c;
  // The flag is set right away, while the rest of the loss handling waits for the posted work.
  if (current) _connectBad = true;  // no request goes out on it any more
  _block.unlock();
  if (current) _gate->post([](NetClientSPI* p) { p->doLost(); });
}

void NetClientSPI::doLost() {
  log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: doLost", _name.c_str());
  _block.lock();
  _connected = false;
  // After a loss, requests keep waiting for the reconnect unless the identity was refused.
  _usable = !_authFailed;  // requests wait for the reconnect
  _connectBad = true;
  _lastLost = DirClock::nowMs();
  _block.broadcast();
  _block.unlock();
  Directory::processDisconnect(this);
}

// Unlike onLost, this does not check which connection closed. It sets _usable false at once rather
// than leaving requests waiting for a reconnect.
void NetClientSPI::onClosed(Connection*) {
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: client closed connection", _name.c_str());
  _resetBlock.lock();
  ++_attemptsEnded;
  _resetBlock.broadcast();
  _resetBlock.unlock();
  _block.lock();
  _connected = false;
  _usable = false;
  _connectBad = true;
  _block.broadcast();
  _block.unlock();
  Directory::processDisconnect(this);
}

}  // namespace tessary
