// StreamConnector: listens for StreamConnections on a port.
//
// bind() opens the port and starts the listening thread, which hands every
// accepted socket to the listener. The TLS context, made from the
// connector's certificate and key, is shared by the connections accepted
// through it. Destroying the connector stops the thread and closes the port;
// sockets already handed over are the listener's.
#ifndef TESSARY_COMS_STREAM_CONNECTOR_H_
#define TESSARY_COMS_STREAM_CONNECTOR_H_

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>

#include "coms/tls_context.h"
#include "threads/daemon_thread.h"

namespace tessary {

class StreamConnector;

class StreamConnectorListener {
 public:
  virtual ~StreamConnectorListener() = default;
  // Called on the listening thread with each accepted socket, which the
  // listener now owns; usually it builds StreamConnection(connector, socket,
  // peer). The next accept waits until it returns.
  virtual void streamAccepted(StreamConnector* connector, int socket, const char* peer) = 0;
};

class StreamListenThread : public DaemonThread {
 public:
  explicit StreamListenThread(StreamConnector* connector);

 protected:
  void run() override;

 private:
  StreamConnector* _connector;
};

class StreamConnector {
 public:
  static constexpr int kMaxNameLength = 40;

  // cert and key stay the caller's; the context is made from them by bind().
  StreamConnector(StreamConnectorListener* listener, X509* cert, EVP_PKEY* key);
  ~StreamConnector();

  StreamConnector(const StreamConnector&) = delete;
  StreamConnector& operator=(const StreamConnector&) = delete;

  // Listens on port (decimal, a tcp service name, or "0" for any free port)
  // on every address and starts the listening thread. 0 or a communications
  // error code. Once per connector.
  int bind(const char* port);
  void setListenQueueSize(int size) { _backlog = size; }
  // The port bound, 0 before bind().
  int boundPort() const { return _boundPort; }
  SSL_CTX* context() const { return _ctx.get(); }
  const char* name() const { return _name; }
  // Stops and joins the listening thread and closes the port. Idempotent.
  // Not from the listener's callback: the thread cannot join itself.
  void stop();

  // The listening thread's body: accepts until stop() or a failure.
  void runListen();

 private:
  int openSocket(const char* port);
  int bindWithRetry(int port);
  int acceptOne();
  void closeFds();

  StreamConnectorListener* _listener;
  X509* _cert;      // not owned
  EVP_PKEY* _key;   // not owned
  SslCtxHandle _ctx;
  int _backlog;
  int _socket = -1;
  int _wakeFd = -1;  // an eventfd that stop() signals
  int _boundPort = 0;
  std::atomic<bool> _stopping{false};
  StreamListenThread* _thread = nullptr;
  char _name[kMaxNameLength + 1] = {};
};

}  // namespace tessary

#endif  // TESSARY_COMS_STREAM_CONNECTOR_H_
