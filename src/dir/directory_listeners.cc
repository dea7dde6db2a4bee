// Listeners through a session, and what providers report about them.
#include <atomic>

#include "dir/directory.h"
#include "dir/listener_registry.h"

namespace tessary {

namespace {

// Set by setConnectedHandler and called by spiConnected; atomic so setting and calling from
// different threads do not race. Null means no handler.
std::atomic<Directory::ConnectedHandler> g_connected{nullptr};

}  // namespace

int Directory::addListener(const DirName& name, DirectoryListener* l, int* err) {
  const int code = ListenerRegistry::shared().add(this, name, l, findPrincipal());
  // The registry's result is reported both through err, when given, and as the return value.
  if (err != nullptr) *err = code;
  return code;
}

int Directory::removeListener(DirectoryListener* l) { return ListenerRegistry::shared().remove(l); }

void Directory::listenComplete(int64_t id, DirectorySPI* spi) {
  ListenerRegistry::shared().listenComplete(id, spi);
}

void Directory::processDirectoryUpdate(int id, int kind, const DirNameEntry* e,
                                       const Attributes* a, const Acl* acl) {
  ListenerRegistry::shared().processUpdate(id, kind, e, a, acl);
}

void Directory::processDisconnect(DirectorySPI* spi) {
  ListenerRegistry::shared().processDisconnect(spi);
}

void Directory::retryListeners() { ListenerRegistry::shared().retry(); }

void Directory::spiConnected(const char* domainId) {
  // The handler is loaded once, so it cannot turn null between the test and the call.
  if (ConnectedHandler handler = g_connected.load()) handler(domainId);
}

void Directory::setConnectedHandler(ConnectedHandler handler) { g_connected.store(handler); }

}  // namespace tessary
