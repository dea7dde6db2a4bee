// DirectorySPI: a provider of directory objects. Every name is resolved,
// component by component, by providers; a provider may hand a name over to
// another by returning an object of another domain.
//
// The virtual operations keep the slot order every provider is written
// against. Unless stated otherwise they return a directory code (0 =
// success); the principal is the caller's identity, to which the provider
// applies its own access rules. Objects handed out through `out` belong to
// the caller.
#ifndef TESSARY_DIR_DIRECTORY_SPI_H_
#define TESSARY_DIR_DIRECTORY_SPI_H_

#include <atomic>
#include <string>

#include "core/critical_block.h"

namespace tessary {

class Acl;
class Any;
class Attributes;
class ClassEnumeration;
class Connection;
class DirNameEntry;
class DirectoryEnumeration;
class DirectoryObject;
class Endpoint;
class FutureResult;
class Input;
class NetworkProvider;
class Output;
class Principal;
class SearchHelper;

// Told when the connection of a remote peer goes away.
class DisconnectListener {
 public:
  virtual ~DisconnectListener() = default;
  virtual void onDisconnect(Connection* c) = 0;
};

class DirectorySPI {
 public:
  DirectorySPI();
  // A provider whose domain id is given (a network provider's is the key
  // the directory opened it under).
  explicit DirectorySPI(std::string domainGuid);
  virtual ~DirectorySPI();
  DirectorySPI(const DirectorySPI&) = delete;
  DirectorySPI& operator=(const DirectorySPI&) = delete;

  // 1. The child of `cur` named by `e`, in `out`. A null `out` with code 0
  // counts as "Object Not Found".
  virtual int resolve(const Endpoint* ep, const Principal* p, DirectoryObject* cur,
                      const DirNameEntry* e, DirectoryObject*& out) = 0;
  // 2. Appends every child of `cur` that the helper accepts, with the
  // attributes named in attrs.
  virtual int search(const Endpoint* ep, const Principal* p, SearchHelper* h,
                     DirectoryObject* cur, const DirNameEntry* filter, const char* attrs,
                     DirectoryEnumeration* out) = 0;
  // 3. Starts operation `op` on `obj` with the null-terminated `args`;
  // completes `fr` now or later.
  virtual int execute(const Principal* p, DirectoryObject* obj, const char* op, Any** args,
                      FutureResult* fr) = 0;
  // 4.
  virtual int getAttributes(const Principal* p, DirectoryObject* obj, Attributes*& out) = 0;
  // 5. The class names of the object's children. Default: none.
  virtual int list(const Principal* p, DirectoryObject* obj, ClassEnumeration* out);
  // 6. Sends changes of matching children of `obj` to listener `id`.
  // Default: attaches a listener of this process.
  virtual int listen(const Principal* p, DirectoryObject* obj, const DirNameEntry* filter, int id);
  // 7.
  virtual int getAcl(const Principal* p, DirectoryObject* obj, Acl*& out) = 0;
  // 8, 9. The object's content. Default: "Not Implemented".
  virtual int openForRead(const Principal* p, const DirectoryObject* obj, const char* mode,
                          Input** out);
  virtual int openForWrite(const Principal* p, const DirectoryObject* obj, Output** out);
  // 10. True when the provider may be closed. Default: false.
  virtual bool isIdle();
  // 11. Records a listener attached to this provider. Default: "Not
  // Implemented" until providers keep listeners of their own.
  virtual int attachListener(const Principal* p, Connection* c, const DirectoryObject* obj,
                             const DirNameEntry* filter, int id, bool multi);
  // 12. True only for the network client.
  virtual bool isNetworkSPI();
  // 13. Releases remote resources. Default: nothing.
  virtual void closeDirectory();
  // 14. A description for logs. Default: "generic SPI".
  virtual std::string toString();

  // What the directory asks of a network provider; null for any other.
  virtual NetworkProvider* network() { return nullptr; }

  // Resolve contexts and readers hold the provider; one held is never
  // removed. Never below zero.
  void addLock();
  void removeLock();
  int locks() const;

  // A marked provider is never handed to a new resolution and goes with
  // the next idle sweep.
  bool getMarkedForDeletion() const { return _markedForDeletion.load(); }
  void setMarkedForDeletion(bool marked) { _markedForDeletion.store(marked); }
  // A temporary provider is never shared with another resolution.
  bool isTemporary() const { return _temporary.load(); }
  void setTemporary(bool temporary) { _temporary.store(temporary); }
  // "G" and a GUID made with the provider, unless one was given.
  const std::string& getDomainGuid() const { return _domainGuid; }

  // Listeners told of every lost peer connection, newest first. Added at
  // start-up, before connections exist.
  static void addDisconnectListener(DisconnectListener* listener);
  static void removeDisconnectListenerForTest(DisconnectListener* listener);
  static void fireDisconnectEvent(Connection* c);

 private:
  mutable CriticalBlock _lock;  // guards _locks
  int _locks = 0;
  std::atomic<bool> _markedForDeletion{false};
  std::atomic<bool> _temporary{false};
  const std::string _domainGuid;
};

}  // namespace tessary

#endif  // TESSARY_DIR_DIRECTORY_SPI_H_
