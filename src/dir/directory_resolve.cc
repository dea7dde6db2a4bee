// Name resolution: the domain step, federation (opening or reusing the
// provider a domain reference names) and the walk over the components.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/error_codes.h"
#include "core/log.h"
#include "dir/asset.h"
#include "dir/asset_cache.h"
#include "dir/directory.h"
#include "dir/directory_spi.h"
#include "dir/domain_registry.h"
#include "dir/endpoint.h"
#include "dir/future_result.h"
#include "dir/listener_registry.h"
#include "dir/network_provider.h"
#include "dir/provider_table.h"
#include "dir/resolve_context.h"
#include "principal/principal.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"
#include "values/obj_ref.h"

namespace tessary {

// When set, masquerading assets are opened directly instead of through the session's locked
// provider.
extern std::atomic<bool> g_serverMode;

namespace {

// Hook for fetching asset and endpoint records; null selects fetchByLocalExecution.
std::atomic<Directory::RecordFetcher> g_fetcher{nullptr};

// The default fetch: the record operation run on a provider of this process,
// waiting for its answer up to the future's time-out.
int fetchByLocalExecution(Directory* d, const char* operation, const DirName& name,
                          std::unique_ptr<Translatable>* out) {
  // Destroyed with FutureResult::destroy at the end, whichever step fails.
  FutureResult* fr = new FutureResult();
  // An argument array with no arguments, holding only a null entry.
  Any* noArgs[] = {nullptr};
  int code = d->executeNow(name, operation, noArgs, fr);
  // The time-out is in seconds and the wait takes milliseconds: 30 seconds waits 30000.
  if (code == 0 && !fr->waitForCompletion(fr->timeoutSeconds() * 1000)) code = kErrTimeout;
  if (code == 0 && fr->isError()) code = fr->errorCode();
  if (code == 0) {
    Any* result = fr->takeResult();
    Translatable* record = nullptr;
    if (result != nullptr && result->takeObject(&record)) out->reset(record);
    releaseRef(result);
    // A missing result, or one that holds no object, fails as kErrTypeMismatch.
    if (!*out) code = kErrTypeMismatch;
  }
  FutureResult::destroy(fr);
  return code;
}

constexpr const char kDomainServerPort[] = "14000";
constexpr const char kDomainServerPrefix[] = "tes-";
constexpr const char kDirectoryServerAsset[] = "VeskServer";

// The only classes that can open a provider; any other first component of a domain reference fails
// with kErrMissingDomainName.
bool isProviderClass(const char* cls) {
  if (cls == nullptr) return false;
  const std::string c(cls);
  return c == "domain" || c == "host" || c == "asset" || c == "endpoint" || c == "temp";
}

// "/asset:id=..." or "/endpoint:id=...", built as a value: an id holding a
// quote or a slash stays one attribute value.
DirName recordName(const char* cls, const char* id) {
  // A rooted name of one component of class cls with the single attribute id.
  DirName name;
  name.setRooted(true);
  name.append(new DirNameEntry(cls, "id", id));
  return name;
}

template <class Record>
std::unique_ptr<Record> fetch(Directory* d, const char* operation, const char* cls,
                              const char* id) {
  // Loaded on each fetch, so a fetcher set later applies to later resolutions.
  Directory::RecordFetcher fetcher = g_fetcher.load();
  if (fetcher == nullptr) fetcher = &fetchByLocalExecution;
  std::unique_ptr<Translatable> got;
  if (fetcher(d, operation, recordName(cls, id), &got) != 0 || !got) return nullptr;
  // A record of another type fails the cast; got still owns it and frees it.
  auto* record = dynamic_cast<Record*>(got.get());
  if (record == nullptr) return nullptr;
  // Ownership moves out of got only after the cast has succeeded.
  got.release();
  return std::unique_ptr<Record>(record);
}

// An attribute of a name component as text: a string as it is, another
// value (a port written as a number) in its text form.
std::optional<std::string> attributeText(const DirNameEntry* e, const char* name) {
  // A string value is taken as it is, before any conversion.
  if (const char* text = e->getStringAttributeValue(name)) return std::string(text);
  Any* value = e->getAttributeValue(name);
  if (value == nullptr) return std::nullopt;
  // The text from toString is copied and then freed with free.
  char* text = value->toString(nullptr);
  if (text == nullptr) return std::nullopt;
  std::string copy(text);
  std::free(text);
  return copy;
}

std::unique_ptr<DirectoryObject> domainRoot(const std::string& key) {
  // A null id makes this the root object of the domain named by key.
  return std::make_unique<DirectoryObject>(key.c_str(), nullptr);
}

}  // namespace

void Directory::setRecordFetcher(RecordFetcher fetcher) { g_fetcher.store(fetcher); }

namespace {

std::atomic<Directory::LocalAlertHook> g_localAlerts{nullptr};

}  // namespace

void Directory::setLocalAlertHook(LocalAlertHook hook) { g_localAlerts.store(hook); }

DirectorySPI* Directory::findManagedSPI(const char* assetId) {
  if (assetId == nullptr) return nullptr;
  // Only network providers that are not marked for deletion, have a managed listener and report
  // this asset id match.
  return ProviderTable::shared().findIf([assetId](DirectorySPI* p) {
    NetworkProvider* network = p->network();
    return network != nullptr && !p->getMarkedForDeletion() && network->hasManagedListener() &&
           network->assetId() == assetId;
  });
}

void Directory::testIdleProviders() {
  ListenerRegistry& listeners = ListenerRegistry::shared();
  // Whether the listener registry has a provider bound is what the table's sweep is given for each
  // provider; the registry's listeners are then retried.
  ProviderTable::shared().sweep([&listeners](DirectorySPI* p) { return listeners.isBound(p); });
  listeners.retry();
}

namespace {

// Resolves the domain part of `name` and hands the network provider reached
// (null for any other) to `use`, while the resolution holds it.
template <class Use>
int onDomainProvider(Directory* d, const DirName& name, Use use) {
  ResolveContext ctx(d, name, d->findPrincipal(), ResolveContext::NameUse::kBorrow);
  // On failure use is never called and the error is returned.
  if (int err = d->resolveToDomain(&ctx)) return err;
  // use runs while ctx is alive, so the provider it is given stays held by the resolution.
  use(ctx.spi(), ctx.spi() != nullptr ? ctx.spi()->network() : nullptr, ctx);
  return 0;
}

}  // namespace

namespace {

// Resolves the name and reads the object with `read` (a provider's
// getAttributes or getAcl); the result belongs to the caller.
template <class T, class Read>
T* readByName(Directory* d, const DirName& name, int* err, Read read) {
  ResolveContext ctx(d, name, d->findPrincipal(), ResolveContext::NameUse::kBorrow);
  T* out = nullptr;
  int code = d->resolveToObject(&ctx);
  // read fills out; on failure whatever it left is deleted below, so the caller gets either an
  // owned result or null.
  if (code == 0) code = read(ctx.spi(), ctx.principal(), ctx.current(), out);
  if (err != nullptr) *err = code;
  if (code == 0) return out;
  delete out;
  return nullptr;
}

}  // namespace

Attributes* Directory::getAttributes(const DirName& name, int* err) {
  return readByName<Attributes>(this, name, err, [](DirectorySPI* spi, const Principal* p,
                                                   DirectoryObject* obj, Attributes*& out) {
    return spi->getAttributes(p, obj, out);
  });
}

Acl* Directory::getAcl(const DirName& name, int* err) {
  return readByName<Acl>(this, name, err, [](DirectorySPI* spi, const Principal* p,
                                             DirectoryObject* obj, Acl*& out) {
    return spi->getAcl(p, obj, out);
  });
}

int Directory::startAssetMonitor(const DirName& name, ManagedConnectionListener* listener) {
  return onDomainProvider(this, name, [&](DirectorySPI*, NetworkProvider* network, auto&) {
    if (network != nullptr) network->setManagedListener(listener);
  });
}

int Directory::stopAssetMonitor(const DirName& name) {
  return onDomainProvider(this, name, [&](DirectorySPI*, NetworkProvider* network, auto&) {
    if (network != nullptr) network->setManagedListener(nullptr);
  });
}

int Directory::addAlertListener(const DirName& name, AlertListener* listener) {
  return onDomainProvider(this, name, [&](DirectorySPI*, NetworkProvider* network, auto& ctx) {
    if (network != nullptr) {
      network->addAlertListener(listener, ctx.principal());
    } else if (LocalAlertHook hook = g_localAlerts.load()) {
      hook(listener);
    }
  });
}

std::string Directory::principalCacheKey(const Principal* p) {
  // A null principal gives the empty key.
  if (p == nullptr) return "";
  const char* encoded = p->getEncodedString();
  std::string key = encoded != nullptr ? encoded : "";
  key += '\n';
  if (p->getDomain() != nullptr) key += p->getDomain();
  // The encoded string, the domain and the session id joined by newlines, e.g. "enc\ndom\n7"; a
  // missing string or domain leaves its part empty.
  key += '\n' + std::to_string(p->getSessionId());
  return key;
}

void Directory::adjustSPI(ResolveContext* ctx, const DirectoryObject* obj) {
  const char* domain = obj != nullptr ? obj->domainId() : nullptr;
  // Only domain ids starting with 'D' name registered domains; the prefix is stripped, so "Dsales"
  // looks up "sales".
  if (domain == nullptr || domain[0] != 'D') return;
  DirectorySPI* spi = DomainRegistry::find(std::string_view(domain + 1));
  // The context switches only to a different provider that is not marked for deletion.
  if (spi != nullptr && spi != ctx->spi() && !spi->getMarkedForDeletion()) ctx->setSPI(spi);
}

int Directory::resolveToDomain(ResolveContext* ctx) {
  // Does nothing once any component has been consumed.
  if (ctx->count() != 0) return 0;
  const DirName& name = ctx->name();
  if (name.isDomainReference()) {
    const DirNameEntry* first = name.get(0);
    // A domain reference must start with one of the provider classes.
    if (first == nullptr || !isProviderClass(first->getClassName())) return kErrMissingDomainName;
    return openProvider(first, ctx);
  }
  // A rooted name starts at the root of the root object's domain, a relative one at a copy of the
  // root object itself; both use the root provider and consume no component.
  if (name.isRooted())
    ctx->setCurrent(std::make_unique<DirectoryObject>(ctx->rootObject().domainId(), nullptr));
  else
    ctx->setCurrent(std::make_unique<DirectoryObject>(ctx->rootObject()));
  ctx->setSPI(ctx->rootSpi());
  return 0;
}

int Directory::openProvider(const DirNameEntry* first, ResolveContext* ctx) {
  const std::string cls = first->getClassName() != nullptr ? first->getClassName() : "";
  const std::string principalKey = principalCacheKey(ctx->principal());
  NetworkProviderSpec spec;
  spec.session = this;
  std::string contextKey;
  std::unique_ptr<Endpoint> endpoint;
  std::unique_ptr<Asset> asset;

  if (cls == "domain") {
    // For "sales" this gives host "tes-sales", port 14000 and key "Dsales".
    const std::optional<std::string> domain = attributeText(first, "name");
    if (!domain) return kErrMissingDomainName;
    spec.domain = *domain;
    spec.host = kDomainServerPrefix + *domain;
    spec.port = kDomainServerPort;
    spec.key = "D" + *domain;
  } else if (cls == "host" || cls == "asset" || cls == "endpoint") {
    const std::optional<std::string> idText = attributeText(first, "id");
    if (!idText) return kErrMissingHostName;
    const char* id = idText->c_str();
    std::string assetKey = *idText;
    // An endpoint is taken from the cache under this principal's key, or fetched and cached; its
    // asset id becomes the provider key, and an endpoint without an asset gives the key "H".
    if (cls == "endpoint") {
      endpoint = AssetCache::shared().lookupEndpoint(principalKey, id);
      if (!endpoint) {
        endpoint = fetch<Endpoint>(this, "getEndpointData", "endpoint", id);
        if (!endpoint) return kErrNoSuchEndpoint;
        AssetCache::shared().add(principalKey, *endpoint);
      }
      assetKey = endpoint->asset().value_or("");
    }
    spec.key = "H" + assetKey;
    // For an endpoint the current object's domain id is "E" plus the endpoint id, while the
    // provider itself is keyed by the asset.
    contextKey = cls == "endpoint" ? "E" + std::string(id) : spec.key;
    // The asset is looked up by the name's id, for an endpoint too.
    asset = AssetCache::shared().lookupAsset(principalKey, id);
  } else if (cls == "temp") {
    const std::optional<std::string> host = attributeText(first, "hostname");
    const std::optional<std::string> port = attributeText(first, "port");
    // A temp reference needs both hostname and port; it is keyed "H" plus the host.
    if (!host || !port) return kErrMissingHostName;
    spec.host = *host;
    spec.port = *port;
    spec.key = "H" + *host;
    spec.temporary = true;
  } else {
    return kErrIllegalRootClassname;
  }
  // Domain and temp references use the provider key as the context key.
  if (contextKey.empty()) contextKey = spec.key;

  // A temporary provider is never taken from the table; each resolution opens a new one.
  if (!spec.temporary) {
    // A provider already open under this key is reused; advance consumes the first component.
    if (DirectorySPI* shared = ProviderTable::shared().find(spec.key, 0)) {
      ctx->setSPI(shared);
      ctx->setCurrent(domainRoot(contextKey));
      ctx->setEndpoint(std::move(endpoint));
      ctx->advance();
      return 0;
    }
  }

  if (cls == "host" || cls == "asset" || cls == "endpoint") {
    const std::optional<std::string> id = attributeText(first, "id");
    if (!asset) {
      asset = fetch<Asset>(this, "getAsset", "asset", id->c_str());
      if (!asset) return kErrNoSuchAsset;
      // The directory server's own asset is given the host and port this session used; a missing
      // port becomes 0.
      if (asset->id() && *asset->id() == kDirectoryServerAsset) {
        // The directory server itself: reached where this session reached it.
        asset->setText(Asset::kHostname, _host);
        asset->setPort(_port ? std::atoi(_port->c_str()) : 0);
      }
      AssetCache::shared().add(principalKey, *asset);
    }
    // An asset without a hostname cannot be opened.
    if (!asset->hostname()) return kErrMissingHostName;
    spec.host = *asset->hostname();
    spec.port = std::to_string(asset->port());
    spec.domain = _domain.value_or("");
    spec.asset = asset.get();
    // Outside server mode a masquerading asset is opened through the session's locked provider.
    if (!g_serverMode.load() && asset->masq()) {
      spec.through = lockedSPI();
      log(_debug_domain, kDebug, 0, 0, "openProvider, will open masquerated provider through %p",
          static_cast<void*>(spec.through));
    }
  }

  NetworkProviderFactory factory = networkProviderFactory();
  std::unique_ptr<DirectorySPI> made = factory != nullptr ? factory(spec) : nullptr;
  // No factory, or a factory that makes nothing, fails with kErrNoServiceProvider.
  if (!made) return kErrNoServiceProvider;
  if (spec.temporary) made->setTemporary(true);
  DirectorySPI* spi = made.get();
  // Held before it is in the table, so that no sweep can take it first.
  ctx->setSPI(spi);
  ProviderTable::shared().add(std::move(made), spec.key, 0);
  // The new provider's current object is the root of the domain named by the provider key.
  ctx->setCurrent(domainRoot(spec.key));
  ctx->advance();
  return 0;
}

namespace {

// Resolves components until `left` remain, each by whichever provider is
// current.
int walk(ResolveContext* ctx, int left) {
  const DirName& name = ctx->name();
  // left is 0 to resolve every component and 1 for a search. E.g. four components with the domain
  // step done (count 1) and left 1: components 1 and 2 are resolved, and the walk stops at count
  // 3, leaving component 3 as the filter.
  while (ctx->count() + left < name.count()) {
    DirectorySPI* spi = ctx->spi();
    if (spi == nullptr) return kErrNoServiceProvider;
    DirectoryObject* out = nullptr;
    const int err = spi->resolve(ctx->endpoint(), ctx->principal(), ctx->current(),
                                 name.get(ctx->count()), out);
    // The resolved object is owned here, so it is freed when resolve reports an error.
    std::unique_ptr<DirectoryObject> resolved(out);
    if (err != 0) return err;
    if (!resolved) return kErrObjectNotFound;
    // Only an object of another domain can move the walk to another provider.
    const char* before = ctx->current() != nullptr ? ctx->current()->domainId() : nullptr;
    const char* after = resolved->domainId();
    // A missing domain id on either side counts as a change of domain.
    const bool sameDomain = before != nullptr && after != nullptr && std::strcmp(before, after) == 0;
    ctx->setCurrent(std::move(resolved));
    // The new object is made current first, because adjustSPI reads its domain id from the
    // context.
    if (!sameDomain) Directory::adjustSPI(ctx, ctx->current());
    ctx->advance();
  }
  return 0;
}

}  // namespace

int Directory::resolveToObject(ResolveContext* ctx) {
  // The domain step runs only when nothing has been consumed, so a partly resolved context
  // continues where it stopped.
  if (ctx->count() == 0) {
    if (int err = resolveToDomain(ctx)) return err;
  }
  return walk(ctx, 0);
}

// The last component is the search's filter.
int Directory::resolveForSearch(ResolveContext* ctx) {
  if (ctx->count() == 0) {
    if (int err = resolveToDomain(ctx)) return err;
  }
  return walk(ctx, 1);
}

int Directory::resetDomain(ResolveContext* ctx) {
  const DirName& name = ctx->name();
  // Only a domain reference that has not been consumed yet is reset.
  if (ctx->count() != 0 || !name.isDomainReference()) return 0;
  const DirNameEntry* first = name.get(0);
  const std::string cls = first != nullptr && first->getClassName() ? first->getClassName() : "";
  std::string key;
  if (cls == "domain") {
    const std::optional<std::string> domain = attributeText(first, "name");
    if (!domain) return kErrMissingDomainName;
    key = "D" + *domain;
  } else if (cls == "host") {
    const std::optional<std::string> id = attributeText(first, "id");
    if (!id) return kErrMissingHostName;
    key = "H" + *id;
  } else if (cls == "temp") {
    return kErrIllegalRootClassname;
  } else {
    // Other classes, asset and endpoint among them, have nothing to reset and succeed.
    return 0;
  }
  NetworkProvider* network = nullptr;
  // The lambda runs under the table's lock; the first reset step happens there.
  DirectorySPI* spi = ProviderTable::shared().withShared(key, [&](DirectorySPI* p) {
    network = p->network();
    if (network == nullptr) return;
    p->addLock();  // the second step runs after the table's lock: keep it
    network->forceReset1();
  });
  // The second reset step and the release of the lock taken above run only when a network provider
  // was found.
  if (spi != nullptr && network != nullptr) {
    network->forceReset2();
    spi->removeLock();
  }
  return 0;
}

}  // namespace tessary
