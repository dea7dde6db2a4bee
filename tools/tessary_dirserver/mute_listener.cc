/*
 * Accepts TLS connections and never answers them. start builds the TLS context, binds a
 * nonblocking IPv4 socket, opens the stop pipe and only then starts the thread running run. That
 * thread polls the pipe, the listening socket and every client, reads and discards whatever
 * clients send, and accepts new connections up to kMaxClients. stop writes one byte to the pipe
 * and joins the thread; the destructor calls stop, then closes the descriptors. _clients is
 * touched only by that thread.
 */
#include "mute_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessary::dirserver {

std::unique_ptr<MuteListener> MuteListener::start(X509* cert, EVP_PKEY* key,
                                                  const std::string& host, uint16_t port,
                                                  std::string* error) {
  std::unique_ptr<MuteListener> m(new MuteListener());
  m->_ctx = TlsContextFactory::newServerContext(cert, key);
  if (!m->_ctx) {
    *error = "unusable server certificate or key";
    return nullptr;
  }
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  // An empty host keeps INADDR_ANY.
  if (!host.empty() && inet_pton(AF_INET, host.c_str(), &at.sin_addr) != 1) {
    *error = "not an IPv4 address: " + host;
    return nullptr;
  }
  m->_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(m->_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (m->_listenFd < 0 || ::bind(m->_listenFd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(m->_listenFd, 16) != 0 ||
      ::getsockname(m->_listenFd, reinterpret_cast<sockaddr*>(&bound), &len) != 0 ||
      ::pipe2(m->_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot listen: ") + std::strerror(errno);
    return nullptr;  // the destructor closes what was opened
  }
  // The port comes from getsockname, so a request for port 0 reports the port the system chose.
  m->_port = ntohs(bound.sin_port);
  // The thread starts last, once every descriptor it polls exists.
  m->_thread = std::thread([p = m.get()] { p->run(); });
  return m;
}

MuteListener::~MuteListener() {
  stop();
  for (int fd : {_listenFd, _stopPipe[0], _stopPipe[1]})
    if (fd >= 0) ::close(fd);
}

void MuteListener::stop() {
  // A thread that is not joinable was never started or has already been stopped, so repeated calls
  // return here.
  if (!_thread.joinable()) return;
  const char byte = 1;
  while (::write(_stopPipe[1], &byte, 1) < 0 && errno == EINTR) {
  }
  _thread.join();
}

void MuteListener::run() {
  std::vector<pollfd> fds;
  for (;;) {
    // The poll array is rebuilt every round: index 0 is the pipe, 1 the listener, and client i
    // sits at i + 2, which the loop below relies on.
    fds.assign({{_stopPipe[0], POLLIN, 0}, {_listenFd, POLLIN, 0}});
    for (const Client& c : _clients) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event on the pipe ends the loop before any client is served.
    if (fds[0].revents != 0) break;
    // Serve the clients polled (accept appends after them).
    std::vector<Client> kept;
    for (size_t i = 0; i < _clients.size(); ++i) {
      Client& c = _clients[i];
      // Clients without an event are kept untouched.
      if (fds[i + 2].revents == 0 || serve(c)) {
        kept.push_back(std::move(c));
      } else {
        ::close(c.fd);
      }
    }
    _clients = std::move(kept);
    // Accepting after the clients are served keeps newly appended clients from shifting the
    // indexes.
    if (fds[1].revents != 0) accept();
  }
  for (Client& c : _clients) ::close(c.fd);
  _clients.clear();
}

void MuteListener::accept() {
  for (;;) {
    // The listener is nonblocking, so the loop takes every pending connection until accept4 fails.
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Client c;
    c.fd = fd;
    c.ssl.reset(SSL_new(_ctx.get()));
    // Connections over the limit are accepted and then closed, which keeps them from waiting in
    // the backlog.
    if (_clients.size() >= kMaxClients || !c.ssl || SSL_set_fd(c.ssl.get(), fd) != 1) {
      ::close(fd);
      continue;
    }
    SSL_set_accept_state(c.ssl.get());
    // Serving at once starts the handshake on the new connection.
    if (serve(c)) {
      _clients.push_back(std::move(c));
    } else {
      ::close(fd);
    }
  }
}

// Reads whatever comes (the handshake first) and drops it.
bool MuteListener::serve(Client& c) {
  char buf[4096];
  for (;;) {
    // Reads continue until OpenSSL returns no more bytes.
    const int n = SSL_read(c.ssl.get(), buf, sizeof buf);
    if (n > 0) continue;
    const int e = SSL_get_error(c.ssl.get(), n);
    ERR_clear_error();
    // WANT_READ or WANT_WRITE only means waiting on the client, so the client is kept; any other
    // result makes the caller close it. Clearing the error queue keeps stale errors away from the
    // next SSL call on this thread.
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
  }
}

}  // namespace tessary::dirserver
