// The network client: construction, state, the directory's questions and
// the host's settings. Connecting is in net_client_connect.cc, requests in
// net_client_requests.cc, what the server sends in net_client_receive.cc.
#include "dir/net_client_spi.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>

#include "core/error_codes.h"
#include "core/log.h"
#include "dir/asset_cache.h"
#include "dir/dir_clock.h"
#include "dir/directory.h"
#include "dir/managed_connection_listener.h"
#include "dir/net_client_gate.h"
#include "dir/net_client_settings.h"
#include "dir/net_client_thread.h"
#include "principal/principal.h"

namespace tessary {

namespace {

// The mode is process-wide. Mode 1, together with an asset marked masq, makes isReversed true.
std::atomic<int> g_mode{0};
// The execution sink is process-wide and swapped atomically, without the provider block.
std::atomic<NetClientSPI::ExecutionSink*> g_sink{nullptr};

std::string portText(int port) { return std::to_string(port); }

// The log name, at most 60 characters.
std::string boundedName(std::string name) {
  // The limit is in bytes. A 75-byte name keeps its first 60.
  if (name.size() > 60) name.resize(60);
  return name;
}

}  // namespace

NetClientSPI::Hooks& NetClientSPI::hooks() {
  // Never destroyed, like the settings, so the hooks outlive the providers during process exit.
  static auto* hooks = new Hooks;
  return *hooks;
}

void NetClientSPI::setExecutionSink(ExecutionSink* sink) { g_sink.store(sink); }
NetClientSPI::ExecutionSink* NetClientSPI::executionSink() { return g_sink.load(); }
void NetClientSPI::setMode(int mode) { g_mode.store(mode); }
int NetClientSPI::getMode() { return g_mode.load(); }

NetClientSPI::NetClientSPI(Directory* d, const char* domain, const char* host, const char* port,
                           Attributes* attrs, const char* key, const ServerKey* serverKey)
    : DirectorySPI(key != nullptr ? key : ""), _directory(d), _parent(nullptr) {
  init(d, domain, host, port);
  // A top-level provider is named after its domain, host and port, e.g. "[dom:host:1234]".
  _name = boundedName("[" + _domain + ":" + _host + ":" + _port + "]");
  if (serverKey != nullptr && serverKey->key() != nullptr) {
    // The provider keeps its own copy of the key, and a key is required only when one was given.
    _serverKey = std::make_unique<ServerKey>(serverKey->key());
    _keyRequired = true;
  }
  if (attrs != nullptr) setDomainAttributes(attrs);
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: created: domain = %s, host = %s, port = %s",
      _name.c_str(), _domain.c_str(), _host.c_str(), _port.c_str());
  // Locks the directory to this provider; the destructor disposes of it.
  if (d != nullptr) d->lockToSPI(this);
  // start is posted to the gate rather than called here. It arms a 1 ms timer, so the first
  // connection attempt follows almost at once.
  startOnThread();
}

NetClientSPI::NetClientSPI(Directory* d, NetClientSPI* parent, const char* domain,
                           const Asset* asset, const char* key, const Endpoint*)
    : DirectorySPI(key != nullptr ? key : ""), _directory(d), _parent(parent) {
  if (asset != nullptr) _asset = std::make_unique<Asset>(*asset);
  const std::string hostname = _asset ? _asset->hostname().value_or("") : "";
  const std::string port = _asset ? portText(_asset->port()) : "";
  // A child with a parent uses the parent's host and port. The asset's own address is used only
  // when there is no parent.
  init(d, domain, parent != nullptr ? parent->_host.c_str() : hostname.c_str(),
       parent != nullptr ? parent->_port.c_str() : port.c_str());
  // A child is named after its domain and asset id.
  _name = boundedName("[" + _domain + "/" + assetId() + "]");
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: created: domain = %s, asset = %s, id = %s",
      _name.c_str(), _domain.c_str(), _asset ? _asset->name().value_or("").c_str() : "",
      assetId().c_str());
  // A PEM that does not parse leaves _serverKey null, which the error log below reports.
  if (_asset && _asset->key()) _serverKey = ServerKey::fromPem(*_asset->key());
  if (_serverKey) {
    log(_debug_netclient, kTrace, 0, 0, "NetClientSPI %s: key will be: %s", _name.c_str(),
        _asset->key()->c_str());
  } else {
    log(_debug_netclient, kError, 0, 0, "NetClientSPI %s: the RSA key is in dommgr.xml is invalid",
        _name.c_str());
  }
  // This constructor always requires a key, even when none could be read.
  _keyRequired = true;
  auto* attrs = new Attributes();
  // Without an asset the ftPort attribute is "0".
  attrs->setAttribute("ftPort", portText(_asset ? _asset->ftport() : 0).c_str(), 0);
  setDomainAttributes(attrs);
  startOnThread();
}

void NetClientSPI::init(Directory* d, const char* domain, const char* host, const char* port) {
  _domain = domain != nullptr ? domain : "";
  _host = host != nullptr ? host : "";
  _port = port != nullptr ? port : "";
  _directory = d;
  // Both start at construction, so idle time is counted from creation.
  _created = _lastUsed = DirClock::nowMs();
  // The gate holds a pointer to this provider; the destructor detaches it first.
  _gate = std::make_shared<ProviderGate>(this);
}

void NetClientSPI::startOnThread() {
  _gate->post([](NetClientSPI* p) { p->start(); });
}

void NetClientSPI::start() {
  log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: start()", _name.c_str());
  armTimer(1);
}

void NetClientSPI::armTimer(int ms) { _gate->armTimer(ms); }

NetClientSPI::~NetClientSPI() {
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: destroyed", _name.c_str());
  // Detached first, so no gate callback or timer reaches the provider while it is taken apart.
  _gate->detach();
  Connection* c;
  ManagedConnectionListener* managed;
  {
    // The connection and the managed listener are taken out under the block. The broadcast wakes
    // any waitForConnection, which then sees _closed and returns.
    _block.lock();
    c = _c;
    _c = nullptr;
    _closed = true;
    managed = _managed;
    _managed = nullptr;
    _block.broadcast();
    _block.unlock();
  }
  if (c != nullptr) {
    log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: closing connection on destroy",
        _name.c_str());
    // Closed and destroyed outside the block.
    c->close();
    Connection::destroy(c);
  }
  // A callback already running on the communications thread finishes
  // before the provider goes.
  if (ComsHelper* coms = ComsHelper::existing(); coms != nullptr && !coms->isSameThread())
    coms->barrier(2000);
  // The managed listener is told only after the connection is gone.
  if (managed != nullptr) managed->unmanaged(assetIdOrNull());
  if (_directory != nullptr) Directory::testDispose(_directory);
}

namespace {

struct KeysOnFile {
  std::mutex lock;
  // Keys kept per provider key string, for the whole process; never destroyed.
  std::map<std::string, std::unique_ptr<ServerKey>> byProvider;
};

KeysOnFile& keysOnFile() {
  static auto* keys = new KeysOnFile;
  return *keys;
}

}  // namespace

bool NetClientSPI::setKeyOnFile(const std::string& providerKey, const std::string& pem) {
  // A PEM that does not parse returns false and stores nothing. A valid one replaces any key
  // already held for that provider key.
  std::unique_ptr<ServerKey> key = ServerKey::fromPem(pem);
  if (!key) return false;
  KeysOnFile& keys = keysOnFile();
  std::lock_guard<std::mutex> hold(keys.lock);
  keys.byProvider[providerKey] = std::move(key);
  return true;
}

std::unique_ptr<DirectorySPI> NetClientSPI::make(const NetworkProviderSpec& spec) {
  const char* domain = spec.domain.empty() ? nullptr : spec.domain.c_str();
  // A spec with an asset makes a child. The cast yields null when the through-provider is not a
  // NetClientSPI, and the child then uses the asset's own address.
  if (spec.asset != nullptr) {
    auto* through = spec.through != nullptr
                        ? dynamic_cast<NetClientSPI*>(spec.through)
                        : nullptr;
    return std::make_unique<NetClientSPI>(spec.session, through, domain, spec.asset,
                                          spec.key.c_str(), nullptr);
  }
  KeysOnFile& keys = keysOnFile();
  std::unique_lock<std::mutex> hold(keys.lock);
  auto found = keys.byProvider.find(spec.key);
  std::unique_ptr<ServerKey> key =
      found != keys.byProvider.end() ? std::make_unique<ServerKey>(found->second->key()) : nullptr;
  hold.unlock();
  return std::make_unique<NetClientSPI>(spec.session, domain, spec.host.c_str(), spec.port.c_str(),
                                        nullptr, spec.key.c_str(), key.get());
}

// ---- State.

void NetClientSPI::touch() {
  _block.lock();
  // Resets the idle clock that isIdle measures from.
  _lastUsed = DirClock::nowMs();
  _block.unlock();
}

bool NetClientSPI::isConnected() const {
  _block.lock();
  const bool v = _connected;
  _block.unlock();
  return v;
}

int NetClientSPI::lastError() const {
  _block.lock();
  const int v = _lastError;
  _block.unlock();
  return v;
}

std::string NetClientSPI::assetId() const { return _asset ? _asset->id().value_or("") : ""; }

std::string NetClientSPI::agentId() const {
  return _asset ? _asset->agentId().value_or("") : "";
}

const char* NetClientSPI::assetIdOrNull() const {
  return _asset && _asset->id() ? _asset->id()->c_str() : nullptr;
}

bool NetClientSPI::isReversed() const {
  // True only in mode 1 and only for an asset marked masq.
  const bool reversed = g_mode.load() == 1 && _asset && _asset->masq();
  log(_debug_netclient, kTrace, 0, 0, "NetClientSPI %s: isReversed() called, will return %s",
      _name.c_str(), reversed ? "true" : "false");
  return reversed;
}

void NetClientSPI::setDomainAttributes(Attributes* attrs) {
  // Takes ownership of attrs, including null, which clears the set.
  std::unique_ptr<Attributes> held(attrs);
  _block.lock();
  _domainAttributes = std::move(held);
  const char* ftPort = _domainAttributes ? _domainAttributes->getStringAttribute("ftPort") : nullptr;
  // Without an ftPort attribute the port defaults to "14001".
  _ftPort = ftPort != nullptr ? ftPort : "14001";
  _block.unlock();
}

std::unique_ptr<Attributes> NetClientSPI::domainAttributes() const {
  _block.lock();
  // Returns a copy, so the caller can keep or change it without the block.
  auto copy = _domainAttributes ? std::make_unique<Attributes>(*_domainAttributes)
                                : std::make_unique<Attributes>();
  _block.unlock();
  return copy;
}

void NetClientSPI::resetKeys() {
  _block.lock();
  _serverKey.reset();
  _block.unlock();
}

const ServerKey* NetClientSPI::expectedKey() const {
  // A child's connection reaches its parent's server: that server's key is
  // the one to check.
  if (_parent != nullptr) return _parent->_serverKey.get();
  return _serverKey.get();
}

bool NetClientSPI::isIdle() {
  _block.lock();
  // The provider counts as busy while managed, while a forced reset is pending, or while alert
  // listeners exist.
  const bool busy = _managed != nullptr || _forceReset || !_alertListeners.empty();
  const int64_t unused = DirClock::nowMs() - _lastUsed;
  _block.unlock();
  bool idle = false;
  // Operation locks also keep it from going idle.
  if (!busy && locks() == 0) {
    const NetClientSettings& s = netClientSettings();
    // Reversed takes precedence over temporary. For example, a reversed provider unused for 6000
    // ms exceeds 5000 and is idle.
    const int limit = isReversed() ? s.idleReversedMs
                      : isTemporary() ? s.idleTemporaryMs
                                      : s.idleMs;
    idle = unused > limit;
  }
  log(_debug_netclient, kDebug, 0, 0, "NetClientSPI %s: isIdle: %s", _name.c_str(),
      idle ? "true" : "false");
  return idle;
}

std::string NetClientSPI::toString() {
  // Escapes only quotes and backslashes.
  auto text = [](const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    return out + "\"";
  };
  auto flag = [](bool b) { return b ? "true" : "false"; };
  _block.lock();
  std::string out = "{\"connected\": ";
  out += flag(_connected);
  out += ", \"domain\": " + text(getDomainGuid());
  // A missing asset or field appears as the text "NULL".
  out += ", \"assetName\": " + text(_asset ? _asset->name().value_or("NULL") : "NULL");
  out += ", \"assetId\": " + text(_asset ? _asset->id().value_or("NULL") : "NULL");
  out += ", \"agentId\": " + text(_asset ? _asset->agentId().value_or("NULL") : "NULL");
  out += ", \"host\": " + text(_host) + ", \"port\": " + text(_port);
  out += ", \"ftPort\": " + text(_ftPort);
  // _usable is reported under the name "tryWait".
  out += std::string(", \"tryWait\": ") + flag(_usable);
  out += std::string(", \"connectBad\": ") + flag(_connectBad);
  out += std::string(", \"forceReset\": ") + flag(_forceReset);
  _block.unlock();
  // The operation lock count is read after the block is released.
  out += ", \"operationLocks\": " + std::to_string(locks()) + "}";
  return out;
}

int NetClientSPI::mapErrorCode(int comsCode, const char** text) {
  struct Row {
    int coms;
    int dir;
    const char* text;
  };
  static constexpr Row kRows[] = {
      {kComsNoRouteToHost, kErrHostUnreachable, "No route to host or host down"},
      {kComsNoRouteToNetwork, kErrNetworkUnreachable, "No route to network or network is down"},
      {kComsAuthenticationFailure, kErrAuthenticationFailure, "Authentication failure"},
      {kComsHandshakeTimeout, kErrConnectTimeout, "Timeout"},
      {kComsConnectionRefused, kErrConnectionRefused, "Connection Refused"},
      {kComsUnableToConnect, kErrNoResource, "Unable to connect"},
      {kComsNoSuchHost, kErrHostLookupFailed, "Unable to lookup hostname"},
      {kComsNoSocket, kErrNoResource, "Resource not available"},
  };
  // A linear scan where the first match wins. Two communications codes both map to kErrNoResource.
  for (const Row& r : kRows) {
    if (r.coms == comsCode) {
      if (text != nullptr) *text = r.text;
      return r.dir;
    }
  }
  // Any code not in the table becomes kErrGenericIo.
  if (text != nullptr) *text = "Unexpected IO Error";
  return kErrGenericIo;
}

// ---- Managed connections and alert listeners.

bool NetClientSPI::hasManagedListener() const {
  _block.lock();
  const bool v = _managed != nullptr;
  _block.unlock();
  return v;
}

void NetClientSPI::setManagedListener(ManagedConnectionListener* listener) {
  _block.lock();
  ManagedConnectionListener* old = _managed;
  _managed = listener;
  // Reset so that the new listener is told about a lost connection again.
  _toldNotConnected = false;
  // The connection is used only while connected, and it is locked so it stays valid once the block
  // is released.
  Connection* c = _connected ? _c : nullptr;
  if (c != nullptr) c->addLock();
  _block.unlock();
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: now %s, new = %p, old = %p", _name.c_str(),
      listener != nullptr ? "managed" : "unmanaged", static_cast<void*>(listener),
      static_cast<void*>(old));
  const std::string asset = assetId();
  if (listener != nullptr && c != nullptr) {
    // A keyed agent is announced as keyed. Rules are sent only if a rule hook is set, and then the
    // alert server sync follows.
    if (_keyRequired) {
      listener->keyedAgentConnected(assetIdOrNull());
      if (Hooks& h = hooks(); h.ruleHelper != nullptr)
        sendOn(c, DirProtocol::updateRulesets(_parent ? asset.c_str() : nullptr,
                                              getDomainGuid().c_str(), asset.c_str(),
                                              h.ruleHelper(asset)));
      log(_debug_netclient, kInfo, 0, 0,
          "NetClientSPI %s: initiating viewer resync to agent, sending "
          "M_INITIATE_ALERT_SERVER_SYNC",
          _name.c_str());
      sendOn(c, DirProtocol::serverSync(_parent ? asset.c_str() : nullptr,
                                        getDomainGuid().c_str(), asset.c_str()));
    } else {
      listener->agentConnected(_asset ? _asset->name().value_or("").c_str() : nullptr,
                               assetIdOrNull(), c->peerAddress().c_str());
    }
  }
  // Unmanaging tells the agent if connected, tells the old listener, and drops the asset from the
  // shared cache.
  if (listener == nullptr) {
    if (c != nullptr) {
      log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: sending M_NOTIFY_UNMANAGED to agent",
          _name.c_str());
      sendOn(c, DirProtocol::notifyUnmanaged(_parent ? asset.c_str() : nullptr,
                                             getDomainGuid().c_str(), asset.c_str()));
    }
    if (old != nullptr) old->unmanaged(assetIdOrNull());
    if (!asset.empty()) AssetCache::shared().forceRemove(asset.c_str());
  }
  if (c != nullptr) c->removeLock();
}

void NetClientSPI::addAlertListener(AlertListener* listener, const Principal* p) {
  if (listener == nullptr) return;
  _block.lock();
  if (p != nullptr) _alertPrincipal = std::make_unique<Principal>(*p);
  // A new listener goes to the front of the list.
  _alertListeners.insert(_alertListeners.begin(), listener);
  Connection* c = _connected ? _c : nullptr;
  if (c != nullptr) c->addLock();
  const std::string asset = assetId();
  // The sync message is built under the block because it reads _alertPrincipal.
  auto sync = c != nullptr ? DirProtocol::viewerSync(_parent ? asset.c_str() : nullptr,
                                                     _alertPrincipal.get())
                           : nullptr;
  _block.unlock();
  // When disconnected, the listener is kept but neither told nor synced here.
  if (c == nullptr) return;
  listener->onAlertListenerConnected();
  sendOn(c, std::move(sync));
  c->removeLock();
}

// ---- Forced reconnects.

void NetClientSPI::forceReset1() {
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: forceReset1", _name.c_str());
  _block.lock();
  _forceReset = true;
  _authFailed = false;  // a user asked to try again
  _block.unlock();
}

void NetClientSPI::forceReset2() {
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: forceReset2", _name.c_str());
  _block.lock();
  const bool connected = _connected;
  // Only a disconnected provider retries; a connected one just clears the flag below.
  if (!connected) {
    _reconnectPasses = 0;
    _usable = true;
  }
  _block.unlock();
  if (!connected) {
    _resetBlock.lock();
    // The attempt counter is read before the timer is armed, so an attempt that ends right after
    // arming is still seen.
    const uint64_t before = _attemptsEnded;
    _resetBlock.unlock();
    armTimer(1);
    // Bounded: a server that never answers must not hold the caller.
    const int64_t until = DirClock::nowMs() + netClientSettings().forceResetWaitMs;
    _resetBlock.lock();
    // Waits until an attempt ends, or until forceResetWaitMs runs out.
    while (_attemptsEnded == before) {
      const int64_t left = until - DirClock::nowMs();
      if (left <= 0) break;
      _resetBlock.wait(static_cast<int>(left));
    }
    _resetBlock.unlock();
  }
  _block.lock();
  // Cleared on every path, so isIdle can count the provider as idle again.
  _forceReset = false;
  _block.unlock();
}

// ---- Closing.

void NetClientSPI::closeDirectory() {
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: closeDirectory() called", _name.c_str());
  _block.lock();
  // Setting _closed stops a waiting waitForConnection and marks the provider as closed.
  _closed = true;
  Connection* c = _c;
  _c = nullptr;
  _block.unlock();
  // With no connection, onClosed is not called.
  if (c == nullptr) return;
  log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: closing client connection", _name.c_str());
  c->close();
  Connection::destroy(c);
  onClosed(c);
}

// ---- Asset reloads. Records of remote assets come through the execution
// worker, which answers this provider as the future's listener; until it
// runs, the record the provider was made with stays.

void NetClientSPI::reloadAsset() {
  // A provider without an asset has nothing to reload.
  if (!_asset) return;
  log(_debug_netclient, kDebug, 0, 0,
      "NetClientSPI %s: reloadAsset: the record is reloaded once executions can reach the server",
      _name.c_str());
}

void NetClientSPI::onComplete(FutureResult* fr) {
  // An error or an empty result keeps the current record.
  if (fr->isError() || fr->result() == nullptr) {
    log(_debug_netclient, kInfo, 0, 0, "NetClientSPI %s: unable to reload asset", _name.c_str());
  } else if (auto* asset = static_cast<Asset*>(fr->result()->getObjectOf(OBJ_ASSET_ID))) {
    _block.lock();
    // The host is kept when the new record has none; the port is always replaced.
    _host = asset->hostname().value_or(_host);
    _port = portText(asset->port());
    // The key is replaced, and cleared when the new record carries none.
    _serverKey = asset->key() ? ServerKey::fromPem(*asset->key()) : nullptr;
    if (_asset) _asset->setText(Asset::kKey, asset->key());
    _block.unlock();
    // Called after the block is released, because setDomainAttributes takes the block itself.
    auto* attrs = new Attributes();
    attrs->setAttribute("ftPort", portText(asset->ftport()).c_str(), 0);
    setDomainAttributes(attrs);
  }
}

// Progress updates of the reload are ignored; only completion matters.
void NetClientSPI::onUpdate(FutureResult*, ExecuteUpdate*) {}

}  // namespace tessary
