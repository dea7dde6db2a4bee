// DirServer: a directory server over the library's connections. It accepts
// directory connections (type 448) from clients whose certificate its PKI
// issued and that carry a principal, and gives each a DirSession that
// answers from the served tree.
//
//   DirServer server(std::move(tree), behaviour, pki.get());
//   if (server.start(pki->serverCert(), pki->serverKey(), "127.0.0.1", "0") != 0) ...
//   ... server.port() ...
//   server.stop();
#ifndef TESSARY_TOOLS_DIRSERVER_DIR_SERVER_H_
#define TESSARY_TOOLS_DIRSERVER_DIR_SERVER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "behaviour.h"
#include "coms/connector.h"
#include "request_handler.h"
#include "server_pki.h"
#include "tree_file.h"

namespace tessary::dirserver {

class DirSession;

class DirServer final : public ConnectorListener {
 public:
  // The version C_COMPLETE2 reports unless the behaviour says otherwise.
  static constexpr int kTypeVersion = 2;

  // pki checks the clients' certificates; not owned, must outlive the server.
  DirServer(ServedTree tree, Behaviour behaviour, ServerPki* pki);
  ~DirServer() override;
  DirServer(const DirServer&) = delete;
  DirServer& operator=(const DirServer&) = delete;

  // Listens at host (dotted IPv4; empty: every address) and port ("0": any
  // free one), presenting cert and key (not owned; kept alive by the
  // caller). 0, or -1 when the connector cannot be made or bound.
  int start(X509* cert, EVP_PKEY* key, const std::string& host, const std::string& port);
  uint16_t port() const { return _connector != nullptr ? _connector->port() : 0; }
  // Stops listening and closes every connection; returns once done. Not on
  // the communications thread.
  void stop();

  bool newConnection(Connection* c, int type) override;

  // For sessions, on the communications thread.
  const Behaviour& behaviour() const { return _behaviour; }
  RequestHandler& handler() { return _handler; }
  const Attributes& domainAttributes() const { return *_tree.domainAttributes; }
  // The session's connection is gone: the session is deleted after the
  // current callback.
  void sessionEnded(DirSession* s);

  // Live sessions; any thread (tests).
  int sessionCount() const { return _sessionCount.load(); }
  const ServedTree& tree() const { return _tree; }

 private:
  ServedTree _tree;
  const Behaviour _behaviour;
  ServerPki* const _pki;
  RequestHandler _handler;
  Connector* _connector = nullptr;
  // Guarded by running on the communications thread.
  std::map<DirSession*, std::unique_ptr<DirSession>> _sessions;
  std::atomic<int> _sessionCount{0};
};

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_DIR_SERVER_H_
