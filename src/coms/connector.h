// Connector: the accepting side of connections. It listens on a TCP port,
// and each connection it accepts lives on the communications thread like any
// other; once the client has announced its type, the connector's listener
// decides whether to serve it.
#ifndef TESSARY_COMS_CONNECTOR_H_
#define TESSARY_COMS_CONNECTOR_H_

#include <openssl/ssl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "coms/tls_context.h"
#include "threads/event.h"

namespace tessary {

class Connection;
class FdEvent;

class ConnectorListener {
 public:
  virtual ~ConnectorListener() = default;
  // Called on the communications thread when a client has announced `type`.
  // Accepting means owning the connection: set its listener here, and end
  // it with Connection::destroy(). A refused one is told C_AUTHFAIL and
  // deleted by the connector.
  virtual bool newConnection(Connection* c, int type) = 0;
};

class Connector final : public EventHandler {
 public:
  // Flags.
  static constexpr int kForkPerConnection = 1;  // not supported: see create()
  static constexpr int kPlain = 2;              // no TLS

  // A connector presenting cert and key (not owned; unused with kPlain),
  // built on the communications thread. None when the certificate or key
  // cannot be used, or when kForkPerConnection is asked for: a child forked
  // from a threaded host would inherit locks held by threads it does not
  // have.
  static Connector* create(ConnectorListener* listener, X509* cert, EVP_PKEY* key, int flags);
  // Stops listening and deletes the connector on the communications thread.
  // Connections it accepted live on with their owners.
  static void destroy(Connector* c);

  // Binds and listens on every address (or on `host`) at `port` (a number,
  // "0" for any free port, or a service name), retrying while the port is
  // in use (not on the communications thread, which must not sleep: there
  // a port in use fails at once). 0 or -1.
  int bind(const char* port, const char* host = nullptr);
  void setListenQueueSize(int size) { _backlog = size; }
  // The port bound to, 0 before bind.
  uint16_t port() const { return _port; }
  const char* name() const { return _name.c_str(); }

  // Forwards to the listener; false without one.
  bool newConnection(Connection* c, int type);

  void handleEvent(Event* event) override;

 private:
  friend class ComsHelper;  // deletes it
  friend class Connection;

  Connector(ConnectorListener* listener, int flags);
  ~Connector() override;

  int openListeningSocket(const char* port, const char* host);
  void acceptPending();
  // An accepted connection that never got to the listener is going away.
  void forget(Connection* c);

  ConnectorListener* _listener;
  int _flags;
  int _socket = -1;
  int _backlog;
  uint16_t _port = 0;
  std::string _name = "X-";
  SslCtxHandle _ctx;
  std::unique_ptr<FdEvent> _readEvent;
  // Accepted connections whose type the listener has not yet been asked
  // about: they hold a pointer to this connector.
  std::unordered_set<Connection*> _pending;
};

}  // namespace tessary

#endif  // TESSARY_COMS_CONNECTOR_H_
