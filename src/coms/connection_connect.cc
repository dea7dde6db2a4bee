// Connecting: host resolution off the communications thread, the socket,
// the client identity, and the start of the TLS handshake; the accepting
// side's start.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "coms/client_identity.h"
#include "coms/connection.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "core/monotonic_clock.h"
#include "core/os.h"
#include "threads/daemon_thread.h"

namespace tessary {

// Looks a host name up on a thread of its own, so that a slow name service
// stalls one connect attempt and never the communications thread.
class Connection::ClientResolver : public DaemonThread {
 public:
  // Holds a lock on the connection until the result is queued.
  explicit ClientResolver(Connection* c) : _c(c), _host(c->_host) { _c->addLock(); }

 protected:
  void run() override {
    setInitialized();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    uint32_t address = 0;
    int result = kComsNoSuchHost;
    // IPv4 only, and the first address returned is used; a failed lookup or an empty answer leaves
    // the result kComsNoSuchHost with address 0.
    if (getaddrinfo(_host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
      address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
      result = kErrNone;
    }
    if (found != nullptr) freeaddrinfo(found);
    // The queued result carries the lock taken in the constructor.
    _c->submit(Op::kResolved, nullptr, static_cast<int>(address), result);
  }

 private:
  Connection* _c;
  std::string _host;
};

namespace {

// The port of a service: its number, or its name looked up for TCP; 0 when
// it has none.
uint16_t servicePort(const std::string& service) {
  char* end = nullptr;
  const long number = std::strtol(service.c_str(), &end, 10);
  // The whole string must parse and lie in 1..65535: "443" gives 443, while "443x" or "0" falls
  // through to the service-name lookup.
  if (end != service.c_str() && *end == '\0' && number >= 1 && number <= 65535)
    return static_cast<uint16_t>(number);
  servent entry{};
  servent* result = nullptr;
  char buf[1024];
  if (s_getservbyname(service.c_str(), "tcp", &entry, buf, sizeof buf, &result) != 0 ||
      result == nullptr)
    return 0;
  // s_port is in network order; it is turned to host order here and back by htons in openSocket.
  return ntohs(static_cast<uint16_t>(result->s_port));
}

void setNoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

void Connection::doConnect() {
  // An accepted connection never dials out; the refusal reaches its listener as onNoConnect.
  if (isAccepted()) {
    reportNoConnect(kComsRefusedByServer);
    return;
  }
  if (_cleanedUp || _inConnect) return;
  {
    CriticalSection hold(_cb);
    // _resolved and _resolving are guarded by _cb; a dotted IPv4 address needs no lookup, and
    // while a lookup runs a second request returns, because resolveComplete calls doConnect again.
    if (!_resolved) {
      in_addr numeric{};
      if (inet_pton(AF_INET, _host.c_str(), &numeric) == 1) {
        _address = numeric.s_addr;
        _resolved = true;
      } else if (_resolving) {
        return;  // resolveComplete connects
      } else {
        _resolving = true;
      }
    }
  }
  if (!_resolved) {
    auto* resolver = new ClientResolver(this);
    resolver->start();
    return;
  }
  _inConnect = true;
  const int result = startConnect();
  // The listener hears onNoConnect first; cleanup then closes the socket, unless the callback
  // already cleaned up through destroy().
  if (result != kErrNone) {
    reportNoConnect(result);
    if (!_cleanedUp) cleanup();
  }
}

void Connection::resolveComplete(uint32_t address, int result) {
  {
    CriticalSection hold(_cb);
    _resolving = false;
    // A failed lookup leaves _resolved false, so a later connect starts a fresh lookup.
    _resolved = result == kErrNone;
    _address = address;
  }
  // Cleaned up while resolving: the result is dropped, and runComsOp releases the lock the queued
  // op carries.
  if (_cleanedUp) return;
  if (result != kErrNone) {
    log(_debug_coms, kInfo, 0, 0, "%s: No such host", name());
    reportNoConnect(result);
    cleanup();
    return;
  }
  doConnect();
}

int Connection::startConnect() {
  // Any failure below returns with part of the state built; doConnect then cleans it up, closing
  // the socket.
  _ctx = TlsContextFactory::newClientContext(_serverCheck, _settings);
  if (!_ctx) return kComsNotConnected;
  if (int result = openSocket(); result != kErrNone) return result;
  _ssl.reset(SSL_new(_ctx.get()));
  if (!_ssl || SSL_set_fd(_ssl.get(), _socket) != 1) return kComsNotConnected;
  // The expected server name is set only when the chain is verified; under other checks the caller
  // compares the key itself.
  if (_serverCheck == ServerCheck::kVerifyChain &&
      !TlsContextFactory::expectServerName(_ssl.get(), _host.c_str(), _settings))
    return kComsCertificateProblem;
  if (int result = useIdentity(); result != kErrNone) return result;
  SSL_set_connect_state(_ssl.get());
  // kConnecting makes createEvents enable the write event, as a non-blocking connect completes by
  // turning writable.
  _ioMode = kConnecting;
  createEvents();
  return kErrNone;
}

int Connection::openSocket() {
  _socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (_socket < 0) return kComsNoSocket;
  setNoDelay(_socket);
  const uint16_t port = servicePort(_service);
  if (port == 0) return kComsNoSuchService;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = _address;
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &to.sin_addr, text, sizeof text);
  _peerAddress = text;
  // EINPROGRESS is the normal answer of a non-blocking connect; any other error fails now.
  if (::connect(_socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
      errno != EINPROGRESS) {
    log(_debug_coms, kInfo, errno, 0, "%s: connect failed", name());
    return kComsUnableToConnect;
  }
  return kErrNone;
}

int Connection::useIdentity() {
  // Four cases: cert and key are both used; a key alone or a cert alone is used by itself; with
  // neither, the process's shared one-off identity is used.
  if (_cert != nullptr && SSL_use_certificate(_ssl.get(), _cert) != 1) {
    log(_debug_coms, kError, 0, 0,
        "%s: SSL_use_certificate returned %d (failed).  Cannot use the certificate provided",
        name(), 0);
    return kComsCertificateProblem;
  }
  if (_key != nullptr) {
    if (SSL_use_PrivateKey(_ssl.get(), _key) != 1) return kComsKeyProblem;
    return kErrNone;
  }
  if (_cert != nullptr) return kErrNone;
  // No identity of its own: the process's one-off identity.
  const ClientIdentity* identity = ClientIdentity::get();
  if (identity == nullptr) return kComsKeyProblem;
  X509_up_ref(identity->cert);
  _ownCert.reset(identity->cert);
  EVP_PKEY_up_ref(identity->key);
  _ownKey.reset(identity->key);
  if (SSL_use_certificate(_ssl.get(), _ownCert.get()) != 1 ||
      SSL_use_PrivateKey(_ssl.get(), _ownKey.get()) != 1)
    return kComsKeyProblem;
  return kErrNone;
}

void Connection::createEvents() {
  _readBuffer.resize(kReadBufferSize);
  _readEvent = std::make_unique<FdEvent>(this, _socket, 1);
  _writeEvent = std::make_unique<FdEvent>(this, _socket, 2);
  _writeEvent->enabled(_ioMode == kConnecting);
  _heartbeatTimer = std::make_unique<TimerEvent>(this);
  _lostTimer = std::make_unique<TimerEvent>(this);
  // Timing is not enabled yet, so both timers start from the default settings; _lastReadNs starts
  // now so silence is measured from here.
  _heartbeatTimer->set(heartbeatMs());
  _lastReadNs = monotonicNowNs();
  _lostTimer->set(lostMs());
}

void Connection::startAccept() {
  setNoDelay(_socket);
  // Plain TCP has no handshake and goes straight to reading.
  if (_plain) {
    _ioMode = kReading;
    createEvents();
    return;
  }
  // The SSL object comes from the constructor; without it, cleanup of an accepted connection
  // nobody took over marks the object for deletion.
  if (!_ssl || SSL_set_fd(_ssl.get(), _socket) != 1) {
    cleanup();
    return;
  }
  SSL_set_accept_state(_ssl.get());
  _ioMode = kAccepting;
  createEvents();
  stepHandshake();
}

}  // namespace tessary
