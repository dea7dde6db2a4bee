/*
 * Manages the life of a directory session: starting client and server sessions, counting live
 * ones, reference counting, disposal, locking a session to its root provider and per-thread
 * principal substitution. A client start shares its root provider through ProviderTable under the
 * session's domain key. dispose then removes the session's listeners, releases that table entry
 * and drops the creator's reference. The process-wide counters are atomics updated only in the
 * constructor and destructor.
 */
#include "dir/directory.h"

#include <mutex>
#include <unordered_map>

#include "core/error_codes.h"
#include "core/log.h"
#include "dir/directory_spi.h"
#include "dir/listener_registry.h"
#include "dir/network_provider.h"
#include "dir/provider_table.h"
#include "principal/principal.h"

namespace tessary {
namespace {

// fetch_add returns the old value, so the first session gets id 1 and each later one a larger id,
// which t_substitutes relies on.
std::atomic<uint64_t> g_nextSessionId{1};
// Lowered in the destructor, not in dispose, so a disposed session still referenced elsewhere is
// still counted.
std::atomic<int> g_liveSessions{0};
std::atomic<int> g_clientSessions{0};

}  // namespace

// Set once a server session starts: masqueraded assets are then reached
// directly.
std::atomic<bool> g_serverMode{false};

namespace {

// Each thread's substitute principals, by session id: ids are never reused,
// so an entry left by an ended session can never stand for another one.
thread_local std::unordered_map<uint64_t, std::shared_ptr<const Principal>> t_substitutes;

}  // namespace

// The unique_ptr members take ownership of cert and key, and _refs starts at 1 for the creator.
Directory::Directory(Kind kind, X509* cert, EVP_PKEY* key)
    : _kind(kind), _sessionId(g_nextSessionId.fetch_add(1)), _cert(cert), _key(key) {
  ++g_liveSessions;
  if (_kind == Kind::kClient) ++g_clientSessions;
}

Directory::~Directory() {
  if (_principal) {
    if (std::optional<std::string_view> user = _principal->loginUser()) {
      // substr keeps at most 80 characters; a shorter name is logged whole.
      const std::string name(user->substr(0, 80));
      log(_debug_domain, kInfo, 0, 0, "LOGOUT: user = %s, session = %p", name.c_str(),
          static_cast<void*>(this));
    }
  }
  --g_liveSessions;
  if (_kind == Kind::kClient) --g_clientSessions;
}

int Directory::liveSessions() { return g_liveSessions.load(); }
int Directory::clientSessions() { return g_clientSessions.load(); }

void Directory::init() {
  static std::once_flag once;
  std::call_once(once, [] {});
}

int Directory::startProxyDirectoryService() {
  init();
  return 0;
}

Directory* Directory::startClientDirectoryService(const char* domain, const char* host,
                                                  const char* port, X509* cert, EVP_PKEY* key,
                                                  int* err) {
  auto* d = new Directory(Kind::kClient, cert, key);
  if (cert != nullptr) d->_principal.reset(Principal::createFromCertificate(cert));
  if (domain != nullptr) d->_domain = domain;
  if (host != nullptr) d->_host = host;
  if (port != nullptr) d->_port = port;
  init();
  // Domain "corp" gives "Dcorp"; no domain, host "h" and port "9" give "Hh:9"; with no host or
  // port either, "H:".
  d->_domainKey = domain != nullptr ? std::string("D") + domain
                                    : "H" + d->_host.value_or("") + ":" + d->_port.value_or("");
  d->_domainObject.setDomainId(d->_domainKey.c_str());
  NetworkProviderFactory factory = networkProviderFactory();
  NetworkProviderSpec spec;
  spec.session = d;
  spec.domain = d->_domain.value_or("");
  spec.host = d->_host.value_or("");
  spec.port = d->_port.value_or("");
  spec.key = d->_domainKey;
  // The provider is made outside the table's lock; its constructor may lock
  // the session to itself.
  DirectorySPI* spi = ProviderTable::shared().findOrAdd(d->_domainKey, 1, [&] {
    return factory != nullptr ? factory(spec) : std::unique_ptr<DirectorySPI>();
  });
  {
    // Clearing _starting under the lock ends the window in which lockToSPI accepts a provider
    // other than _spi.
    CriticalSection hold(d->_lock);
    d->_starting = false;
    d->_spi = spi;
  }
  // Marking the session disposed makes a later dispose a no-op, and the unref deletes it unless
  // another reference is held.
  if (spi == nullptr) {
    if (err != nullptr) *err = kErrNoServiceProvider;
    d->_disposed = true;
    d->unref();
    return nullptr;
  }
  // Set only on success, so dispose releases a table use count only for sessions that took one.
  d->_inTable = true;
  return d;
}

Directory* Directory::startServerDirectoryService(DirectorySPI* spi, X509* cert, EVP_PKEY* key,
                                                  const char* domainGuid, int* /*err*/) {
  // A server session never sets _inTable, so dispose never releases its caller-owned provider in
  // the table.
  auto* d = new Directory(Kind::kServer, cert, key);
  d->_principal.reset(Principal::createServerPrincipal());
  init();
  d->_spi = spi;
  d->_starting = false;
  if (domainGuid != nullptr) {
    d->_domain = domainGuid;
    d->_domainKey = std::string("D") + domainGuid;
    d->_domainObject.setDomainId(d->_domainKey.c_str());
  }
  g_serverMode = true;
  return d;
}

int Directory::dispose(Directory* d) {
  // exchange makes a second dispose return 0 without giving up the owner's reference again.
  if (d == nullptr || d->_disposed.exchange(true)) return 0;
  // Listeners go first: a retry pins the root provider only while the
  // session's listeners are registered.
  ListenerRegistry::shared().removeSession(d);
  if (d->_inTable) ProviderTable::shared().release(d->_spi);
  d->unref();
  return 0;
}

void Directory::testDispose(Directory* d) {
  if (d == nullptr) return;
  bool held;
  {
    // Reading and clearing under the lock lets only one caller drop the provider's reference;
    // unref runs outside it because it may delete the session and its lock.
    CriticalSection hold(d->_lock);
    held = d->_lockedSpi != nullptr;
    d->_lockedSpi = nullptr;
  }
  if (held) d->unref();
}

bool Directory::lockToSPI(DirectorySPI* spi) {
  {
    CriticalSection hold(_lock);
    // Only the root provider (or the one being made for a starting session)
    // may hold the session; one opened during resolution would dangle here
    // once swept.
    if (spi == nullptr || _lockedSpi != nullptr || (!_starting && spi != _spi)) return false;
    _lockedSpi = spi;
  }
  // Taken after the lock is released; testDispose gives it back.
  ref();
  return true;
}

DirectorySPI* Directory::lockedSPI() const {
  CriticalSection hold(_lock);
  return _lockedSpi;
}

void Directory::ref() { _refs.fetch_add(1, std::memory_order_relaxed); }

void Directory::unref() {
  // fetch_sub returns the prior count, so 1 means this was the last reference; acq_rel makes other
  // threads' writes visible before deletion.
  if (_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

std::shared_ptr<const Principal> Directory::findPrincipal() const {
  // A substitute is seen only by the thread that set it; other threads get the login principal.
  auto found = t_substitutes.find(_sessionId);
  if (found != t_substitutes.end()) return found->second;
  return _principal;
}

void Directory::substituteUser(const Principal* p) {
  if (p == nullptr) {
    revertUser();
    return;
  }
  // A second call replaces the earlier substitute with a copy of p.
  t_substitutes[_sessionId] = std::make_shared<const Principal>(*p);
}

void Directory::revertUser() { t_substitutes.erase(_sessionId); }

int Directory::callMemberFn(Parser*, Any** out, Translatable*, const char*, Any**) {
  if (out != nullptr) *out = nullptr;
  return kErrNotImplemented;
}

const char* Directory::getClassOf(Parser*) const { return "Dir"; }

}  // namespace tessary
