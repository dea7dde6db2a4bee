/*
 * Implements a TLS stream over a blocking IPv4 TCP socket. It works either as the client
 * connecting to host:service or as the server side built around an accepted socket. The client
 * path runs openSocket, startSession and SSL_connect; handshakeComplete then writes the stream
 * type as the first int32. The server path runs accept, which performs SSL_accept and reads that
 * int32 into _type. read and writeBytes wrap SSL_read and SSL_write, and their failures go through
 * sslFailure, which logs, in most cases calls cleanup, and maps the cause to a coms error code.
 */
#include "coms/stream_connection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coms/coms_settings.h"
#include "coms/stream_connector.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "core/os.h"

namespace tessary {

// When true, handshakeComplete logs the subject and issuer of each peer certificate.
bool StreamConnection::_writeConnectMessages = false;

namespace {

// Room for the address lists and aliases gethostbyname_r returns.
constexpr size_t kLookupBuffer = 8192;

// Bounds the blocking calls on a socket (0: no bound).
void setIoTimeout(int socket, int ms) {
  struct timeval tv;
  // 2500 ms gives tv_sec 2 and tv_usec 500000; 0 gives a zero timeval, meaning no bound.
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void setNoDelay(int socket) {
  int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The service as a port number: decimal when it is one, else by name.
int lookupPort(const char* service) {
  // atoi returns 0 for a non-numeric name, which falls through to the services lookup; "8080"
  // returns 8080 directly.
  int port = std::atoi(service);
  if (port >= 1) return port;
  struct servent entry;
  struct servent* found = nullptr;
  char buf[kLookupBuffer];
  if (s_getservbyname(service, "tcp", &entry, buf, sizeof buf, &found) != 0 || found == nullptr)
    return -1;
  // s_port is in network byte order and is converted to host order for the range check in
  // openSocket.
  return ntohs(static_cast<uint16_t>(found->s_port));
}

}  // namespace

StreamConnection::StreamConnection(const char* host, const char* service, X509* cert,
                                   EVP_PKEY* key, int type)
    : _host(host != nullptr ? host : ""),
      _service(service != nullptr ? service : ""),
      _cert(cert),
      _key(key),
      _client(true),
      _type(type),
      _out(this, MessageBase::kModeWrite),
      _in(this, MessageBase::kModeRead),
      _peer(_host) {
  // The name is the log prefix for this connection; snprintf truncates it to fit _name.
  std::snprintf(_name, sizeof _name, "C-%s:%s", _host.c_str(), _service.c_str());
}

StreamConnection::StreamConnection(int socket, const char* peer)
    : _client(false),
      _type(-1),
      _out(this, MessageBase::kModeWrite),
      _in(this, MessageBase::kModeRead),
      _socket(socket),
      _peer(peer != nullptr ? peer : "") {
  std::snprintf(_name, sizeof _name, "S-%s", _peer.c_str());
}

StreamConnection::StreamConnection(StreamConnector* connector, int socket, const char* peer)
    : StreamConnection(socket, peer) {
  _connector = connector;
  // A null connector gives accept a null context, which logs the error and leaves the connection
  // closed.
  accept(connector != nullptr ? connector->context() : nullptr);
}

StreamConnection::StreamConnection(int socket, const char* peer, X509* cert, EVP_PKEY* key)
    : StreamConnection(socket, peer) {
  _cert = cert;
  _key = key;
  // The context is held in _ownCtx so it lives as long as the session; cleanup drops it.
  _ownCtx = TlsContextFactory::newServerContext(cert, key);
  accept(_ownCtx.get());
}

StreamConnection::~StreamConnection() { cleanup(); }

int StreamConnection::connect() {
  // Only connections built with host and service can connect; accepted ones get
  // kComsRefusedByServer.
  if (!_client) return kComsRefusedByServer;
  // An existing session returns success without a new attempt.
  if (_ssl) return 0;
  cleanup();
  // A new stream: nothing of an earlier attempt carries over.
  _out.init(MessageBase::kModeWrite);
  _in.init(MessageBase::kModeRead);
  _ownCtx = TlsContextFactory::newClientContext(ServerCheck::kVerifyChain);
  if (!_ownCtx) return kComsNotConnected;
  int rc = openSocket();
  if (rc != 0) {
    cleanup();
    return rc;
  }
  rc = startSession(_ownCtx.get());
  if (rc != 0) {
    cleanup();
    return rc;
  }
  // The error queue and errno are cleared so sslFailure sees only the causes from this call.
  ERR_clear_error();
  errno = 0;
  int ret = SSL_connect(_ssl.get());
  if (ret != 1) {
    int err = SSL_get_error(_ssl.get(), ret);
    rc = sslFailure(ret, err);
    cleanup();
    return rc != 0 ? rc : kComsNotConnected;
  }
  return handshakeComplete();
}

// A blocking IPv4 TCP connection to host:service.
int StreamConnection::openSocket() {
  _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (_socket < 0) {
    log(_debug_coms, kError, errno, 0, "Stream connect() unable to allocate a socket");
    return kComsNoSocket;
  }
  struct hostent entry;
  struct hostent* found = nullptr;
  char buf[kLookupBuffer];
  int herr = 0;
  if (s_gethostbyname(_host.c_str(), &entry, buf, sizeof buf, &found, &herr) != 0 ||
      found == nullptr || found->h_addrtype != AF_INET || found->h_addr_list[0] == nullptr) {
    log(_debug_coms, kError, 0, 0, "Stream connect() unable to lookup hostname '%s'",
        _host.c_str());
    return kComsNoSuchHost;
  }
  int port = lookupPort(_service.c_str());
  if (port < 1 || port > 65535) {
    log(_debug_coms, kError, 0, 0, "Stream connect() unable to lookup service '%s'",
        _service.c_str());
    return kComsNoSuchService;
  }
  struct sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  std::memcpy(&addr.sin_addr, found->h_addr_list[0], sizeof addr.sin_addr);
  int ret;
  do {
    ret = ::connect(_socket, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr);
  } while (ret != 0 && errno == EINTR);
  if (ret != 0) {
    log(_debug_coms, kError, errno, 0, "Stream connect() unable to lookup service '%s'",
        _service.c_str());
    return kComsUnableToConnect;
  }
  // TCP_NODELAY sends small control commands without waiting to coalesce them.
  setNoDelay(_socket);
  return 0;
}

int StreamConnection::startSession(SSL_CTX* ctx) {
  _ssl.reset(SSL_new(ctx));
  if (!_ssl || SSL_set_fd(_ssl.get(), _socket) != 1) {
    log(_debug_coms, kError, 0, 0, "%s: SSL error in connection: %s", _name,
        takeSslErrors().c_str());
    return kComsNotConnected;
  }
  if (!TlsContextFactory::expectServerName(_ssl.get(), _host.c_str())) {
    log(_debug_coms, kError, 0, 0, "%s: SSL error in connection: %s", _name,
        takeSslErrors().c_str());
    return kComsNotConnected;
  }
  // The certificate and key are optional; a null one is not set on the session.
  if (_cert != nullptr && SSL_use_certificate(_ssl.get(), _cert) != 1) {
    log(_debug_coms, kError, 0, 0, "Stream connect() Unable to assign connect certificate");
    ERR_clear_error();
    return kComsCertificateProblem;
  }
  if (_key != nullptr && SSL_use_PrivateKey(_ssl.get(), _key) != 1) {
    log(_debug_coms, kError, 0, 0, "Stream connect() Unable to assign private key");
    ERR_clear_error();
    return kComsKeyProblem;
  }
  return 0;
}

// The accepted side: handshake, then the type the client announces.
void StreamConnection::accept(SSL_CTX* ctx) {
  if (ctx == nullptr) {
    log(_debug_coms, kError, 0, 0, "%s: SSL error in connection: %s", _name, "no TLS context");
    cleanup();
    return;
  }
  setNoDelay(_socket);
  // The accept runs on the connector's thread: a client that connects and
  // then says nothing must not hold it (and the connector's stop) forever.
  setIoTimeout(_socket, comsSettings().lostMs);
  _ssl.reset(SSL_new(ctx));
  if (!_ssl || SSL_set_fd(_ssl.get(), _socket) != 1) {
    log(_debug_coms, kError, 0, 0, "%s: SSL error in connection: %s", _name,
        takeSslErrors().c_str());
    cleanup();
    return;
  }
  ERR_clear_error();
  errno = 0;
  int ret = SSL_accept(_ssl.get());
  if (ret != 1) {
    sslFailure(ret, SSL_get_error(_ssl.get(), ret));
    cleanup();
    return;
  }
  // handshakeComplete returns 0 on the server side, so this only passes on to reading the type.
  if (handshakeComplete() != 0) return;
  // Reads the int32 that the client's handshakeComplete writes; if it fails, _type stays -1 and
  // the socket is closed.
  if (_in.readInt32(_type) != 0) {
    log(_debug_coms, kError, 0, 0, "%s: no stream type from the client (error %d)", _name,
        _in.getError());
    _type = -1;
    cleanup();
    return;
  }
  // Once the type has arrived, the bound set above is lifted for the rest of the connection.
  setIoTimeout(_socket, 0);
}

int StreamConnection::handshakeComplete() {
  log(_debug_coms, kDebug, 0, 0, "%s: Handshake complete", _name);
  _peerCert = tessary::peerCertificate(_ssl.get());
  if (_peerCert) {
    long verified = SSL_get_verify_result(_ssl.get());
    // A failed verification is only logged at debug level here; the connection continues.
    if (verified != X509_V_OK) {
      log(_debug_coms, kDebug, 0, 0, "%s: peer certificate does not verify: %s", _name,
          X509_verify_cert_error_string(verified));
    }
    if (_writeConnectMessages) logPeer();
  }
  if (!_client) return 0;
  // Written through at once: the server reads it before anything else.
  _out.writeInt32(_type);
  if (_out.getError() != 0) {
    cleanup();
    return kComsNotConnected;
  }
  return 0;
}

void StreamConnection::logPeer() const {
  char subject[256];
  char issuer[256];
  X509_NAME_oneline(X509_get_subject_name(_peerCert.get()), subject, sizeof subject);
  X509_NAME_oneline(X509_get_issuer_name(_peerCert.get()), issuer, sizeof issuer);
  log(_debug_coms, kInfo, 0, 0, "%s: peer %s issued by %s", _name, subject, issuer);
}

int StreamConnection::read(char* buf, int len) {
  if (!_ssl) return -1;
  ERR_clear_error();
  errno = 0;
  int ret = SSL_read(_ssl.get(), buf, len);
  // The caller still receives ret; sslFailure may already have closed the connection.
  if (ret <= 0) sslFailure(ret, SSL_get_error(_ssl.get(), ret));
  return ret;
}

int StreamConnection::writeBytes(const char* data, int len) {
  if (!_ssl) return 0;
  int done = 0;
  // SSL_write may send less than asked, so the loop continues from the offset until all len bytes
  // are out. On failure the partial count is dropped and ret (≤ 0) is returned.
  while (done < len) {
    ERR_clear_error();
    errno = 0;
    int ret = SSL_write(_ssl.get(), data + done, len - done);
    if (ret <= 0) {
      sslFailure(ret, SSL_get_error(_ssl.get(), ret));
      return ret;
    }
    done += ret;
  }
  return done;
}

void StreamConnection::shutdownWrite() {
  CriticalSection hold(_lock);
  // Holding _lock keeps this from running while cleanup frees the session.
  if (_ssl) SSL_shutdown(_ssl.get());
}

void StreamConnection::cleanup() {
  CriticalSection hold(_lock);
  _ssl.reset();
  if (_socket >= 0) {
    ::close(_socket);
    _socket = -1;
  }
  _ownCtx.reset();
}

int StreamConnection::sslFailure(int ret, int err) {
  // errno is saved first because the logging and cleanup below may change it.
  int sysErr = errno;
  switch (err) {
    case SSL_ERROR_SSL: {
      // An unexpected EOF from the peer is reported like an orderly close, as
      // kComsConnectionRefused.
      if (isUnexpectedEof(ERR_peek_error())) {
        ERR_clear_error();
        log(_debug_coms, kInfo, 0, 0, "%s: SSL read EOF", _name);
        cleanup();
        return kComsConnectionRefused;
      }
      std::string text = takeSslErrors();
      // When the handshake failed certificate verification, the verify result is appended to the
      // logged text.
      long verified = _ssl ? SSL_get_verify_result(_ssl.get()) : X509_V_OK;
      if (verified != X509_V_OK) {
        text += " (";
        text += X509_verify_cert_error_string(verified);
        text += ")";
      }
      log(_debug_coms, kError, 0, 0, "%s: SSL error in connection: %s", _name, text.c_str());
      cleanup();
      return kComsNotConnected;
    }
    case SSL_ERROR_WANT_X509_LOOKUP:
      log(_debug_coms, kError, 0, 0, "%s: Unexpected X509_LOOKUP from SSL", _name);
      // Unlike the other errors, this case leaves the session and socket open.
      return kComsNotConnected;
    case SSL_ERROR_SYSCALL:
      log(_debug_coms, kError, sysErr, 0, "%s: SSL error syscall: ret = %d, ssl_error= %d", _name,
          ret, err);
      cleanup();
      // A reset or broken pipe maps to kComsConnectionReset; a syscall error with errno 0 counts
      // as the peer going away, and anything else as not connected.
      if (sysErr == ECONNRESET || sysErr == EPIPE) return kComsConnectionReset;
      return sysErr == 0 ? kComsConnectionRefused : kComsNotConnected;
    case SSL_ERROR_ZERO_RETURN:
      log(_debug_coms, kInfo, 0, 0, "%s: SSL read EOF", _name);
      cleanup();
      return kComsConnectionRefused;
    default:
      log(_debug_coms, kError, 0, 0, "%s: SSL unexpected failure: ret = %d, ssl_error = %d, errno = %d",
          _name, ret, err, sysErr);
      // Unknown error kinds are logged with errno but do not close the connection.
      return kComsNotConnected;
  }
}

}  // namespace tessary
