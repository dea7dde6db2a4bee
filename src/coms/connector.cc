/*
 * Listens on an IPv4 TCP port and turns each accepted socket into a Connection that starts its
 * accept handshake. Creation, the last step of binding and destruction run through
 * ComsHelper::call, so the connector's state changes on the communications thread. Accepted
 * connections wait in _pending until they announce a type; newConnection then removes them and
 * asks the listener. destroy and the destructor mark connections still pending with
 * _connectorGone, so they no longer call a deleted connector.
 */
#include "coms/connector.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "coms/coms_helper.h"
#include "coms/coms_settings.h"
#include "coms/connection.h"
#include "core/log.h"
#include "core/os.h"
#include "threads/event.h"

namespace tessary {
namespace {

// bind truncates the connector's name to this many characters.
constexpr size_t kMaxNameLength = 40;

// The port of a listening service: its number (0 for any free port), or its
// name looked up for TCP; -1 when it has none.
int listeningPort(const char* port) {
  char* end = nullptr;
  const long number = std::strtol(port, &end, 10);
  // A whole-string decimal from 0 to 65535 is the port itself; text such as "80x" or "70000" falls
  // back to the service lookup.
  if (end != port && *end == '\0' && number >= 0 && number <= 65535)
    return static_cast<int>(number);
  servent entry{};
  servent* result = nullptr;
  char buf[1024];
  if (s_getservbyname(port, "tcp", &entry, buf, sizeof buf, &result) != 0 || result == nullptr)
    return -1;
  // s_port is kept in network byte order.
  return ntohs(static_cast<uint16_t>(result->s_port));
}

}  // namespace

Connector::Connector(ConnectorListener* listener, int flags)
    : _listener(listener), _flags(flags), _backlog(comsSettings().connectorBacklog) {}

Connector::~Connector() {
  for (Connection* c : _pending) c->_connectorGone = true;
  _readEvent.reset();
  if (_socket >= 0) ::close(_socket);
}

Connector* Connector::create(ConnectorListener* listener, X509* cert, EVP_PKEY* key, int flags) {
  // The fork flag is refused before anything is built; a TLS context is made unless kPlain is set,
  // and a bad certificate or key yields null.
  if ((flags & kForkPerConnection) != 0) {
    log(_debug_coms, kError, 0, 0,
        "Connector: serving connections in forked children is not supported in a threaded host");
    return nullptr;
  }
  SslCtxHandle ctx;
  if ((flags & kPlain) == 0) {
    ctx = TlsContextFactory::newServerContext(cert, key);
    if (!ctx) return nullptr;
  }
  Connector* connector = nullptr;
  ComsHelper::instance()->call([&] {
    connector = new Connector(listener, flags);
    connector->_ctx = std::move(ctx);
    return 0;
  });
  return connector;
}

void Connector::destroy(Connector* c) {
  // A null connector is ignored. Clearing _listener makes any late newConnection return false, and
  // deletion is deferred through deleteSoon.
  if (c == nullptr) return;
  ComsHelper* coms = ComsHelper::instance();
  coms->call([&] {
    // Not inside the event's own handler: deleted once this operation ends.
    if (c->_readEvent) c->_readEvent->enabled(false);
    if (c->_socket >= 0) ::close(c->_socket);
    c->_socket = -1;
    c->_listener = nullptr;
    for (Connection* pending : c->_pending) pending->_connectorGone = true;
    c->_pending.clear();
    coms->deleteSoon(c);
    return 0;
  });
}

int Connector::openListeningSocket(const char* port, const char* host) {
  const int number = listeningPort(port);
  if (number < 0) {
    log(_debug_coms, kError, 0, 0, "%s: Unable to open socket", name());
    return -1;
  }
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(number));
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  // Without a host the socket binds every address; a host that is not a dotted IPv4 address fails.
  if (host != nullptr && inet_pton(AF_INET, host, &at.sin_addr) != 1) {
    log(_debug_coms, kError, 0, 0, "%s: Unable to open socket (address %s)", name(), host);
    return -1;
  }
  const ComsSettings& settings = comsSettings();
  // The communications thread must not sleep: there, one attempt only.
  ComsHelper* coms = ComsHelper::existing();
  // Only EADDRINUSE is retried, up to bindAttempts with bindRetryMs sleeps in between; each
  // attempt opens a new socket, since the failed one is closed.
  const int attempts = coms != nullptr && coms->isSameThread() ? 1 : settings.bindAttempts;
  for (int attempt = 1;; ++attempt) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      log(_debug_coms, kError, errno, 0, "%s: Unable to open socket", name());
      return -1;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) return fd;
    const int err = errno;
    ::close(fd);
    if (err != EADDRINUSE || attempt >= attempts) {
      log(_debug_coms, kError, err, 0, "bind: Unable to bind to port");
      return -1;
    }
    log(_debug_coms, kWarning, 0, 0, "bind: port still in use. Will retry...");
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.bindRetryMs));
  }
}

int Connector::bind(const char* port, const char* host) {
  if (port == nullptr) return -1;
  // Port "8080" gives the name "X-8080".
  _name = "X-" + std::string(port);
  if (_name.size() > kMaxNameLength) _name.resize(kMaxNameLength);
  const int fd = openListeningSocket(port, host);
  if (fd < 0) return -1;
  if (::listen(fd, _backlog) != 0) {
    log(_debug_coms, kError, errno, 0, "%s: Unable to listen() on port", name());
    ::close(fd);
    return -1;
  }
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  // getsockname gives the port actually bound, which matters when "0" asked for any free one.
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  // The socket and its read event are installed on the communications thread; bind returns that
  // call's 0.
  return ComsHelper::instance()->call([&] {
    _socket = fd;
    _port = ntohs(bound.sin_port);
    _readEvent = std::make_unique<FdEvent>(this, fd, 1);
    return 0;
  });
}

bool Connector::newConnection(Connection* c, int type) {
  // The connection leaves _pending before the listener decides, so a refused one is no longer
  // listed either.
  _pending.erase(c);
  return _listener != nullptr && _listener->newConnection(c, type);
}

void Connector::forget(Connection* c) { _pending.erase(c); }

void Connector::handleEvent(Event*) { acceptPending(); }

void Connector::acceptPending() {
  while (_socket >= 0) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // Accepting continues until the socket would block; EINTR and ECONNABORTED only retry.
    const int fd = accept4(_socket, reinterpret_cast<sockaddr*>(&from), &len,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        log(_debug_coms, kWarning, errno, 0, "%s: accept failed", name());
      return;
    }
    char peer[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, peer, sizeof peer);
    // Each connection gets the peer's address text and the TLS context, which is null for kPlain.
    // It joins _pending before startAccept, so it is listed whatever the handshake does.
    auto* c = new Connection(this, fd, peer, _ctx.get());
    _pending.insert(c);
    c->startAccept();
  }
}

}  // namespace tessary
