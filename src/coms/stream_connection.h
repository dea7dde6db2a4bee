// StreamConnection: a TLS stream for bulk data, read and written directly,
// blocking, by the thread that owns it.
//
// Unlike a multiplexed connection it carries one conversation: the client
// announces a stream type (an int32 item) right after the handshake, then
// both sides exchange items through the connection's two StreamMessages.
//
// Failures are communications error codes (core/error_codes.h). A TLS
// failure is logged and closes the stream; later reads and writes fail.
#ifndef TESSARY_COMS_STREAM_CONNECTION_H_
#define TESSARY_COMS_STREAM_CONNECTION_H_

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string>

#include "coms/stream_message.h"
#include "coms/tls_context.h"
#include "core/critical_block.h"

namespace tessary {

class StreamConnector;

class StreamConnection {
 public:
  static constexpr int kFileTransferType = 100;
  static constexpr int kMaxNameLength = 80;
  // Logs each peer's subject and issuer when on.
  static bool _writeConnectMessages;

  // Client, not yet connected. cert and key (either may be null) stay the
  // caller's and must outlive connect().
  StreamConnection(const char* host, const char* service, X509* cert, EVP_PKEY* key, int type);
  // Accepted by a connector: takes the socket and runs the TLS accept, then
  // reads the stream type, with the connector's context. Check connected().
  StreamConnection(StreamConnector* connector, int socket, const char* peer);
  // Accepted with a context of its own made from cert and key.
  StreamConnection(int socket, const char* peer, X509* cert, EVP_PKEY* key);
  ~StreamConnection();

  StreamConnection(const StreamConnection&) = delete;
  StreamConnection& operator=(const StreamConnection&) = delete;

  // Client: connects, completes the handshake and announces the stream type.
  // 0 or a communications error code; never 0 unless the server verified.
  int connect();

  // Raw TLS I/O. read: -1 without a session, else the TLS read result.
  // writeBytes: 0 without a session, else the bytes written (all of them) or
  // the failing TLS write result.
  int read(char* buf, int len);
  int writeBytes(const char* data, int len);
  // Sends the TLS close notify: the peer reads the end of the stream.
  void shutdownWrite();
  // Frees the session, the socket and an own context. Idempotent.
  void cleanup();

  StreamMessage* outgoing() { return &_out; }
  StreamMessage* incoming() { return &_in; }
  // The peer's certificate (owned here); null without one.
  X509* peerCertificate() const { return _peerCert.get(); }
  const char* name() const { return _name; }
  const char* peerAddress() const { return _peer.c_str(); }
  bool connected() const { return _ssl != nullptr; }
  bool isClient() const { return _client; }
  // The type the client announced (accepted side) or will announce; -1 when
  // it could not be read.
  int streamType() const { return _type; }
  StreamConnector* connector() const { return _connector; }

 private:
  StreamConnection(int socket, const char* peer);
  int openSocket();
  int startSession(SSL_CTX* ctx);
  void accept(SSL_CTX* ctx);
  int handshakeComplete();
  // Logs a failed TLS call, closes the stream when it is over and returns
  // the communications code for it.
  int sslFailure(int ret, int err);
  void logPeer() const;

  std::string _host;
  std::string _service;
  X509* _cert = nullptr;      // not owned
  EVP_PKEY* _key = nullptr;   // not owned
  X509Handle _peerCert;
  SslCtxHandle _ownCtx;
  SslHandle _ssl;
  bool _client;
  int _type;
  StreamMessage _out;
  StreamMessage _in;
  int _socket = -1;
  StreamConnector* _connector = nullptr;
  std::string _peer;
  char _name[kMaxNameLength + 1] = {};
  CriticalBlock _lock;  // guards cleanup against a second closer
};

}  // namespace tessary

#endif  // TESSARY_COMS_STREAM_CONNECTION_H_
