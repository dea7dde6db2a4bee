// Directory: one logged-in session onto a tree of named objects. The tree is
// not stored here: names are resolved by providers (DirectorySPI), starting
// at the session's root provider.
//
// A session is reference counted. Its creator holds one reference, which
// dispose() gives up; the provider it is locked to, resolutions in progress
// and (later) listeners, readers and script objects hold others. The last
// release deletes the session, outside every directory lock, so a session
// whose provider still refers to it is never freed under that provider.
#ifndef TESSARY_DIR_DIRECTORY_H_
#define TESSARY_DIR_DIRECTORY_H_

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/critical_block.h"
#include "dir/directory_object.h"
#include "mesg/translatable.h"

namespace tessary {

class Acl;
class AlertListener;
class Any;
class FutureResult;
class ClassEnumeration;
class Connection;
class DirectoryEnumeration;
class Attributes;
class DirName;
class DirNameEntry;
class ManagedConnectionListener;
class DirectoryListener;
class DirectorySPI;
class Principal;
class ResolveContext;

class Directory : public Translatable {
 public:
  enum class Kind { kClient, kServer };

  // A client session for a login that the server accepted: its root
  // provider is the network provider for `domain` (or, without one, for
  // host:port), shared with every session of the same key. Takes cert and
  // key. Null, with *err set, when no provider can be had.
  static Directory* startClientDirectoryService(const char* domain, const char* host,
                                                const char* port, X509* cert, EVP_PKEY* key,
                                                int* err);
  // The session of a directory server whose root provider is `spi` (not
  // owned, not in the provider table). Takes cert and key.
  static Directory* startServerDirectoryService(DirectorySPI* spi, X509* cert, EVP_PKEY* key,
                                                const char* domainGuid, int* err);
  static int startProxyDirectoryService();
  // Once per process; the object translators are registered by the
  // library's composition root before any session starts.
  static void init();

  // The end of a session asked for by its owner: gives up the owner's
  // reference and the root provider's use count. Returns 0.
  static int dispose(Directory* d);
  // A provider lets go of a session locked to it (see lockToSPI).
  static void testDispose(Directory* d);

  // Locks the session to its root provider, which holds a reference until
  // testDispose. Providers opened during resolution never lock a session:
  // false for any provider but the root (or, while the session starts, the
  // provider being made for it).
  bool lockToSPI(DirectorySPI* spi);
  DirectorySPI* lockedSPI() const;

  void ref();
  void unref();

  // The principal the calling thread acts as: its substitute on this
  // session, else the login principal. Shared, so that a later change
  // cannot free it under a caller.
  std::shared_ptr<const Principal> findPrincipal() const;
  // A copy of p stands for the login principal on the calling thread only.
  void substituteUser(const Principal* p);
  void revertUser();

  // ---- Resolution (directory_resolve.cc). Each returns a directory code.
  // The domain step: a domain reference opens (or reuses) the provider its
  // first component names; a rooted or relative name starts at the root.
  int resolveToDomain(ResolveContext* ctx);
  // Federation for a domain reference: "domain", "host", "asset",
  // "endpoint" or "temp".
  int openProvider(const DirNameEntry* first, ResolveContext* ctx);
  // The whole name, component by component, by whichever provider is current.
  int resolveToObject(ResolveContext* ctx);
  // Every component but the last, which is a search's filter.
  int resolveForSearch(ResolveContext* ctx);
  // Makes the network provider of a domain reference reconnect.
  int resetDomain(ResolveContext* ctx);
  // An object of domain "D" + name moves the resolution to the provider
  // registered under that name (DomainRegistry).
  static void adjustSPI(ResolveContext* ctx, const DirectoryObject* obj);

  // How an asset ("getAsset") or endpoint ("getEndpointData") record that
  // is not cached is fetched. Sets *out to the record. The default runs the
  // operation at once on a provider of this process (executeNow); the
  // execution layer installs one that also reaches remote providers. Null
  // restores the default.
  using RecordFetcher = int (*)(Directory* d, const char* operation, const DirName& name,
                                std::unique_ptr<Translatable>* out);
  static void setRecordFetcher(RecordFetcher fetcher);

  // ---- Operations on objects (directory_execute.cc), acting as
  // findPrincipal(). Resolves the name and runs `op` with the
  // null-terminated `args` on a provider of this process, which completes
  // `fr` now or later; the provider's code is returned. A network provider's
  // object answers 21 here: remote operations go through the execution
  // worker.
  int executeNow(const DirName& name, const char* op, Any** args, FutureResult* fr);
  // The asset cache keeps records per acting principal: its key.
  static std::string principalCacheKey(const Principal* p);

  // ---- Reading objects, acting as findPrincipal(). The result belongs to
  // the caller; null with *err set on failure (provider codes unchanged).
  Attributes* getAttributes(const DirName& name, int* err);
  Acl* getAcl(const DirName& name, int* err);

  // ---- Queries (directory_query.cc), acting as findPrincipal().
  // The children of the object the name's leading components reach that
  // its last component (the filter) accepts, with the attributes `attrs`
  // names (none: all). Null with *err set on failure.
  DirectoryEnumeration* search(const DirName& name, const char* attrs, int* err);
  // The class names of the named object's children.
  ClassEnumeration* list(const DirName& name, int* err);

  // ---- The provider table, as the network client and monitors use it.
  // The network provider of asset `assetId` that has a managed-connection
  // listener and is not marked for deletion, or null.
  static DirectorySPI* findManagedSPI(const char* assetId);
  // The idle sweep, then a retry of the listeners not connected.
  static void testIdleProviders();
  // ---- The network client's services for a host program
  // (net_client_forward.cc).
  // Gives an agent's incoming connection to the network provider of the
  // asset with that agent id: 1 when one took it, else 0. `key` is the
  // host's to check; it is not used here.
  static int attachConnection(Connection* c, const char* agentId, EVP_PKEY* key);
  // The network provider of an asset, held (its lock count raised: the
  // caller lowers it), or null.
  static DirectorySPI* findProxy(const char* assetId);
  // Makes every network provider of the asset forget its key on file.
  static void resetMasqProvider(const char* assetId);

  // ---- Listeners (ListenerRegistry), acting as findPrincipal().
  // Watches the children of the object the name's leading components reach
  // that its last component accepts. A name that does not resolve gives its
  // code and registers nothing.
  int addListener(const DirName& name, DirectoryListener* l, int* err);
  // 15 when `l` is not registered.
  int removeListener(DirectoryListener* l);
  // What providers report about listeners.
  static void listenComplete(int64_t id, DirectorySPI* spi);
  static void processDirectoryUpdate(int id, int kind, const DirNameEntry* e, const Attributes* a,
                                     const Acl* acl);
  static void processDisconnect(DirectorySPI* spi);
  static void retryListeners();
  // A network provider (re)connected to domain `domainId`: the execution
  // worker, when there is one, retries the listeners and restarts the
  // operations of that domain. It installs the handler; without one nothing
  // happens.
  static void spiConnected(const char* domainId);
  using ConnectedHandler = void (*)(const char* domainId);
  static void setConnectedHandler(ConnectedHandler handler);

  // Monitors on the provider a name's domain part reaches: for a network
  // provider, its managed-connection listener, or its alert listeners;
  // alerts of any other provider go to the local alert hook when a host
  // installed one. Each returns a directory code.
  int startAssetMonitor(const DirName& name, ManagedConnectionListener* listener);
  int stopAssetMonitor(const DirName& name);
  int addAlertListener(const DirName& name, AlertListener* listener);
  using LocalAlertHook = void (*)(AlertListener* listener);
  static void setLocalAlertHook(LocalAlertHook hook);

  Kind kind() const { return _kind; }
  // The session's starting point: its domain key, and no object id.
  const DirectoryObject& domainObject() const { return _domainObject; }
  DirectorySPI* rootProvider() const { return _spi; }
  // "D" + domain, "H" + host:port, or "D" + the server's domain GUID.
  const std::string& domainKey() const { return _domainKey; }
  const std::optional<std::string>& domain() const { return _domain; }
  const std::optional<std::string>& host() const { return _host; }
  const std::optional<std::string>& port() const { return _port; }
  X509* certificate() const { return _cert.get(); }
  EVP_PKEY* privateKey() const { return _key.get(); }
  bool isDisposed() const { return _disposed.load(); }
  uint64_t sessionId() const { return _sessionId; }

  // Live sessions, and live client sessions (the client-mode worker runs
  // while there is one).
  static int liveSessions();
  static int clientSessions();

  // Script view: class "Dir"; every member call answers "Not Implemented".
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
  const char* getClassOf(Parser* parser) const override;

 private:
  struct X509Free {
    void operator()(X509* c) const { X509_free(c); }
  };
  struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };

  Directory(Kind kind, X509* cert, EVP_PKEY* key);
  ~Directory() override;

  const Kind _kind;
  const uint64_t _sessionId;
  std::atomic<int> _refs{1};
  std::atomic<bool> _disposed{false};
  std::shared_ptr<const Principal> _principal;
  DirectorySPI* _spi = nullptr;       // the root provider, not owned
  bool _inTable = false;              // _spi has a table entry this session counts in
  std::string _domainKey;
  DirectoryObject _domainObject;
  std::optional<std::string> _domain;
  std::optional<std::string> _host;
  std::optional<std::string> _port;
  std::unique_ptr<X509, X509Free> _cert;
  std::unique_ptr<EVP_PKEY, KeyFree> _key;

  mutable CriticalBlock _lock;        // guards _lockedSpi and _starting
  DirectorySPI* _lockedSpi = nullptr;
  bool _starting = true;              // the root provider is being made
};

}  // namespace tessary

#endif  // TESSARY_DIR_DIRECTORY_H_
