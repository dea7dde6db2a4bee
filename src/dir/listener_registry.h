// ListenerRegistry: the directory listeners registered on sessions of this
// process. A listener watches the children of a named object: the registry
// asks the provider that serves the name to send changes (listen), binds
// the listener to the provider once it confirms, hands the provider's
// updates to the listeners of their id, and tries again for listeners whose
// provider was lost.
//
// Lock order: the provider table's lock before this registry's; no name is
// resolved while this registry's lock is held (connections are made after
// releasing it).
#ifndef TESSARY_DIR_LISTENER_REGISTRY_H_
#define TESSARY_DIR_LISTENER_REGISTRY_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "core/critical_block.h"
#include "values/dir_name.h"

namespace tessary {

class Acl;
class Attributes;
class Directory;
class DirectoryListener;
class DirectorySPI;
class DirNameEntry;
class Principal;

class ListenerRegistry {
 public:
  // The registry of the process.
  static ListenerRegistry& shared();

  // Registers `l` on the session for `name`, acting as `p`, and asks the
  // provider for changes. A name that does not resolve removes the listener
  // again and returns the resolution's code. *id (when given) receives the
  // listener's id.
  int add(Directory* d, const DirName& name, DirectoryListener* l,
          std::shared_ptr<const Principal> p, int* id = nullptr);
  // Removes the first registration of `l`; 15 when there is none. The
  // provider is not told: its later updates for the id find no one.
  int remove(DirectoryListener* l);
  // Removes every registration of an ended session.
  void removeSession(const Directory* d);

  // The provider confirmed listener `id`: bound to it and told onConnected.
  void listenComplete(int64_t id, DirectorySPI* spi);
  // A change for listener `id`; other kinds than the three are ignored.
  void processUpdate(int id, int kind, const DirNameEntry* e, const Attributes* a, const Acl* acl);
  // The provider is lost: its listeners become unconnected and are told.
  void processDisconnect(DirectorySPI* spi);
  // Asks again for every listener not connected.
  void retry();
  // Whether a listener is bound to `spi` (such a provider is never swept).
  bool isBound(const DirectorySPI* spi);

  int size();

 private:
  struct Entry;

  ListenerRegistry();
  // Resolves the entry's name (all but the filter) and calls the provider's
  // listen. Outside the registry's lock.
  static int connect(const Entry& e);

  CriticalBlock _lock;
  std::vector<std::shared_ptr<Entry>> _entries;  // newest first
  int _nextId = 1;
};

}  // namespace tessary

#endif  // TESSARY_DIR_LISTENER_REGISTRY_H_
