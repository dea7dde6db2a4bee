/*
 * Supplies the parts every directory provider shares. Optional operations either succeed with
 * nothing or return kErrNotImplemented. The domain id is fixed at construction, and the hold count
 * is guarded by the provider's own lock. One process-wide list of disconnect listeners is common
 * to all providers; it is changed under its mutex and fired from a copy, so listeners run with no
 * lock of this file held.
 */
#include "dir/directory_spi.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/assert.h"
#include "core/error_codes.h"
#include "core/guid.h"

namespace tessary {
namespace {

// A null GUID from makeGuid still yields an id, just "G".
std::string newDomainGuid() {
  char* guid = makeGuid();
  std::string text = std::string("G") + (guid != nullptr ? guid : "");
  freeGuid(guid);
  return text;
}

// Newest first. Never destroyed: a provider may fire while the process exits.
struct DisconnectListeners {
  std::mutex lock;
  std::vector<DisconnectListener*> listeners;
};

DisconnectListeners& disconnectListeners() {
  // Allocated on the first call and never freed, so fireDisconnectEvent still finds a live list
  // during static destruction.
  static DisconnectListeners* listeners = new DisconnectListeners;
  return *listeners;
}

}  // namespace

DirectorySPI::DirectorySPI() : _domainGuid(newDomainGuid()) {}

DirectorySPI::DirectorySPI(std::string domainGuid) : _domainGuid(std::move(domainGuid)) {}

DirectorySPI::~DirectorySPI() = default;

int DirectorySPI::list(const Principal*, DirectoryObject*, ClassEnumeration*) { return 0; }

int DirectorySPI::listen(const Principal* p, DirectoryObject* obj, const DirNameEntry* filter,
                         int id) {
  // The default listener has no connection and is not multi. Its code is dropped, so listen
  // reports 0 even while attachListener returns kErrNotImplemented.
  attachListener(p, nullptr, obj, filter, id, false);
  return 0;
}

int DirectorySPI::openForRead(const Principal*, const DirectoryObject*, const char*, Input**) {
  return kErrNotImplemented;
}

int DirectorySPI::openForWrite(const Principal*, const DirectoryObject*, Output**) {
  return kErrNotImplemented;
}

bool DirectorySPI::isIdle() { return false; }

int DirectorySPI::attachListener(const Principal*, Connection*, const DirectoryObject*,
                                 const DirNameEntry*, int, bool) {
  return kErrNotImplemented;
}

bool DirectorySPI::isNetworkSPI() { return false; }

void DirectorySPI::closeDirectory() {}

std::string DirectorySPI::toString() { return "generic SPI"; }

void DirectorySPI::addLock() {
  CriticalSection hold(_lock);
  ++_locks;
}

void DirectorySPI::removeLock() {
  CriticalSection hold(_lock);
  // Removing with no hold asserts and leaves the count at zero instead of letting it go negative.
  if (_locks <= 0) {
    _tessary_assert("_locks > 0", __FILE__, __LINE__);
    return;
  }
  --_locks;
}

int DirectorySPI::locks() const {
  CriticalSection hold(_lock);
  return _locks;
}

void DirectorySPI::addDisconnectListener(DisconnectListener* listener) {
  DisconnectListeners& all = disconnectListeners();
  std::lock_guard<std::mutex> hold(all.lock);
  // Inserting at the front keeps the newest first. Adding one listener twice makes it fire twice,
  // and removeDisconnectListenerForTest drops every copy.
  all.listeners.insert(all.listeners.begin(), listener);
}

void DirectorySPI::removeDisconnectListenerForTest(DisconnectListener* listener) {
  DisconnectListeners& all = disconnectListeners();
  std::lock_guard<std::mutex> hold(all.lock);
  std::erase(all.listeners, listener);
}

void DirectorySPI::fireDisconnectEvent(Connection* c) {
  // Called without the lock: a listener may take locks of its own.
  std::vector<DisconnectListener*> listeners;
  {
    DisconnectListeners& all = disconnectListeners();
    std::lock_guard<std::mutex> hold(all.lock);
    // A copy, so a listener removed while the event fires is still called this once.
    listeners = all.listeners;
  }
  for (DisconnectListener* l : listeners) l->onDisconnect(c);
}

}  // namespace tessary
