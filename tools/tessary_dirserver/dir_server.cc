/*
 * DirServer listens through a Connector it owns and keeps one DirSession per accepted connection
 * in a map. The connector calls newConnection, which checks connection type, behaviour and client
 * certificate before a session becomes the connection's listener. sessionEnded removes a session
 * and defers its deletion, and stop destroys connector and sessions on the communications thread.
 * _sessionCount mirrors the map's size so other threads can read it.
 */
#include "dir_server.h"

#include "coms/coms_helper.h"
#include "coms/connection.h"
#include "core/log.h"
#include "dir_session.h"
#include "principal/principal.h"

namespace tessary::dirserver {

DirServer::DirServer(ServedTree tree, Behaviour behaviour, ServerPki* pki)
    : _tree(std::move(tree)),
      _behaviour(std::move(behaviour)),
      _pki(pki),
      _handler(_tree.tree.get()) {}

// stop does nothing when no ComsHelper exists.
DirServer::~DirServer() { stop(); }

int DirServer::start(X509* cert, EVP_PKEY* key, const std::string& host, const std::string& port) {
  _connector = Connector::create(this, cert, key, 0);
  if (_connector == nullptr) return -1;
  // On bind failure the connector is destroyed and cleared, so port() reports 0 and stop has
  // nothing left to destroy.
  if (_connector->bind(port.c_str(), host.empty() ? nullptr : host.c_str()) != 0) {
    Connector::destroy(_connector);
    _connector = nullptr;
    return -1;
  }
  return 0;
}

void DirServer::stop() {
  ComsHelper* coms = ComsHelper::existing();
  if (coms == nullptr) return;
  // Runs on the communications thread, the only thread that touches _sessions; clear then deletes
  // the closed sessions.
  coms->call([this] {
    if (_connector != nullptr) Connector::destroy(_connector);
    _connector = nullptr;
    for (auto& [session, owned] : _sessions) owned->close();
    _sessions.clear();
    _sessionCount.store(0);
    return 0;
  });
  // Callbacks that were running when the sessions went are over.
  coms->barrier();
}

bool DirServer::newConnection(Connection* c, int type) {
  // Every connection is refused when the behaviour says refuse, and any type other than directory
  // always is.
  if (type != Connection::kTypeDirectory || _behaviour.refuse) {
    log(_debug_domain, kInfo, 0, 0, "dirserver: %s: refused (type %d)", c->name(), type);
    return false;
  }
  // Only certificates of this server's PKI, and only ones naming a
  // principal: requests act as that principal.
  X509* cert = c->peerCertificate();
  // A principal exists only for a certificate the PKI verifies and from which
  // createFromCertificate makes one; in every other case the connection is refused.
  std::unique_ptr<Principal> principal(cert != nullptr && _pki->verifyClient(cert)
                                           ? Principal::createFromCertificate(cert)
                                           : nullptr);
  if (!principal) {
    log(_debug_domain, kWarning, 0, 0, "dirserver: %s: client certificate refused", c->name());
    return false;
  }
  // The version and the listener are set before the session is stored and started.
  c->setServerVersion(_behaviour.completeVersion);
  auto session = std::make_unique<DirSession>(this, c, std::move(principal));
  DirSession* s = session.get();
  c->setListener(s);
  _sessions.emplace(s, std::move(session));
  _sessionCount.store(static_cast<int>(_sessions.size()));
  s->start();
  return true;
}

void DirServer::sessionEnded(DirSession* s) {
  auto found = _sessions.find(s);
  if (found == _sessions.end()) return;
  // Deleted after the callback that reported the end has returned.
  ComsHelper::instance()->deleteSoon(found->second.release());
  _sessions.erase(found);
  _sessionCount.store(static_cast<int>(_sessions.size()));
}

}  // namespace tessary::dirserver
