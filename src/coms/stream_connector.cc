/*
 * Listens for TLS stream connections on a TCP port. bind() builds a server context from the
 * caller's certificate and key, opens a non-blocking IPv4 listening socket and an eventfd, then
 * starts a StreamListenThread whose run() enters runListen(). That loop polls both descriptors,
 * and each readable listening socket leads to acceptOne(), which hands the new descriptor and the
 * peer's dotted address to the listener. stop() sets _stopping, writes to the eventfd to wake
 * poll, joins and deletes the thread, then closes both descriptors; the destructor calls stop(),
 * so the thread never outlives the connector.
 */
#include "coms/stream_connector.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "coms/coms_settings.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "core/os.h"

namespace tessary {

namespace {

// True only for a non-empty run of ASCII digits: "8080" is taken as a number, while "" and "http"
// go to the service lookup.
bool isDecimal(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

}  // namespace

StreamListenThread::StreamListenThread(StreamConnector* connector) : _connector(connector) {
  setDeleteOnExit(false);  // the connector joins and deletes it
}

void StreamListenThread::run() {
  setInitialized();
  _connector->runListen();
}

StreamConnector::StreamConnector(StreamConnectorListener* listener, X509* cert, EVP_PKEY* key)
    : _listener(listener), _cert(cert), _key(key), _backlog(comsSettings().streamConnectorBacklog) {}

StreamConnector::~StreamConnector() { stop(); }

int StreamConnector::bind(const char* port) {
  if (port == nullptr) port = "";
  // A connector that still holds a socket or a thread refuses a second bind instead of leaking the
  // first.
  if (_socket >= 0 || _thread != nullptr) return kComsNoSocket;
  // snprintf truncates to the name buffer, so port "8080" gives the name "X-8080".
  std::snprintf(_name, sizeof _name, "X-%s", port);
  log(_debug_coms, kInfo, 0, 0, "%s: binding to port: %s", _name, port);
  log(_debug_coms, kDebug, 0, 0, "StreamConnector: binding to port: %s", port);
  // The context is made before any socket, so a bad certificate or key fails without opening the
  // port.
  _ctx = TlsContextFactory::newServerContext(_cert, _key);
  if (!_ctx) return kComsCertificateProblem;
  int rc = openSocket(port);
  if (rc == 0) {
    // Non-blocking so that writes from stop() never block; it is the second descriptor runListen
    // polls.
    _wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (_wakeFd < 0) rc = kComsNoSocket;
  }
  // Closes whichever of the two descriptors was opened, so a failed bind leaves _socket and
  // _wakeFd at -1.
  if (rc != 0) {
    closeFds();
    return rc;
  }
  // The thread starts last, once both descriptors it polls are valid.
  _thread = new StreamListenThread(this);
  _thread->start();
  return 0;
}

// A non-blocking listening socket: the thread waits in poll, so a
// connection that vanishes before accept() never blocks it.
int StreamConnector::openSocket(const char* port) {
  _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (_socket < 0) {
    log(_debug_coms, kError, errno, 0, "%s: socket() failed", _name);
    return kComsNoSocket;
  }
  int on = 1;
  setsockopt(_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  int number;
  if (isDecimal(port)) {
    number = std::atoi(port);
  } else {
    struct servent entry;
    struct servent* found = nullptr;
    char buf[4096];
    if (s_getservbyname(port, "tcp", &entry, buf, sizeof buf, &found) != 0 || found == nullptr) {
      log(_debug_coms, kError, 0, 0, "%s: getservbyname() failed.", _name);
      return kComsNoSuchService;
    }
    // s_port is in network byte order; ntohs turns it into the host's port number.
    number = ntohs(static_cast<uint16_t>(found->s_port));
  }
  // A decimal beyond the TCP range, such as "70000", is rejected here; "0" passes and lets the
  // kernel pick the port.
  if (number < 0 || number > 65535) {
    log(_debug_coms, kError, 0, 0, "%s: getservbyname() failed.", _name);
    return kComsNoSuchService;
  }
  int rc = bindWithRetry(number);
  if (rc != 0) return rc;
  if (::listen(_socket, _backlog) != 0) {
    log(_debug_coms, kError, errno, 0, "%s: Unable to listen() to port", _name);
    return kComsUnableToConnect;
  }
  return 0;
}

// A port a previous process still holds (TIME_WAIT, a slow exit) is often
// free a little later.
int StreamConnector::bindWithRetry(int port) {
  struct sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const ComsSettings& settings = comsSettings();
  // Retries only on EADDRINUSE: with bindAttempts 3, attempts 1 and 2 each sleep bindRetryMs and
  // attempt 3 fails with kComsUnableToConnect.
  for (int attempt = 1;; ++attempt) {
    if (::bind(_socket, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno != EADDRINUSE || attempt >= settings.bindAttempts) {
      log(_debug_coms, kError, errno, 0, "%s: Unable to bind() to port", _name);
      return kComsUnableToConnect;
    }
    log(_debug_coms, kWarning, 0, 0, "%s: Socket still in use... Will retry", _name);
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.bindRetryMs));
  }
  // Reads back the port actually bound, which differs from the request when "0" asked for any free
  // port.
  struct sockaddr_in bound = {};
  socklen_t len = sizeof bound;
  if (getsockname(_socket, reinterpret_cast<struct sockaddr*>(&bound), &len) == 0)
    _boundPort = ntohs(bound.sin_port);
  return 0;
}

void StreamConnector::runListen() {
  // Index 0 is the listening socket, index 1 the wake eventfd; poll waits with no timeout.
  struct pollfd fds[2] = {{_socket, POLLIN, 0}, {_wakeFd, POLLIN, 0}};
  while (!_stopping.load(std::memory_order_acquire)) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      log(_debug_coms, kError, errno, 0, "%s: stream socket accept failed unexpectedly", _name);
      return;
    }
    // The wake descriptor is checked first, so stop() ends the loop even while a connection is
    // pending.
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0 && acceptOne() != 0) return;
  }
}

// 0 to go on listening, -1 when the socket failed.
int StreamConnector::acceptOne() {
  struct sockaddr_in addr = {};
  socklen_t len = sizeof addr;
  // Only close-on-exec is requested, so the accepted socket is blocking even though the listening
  // one is not.
  int fd = ::accept4(_socket, reinterpret_cast<struct sockaddr*>(&addr), &len, SOCK_CLOEXEC);
  if (fd < 0) {
    // Nothing there after all (the client gave up), or a signal.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)
      return 0;
    log(_debug_coms, kError, errno, 0, "%s: stream socket accept failed unexpectedly", _name);
    return -1;
  }
  int on = 1;
  // Disables Nagle's delay so small writes are sent at once.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  char peer[16];
  s_inet_ntoa(peer, addr.sin_addr);
  // The descriptor now belongs to the listener; the loop does not accept again until this call
  // returns.
  _listener->streamAccepted(this, fd, peer);
  return 0;
}

void StreamConnector::stop() {
  // The release store pairs with the acquire load in runListen, which sees it on its next pass.
  _stopping.store(true, std::memory_order_release);
  if (_thread != nullptr) {
    uint64_t one = 1;
    // Adding 1 to the eventfd counter makes it readable, which ends the thread's poll.
    ssize_t written = ::write(_wakeFd, &one, sizeof one);
    (void)written;  // a full counter wakes the thread just as well
    _thread->join();
    delete _thread;
    _thread = nullptr;
  }
  closeFds();
}

// Resetting both to -1 makes a second call, from stop() or the destructor, do nothing.
void StreamConnector::closeFds() {
  if (_socket >= 0) ::close(_socket);
  if (_wakeFd >= 0) ::close(_wakeFd);
  _socket = -1;
  _wakeFd = -1;
}

}  // namespace tessary
