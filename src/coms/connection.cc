// The life of a connection: creation, the public operations, locks,
// destruction and cleanup.
#include "coms/connection.h"

#include "coms/client_identity.h"

#include <unistd.h>

#include <cstring>

#include "coms/client_identity.h"
#include "coms/coms_settings.h"
#include "coms/connector.h"
#include "coms/control_encoder.h"
#include "core/error_codes.h"
#include "core/assert.h"
#include "core/delayed_event.h"
#include "core/log.h"
#include "core/monotonic_clock.h"
#include "mesg/message.h"
#include "threads/event.h"

namespace tessary {

std::atomic<bool> Connection::_writeConnectMessages{false};

namespace {

constexpr size_t kMaxNameLength = 80;

std::string boundedName(std::string name) {
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

}  // namespace

Connection::Connection(const char* host, const char* service, X509* cert, EVP_PKEY* key, int type)
    : _settings(comsSettings()), _host(host), _service(service), _type(type), _cert(cert), _key(key),
      _reader(maxFrameLengthFromProperties()),
      _tLost(defaultLostMs()), _tHeartbeat(defaultHeartbeatMs()) {
  constexpr const char kVersionZero[] = ":v0";
  const size_t suffix = sizeof kVersionZero - 1;
  if (_host.size() > suffix && _host.compare(_host.size() - suffix, suffix, kVersionZero) == 0) {
    _host.resize(_host.size() - suffix);
    _versionZero = true;
  }
  _name = boundedName("C-" + _host + ":" + _service);
  if (_versionZero) log(_debug_coms, kInfo, 0, 0, "%s: forcing version zero", name());
}

Connection::Connection(Connector* connector, int socket, const char* peer, SSL_CTX* ctx)
    : _settings(comsSettings()), _peerAddress(peer), _type(0), _cert(nullptr), _key(nullptr), _socket(socket),
      _plain(ctx == nullptr), _reader(maxFrameLengthFromProperties()),
      _tLost(defaultLostMs()), _tHeartbeat(defaultHeartbeatMs()), _connector(connector) {
  _name = boundedName(std::string("S-") + peer);
  if (ctx != nullptr) _ssl.reset(SSL_new(ctx));
}

Connection::~Connection() {
  // Events belong to the communications thread and are destroyed there,
  // never inside their own handler: deletion is deferred to that thread.
  _inDestructor = true;
  if (!_cleanedUp) cleanup();
  log(_debug_coms, kTrace, 0, 0, "%s: deleted", name());
}

bool Connection::onComsThread() const {
  ComsHelper* coms = ComsHelper::existing();
  return coms != nullptr && coms->isSameThread();
}

Connection* Connection::create(const char* host, const char* service, X509* cert, EVP_PKEY* key,
                               int type) {
  if (host == nullptr || *host == '\0' || service == nullptr || *service == '\0') return nullptr;
  // The one-off identity takes a key generation the first time: made here,
  // on the caller's thread, it never stalls the thread every link shares.
  if (cert == nullptr && key == nullptr) ClientIdentity::get();
  Connection* c = nullptr;
  ComsHelper::instance()->call([&] {
    c = new Connection(host, service, cert, key, type);
    return 0;
  });
  return c;
}

void Connection::setListener(ConnectionListener* listener) { _listener.store(listener); }

void Connection::submit(Op op, const void* arg, int a, int b) {
  auto* d = new DeferredOp;
  d->setArg(2, static_cast<uintptr_t>(op));
  d->setArg(3, arg);
  d->setArg(4, static_cast<uintptr_t>(static_cast<unsigned>(a)));
  d->setArg(5, static_cast<uintptr_t>(static_cast<unsigned>(b)));
  if (ComsHelper::instance()->submit(this, d)) return;
  // The communications thread has ended: nothing will run the operation.
  if (op == Op::kSend) delete static_cast<const Message*>(arg);
  removeLock();
}

// Each queued operation holds a lock from submission until it has run.
void Connection::runComsOp(DeferredOp* d) {
  const auto op = static_cast<Op>(d->arg(2));
  const int a = static_cast<int>(static_cast<unsigned>(d->arg(4)));
  const int b = static_cast<int>(static_cast<unsigned>(d->arg(5)));
  switch (op) {
    case Op::kConnect: doConnect(); break;
    case Op::kSend: doSend(d->ptr<Message>(3)); break;
    case Op::kClose: doClose(); break;
    case Op::kDestroy: doDestroy(); break;
    case Op::kResolved: resolveComplete(static_cast<uint32_t>(a), b); break;
  }
  removeLock();
}

int Connection::connect() {
  if (isAccepted()) return kComsRefusedByServer;
  addLock();
  submit(Op::kConnect);
  return 0;
}

int Connection::send(Message* m) {
  if (_closing.load() || !_connected.load()) {
    delete m;
    return kComsNotConnected;
  }
  addLock();
  if (onComsThread()) {
    doSend(m);
    removeLock();
  } else {
    submit(Op::kSend, m);
  }
  return 0;
}

void Connection::close() {
  _listener.store(nullptr);
  addLock();
  if (onComsThread()) {
    doClose();
    removeLock();
  } else {
    submit(Op::kClose);
  }
}

// doDestroy releases one lock of its caller's; a queued destroy also holds
// the lock every queued operation holds until it has run.
void Connection::destroy(Connection* c) {
  if (c == nullptr) return;
  c->addLock();
  c->_listener.store(nullptr);
  if (c->onComsThread()) {
    c->doDestroy();
  } else {
    c->addLock();
    c->submit(Op::kDestroy);
  }
}

void Connection::releaseDelayedEvent(DelayedEvent* event) {
  ComsHelper::instance()->deleteSoon(event);
}

void Connection::setTiming(int lostMs, int heartbeatMs) {
  if (lostMs <= 0 || heartbeatMs <= 0) return;
  // The values belong to the communications thread.
  ComsHelper::instance()->call([&] {
    _tLost = lostMs;
    _tHeartbeat = heartbeatMs;
    if (_timingEnabled && !_cleanedUp) sendTiming();
    return 0;
  });
}

void Connection::addLock() {
  CriticalSection hold(_cb);
  _locks++;
}

void Connection::removeLock() {
  bool reap = false;
  {
    CriticalSection hold(_cb);
    if (_locks <= 0) {
      _tessary_assert("_locks > 0", __FILE__, __LINE__);
      return;
    }
    reap = --_locks == 0 && _destroyPending && !_deleteScheduled;
    if (reap) _deleteScheduled = true;
  }
  if (reap) {
    log(_debug_coms, kDebug, 0, 0, "%s: Destroy calling deleteLater", name());
    ComsHelper::instance()->deleteSoon(this);
  }
}

std::string Connection::getConnectionInfo() const {
  CriticalSection hold(_cb);
  return _info;
}

void Connection::doSend(Message* m) {
  bool pending;
  {
    CriticalSection hold(_cb);
    pending = _destroyPending;
  }
  if (pending || _cleanedUp || _closing.load()) {
    delete m;
    return;
  }
  sendMessage(m);
  if (_closeAfterWrite && _writeQueue.empty() && !_cleanedUp) cleanup();
}

void Connection::doClose() {
  if (_cleanedUp || !_connected.load() || _closing.load()) return;
  log(_debug_coms, kDebug, 0, 0, "%s: sending C_CLOSE", name());
  sendControl(ControlEncoder::bare(C_CLOSE));
  _closing.store(true);
}

void Connection::doDestroy() {
  if (!_writeQueue.empty() && !_cleanedUp) {
    if (!_latentDestroy) {
      // Give the peer one heartbeat period to take what is still queued.
      log(_debug_coms, kWarning, 0, 0, "%p: Warning: write queue head is not NULL!!!",
          static_cast<void*>(this));
      _latentDestroy = true;
      if (_heartbeatTimer) _heartbeatTimer->set(heartbeatMs());
      removeLock();
      return;
    }
    log(_debug_coms, kWarning, 0, 0, "%p: Warning: write queue head is still not null after T_HEARTBEAT",
        static_cast<void*>(this));
  }
  if (!_cleanedUp) cleanup();
  if (_inCallback > 0) {
    log(_debug_coms, kDebug, 0, 0, "%s: Destroy deferred (in handler)", name());
    _destroyInCallback = true;
    removeLock();
    return;
  }
  markDestroyPending();
  removeLock();
}

void Connection::markDestroyPending() {
  CriticalSection hold(_cb);
  if (!_destroyPending && _locks > 1)
    log(_debug_coms, kDebug, 0, 0, "%s: Destroy deferred because of locks.", name());
  _destroyPending = true;
  // The caller's own lock, released next, makes removeLock reap when it is
  // the last; with no lock held at all the object is reaped here.
  if (_locks == 0 && !_deleteScheduled) {
    _deleteScheduled = true;
    ComsHelper::instance()->deleteSoon(this);
  }
}

void Connection::cleanup() {
  if (_cleanedUp) return;
  if (!onComsThread() && ComsHelper::existing() != nullptr && !ComsHelper::existing()->hasExited())
    _tessary_assert("_comsThread->isSameThread()", __FILE__, __LINE__);
  _cleanedUp = true;
  _closing.store(true);
  _connected.store(false);
  log(_debug_coms, kDebug, 0, 0, "%s: Connection cleanup (sent = %lld, received = %lld)", name(),
      static_cast<long long>(_bytesSent.load()), static_cast<long long>(_bytesReceived.load()));
  // Disabled before the descriptor closes, so that the reactor lets go of
  // it; the events themselves are destroyed with the object.
  for (Event* e : {static_cast<Event*>(_readEvent.get()), static_cast<Event*>(_writeEvent.get()),
                   static_cast<Event*>(_heartbeatTimer.get()),
                   static_cast<Event*>(_lostTimer.get())})
    if (e != nullptr) e->enabled(false);
  _ssl.reset();
  _ctx.reset();
  if (_socket >= 0) ::close(_socket);
  _socket = -1;
  _writeQueue.clear();
  _queuedBytes.store(0);
  _readBuffer = {};
  _gather = {};
  // An accepted connection nobody took over has no owner to destroy it.
  if (isAccepted() && !_typeAccepted && !_inDestructor) {
    if (!_connectorGone) _connector->forget(this);
    markDestroyPending();
  }
}

bool Connection::callListenerWith(void* fn, void (*call)(void*, ConnectionListener*), int longMs,
                                  const char* what) {
  ConnectionListener* listener = _listener.load();
  if (listener == nullptr) return !_cleanedUp;
  addLock();
  ++_inCallback;
  // Long callbacks are reported when debugging; otherwise the clock is not read.
  const bool timed = _debug_coms <= kDebug;
  const int64_t start = timed ? monotonicNowNs() : 0;
  call(fn, listener);
  --_inCallback;
  if (timed) {
    const int64_t took = (monotonicNowNs() - start) / 1000000;
    if (took > longMs)
      log(_debug_coms, kDebug, 0, 0, "%s: LONG %s: t = %d", name(), what, static_cast<int>(took));
  }
  bool goOn = !_cleanedUp;
  if (_inCallback == 0 && _destroyInCallback) {
    _destroyInCallback = false;
    if (!_cleanedUp) cleanup();
    markDestroyPending();
    goOn = false;
  }
  removeLock();
  return goOn;
}

// The owner hears of the end with the connection already marked down, so
// that a send from the callback (or racing it) is refused.
void Connection::reportNoConnect(int error) {
  _connected.store(false);
  if (_reported) return;
  _reported = true;
  callListener([&](ConnectionListener* l) { l->onNoConnect(this, error); }, 1000, "onNoConnect");
}

void Connection::reportLost() {
  _connected.store(false);
  if (_reported) return;
  _reported = true;
  callListener([&](ConnectionListener* l) { l->onLost(this); }, 1000, "onLost");
}

}  // namespace tessary
