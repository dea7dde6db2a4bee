#include "dir/domain_registry.h"

#include <mutex>
#include <unordered_map>

namespace tessary {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<std::string, DirectorySPI*> byDomain;
};

// Never destroyed: providers may unregister while the process exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

void DomainRegistry::registerProvider(const std::string& domain, DirectorySPI* spi) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.byDomain[domain] = spi;
}

void DomainRegistry::unregisterProvider(DirectorySPI* spi) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  std::erase_if(r.byDomain, [spi](const auto& entry) { return entry.second == spi; });
}

DirectorySPI* DomainRegistry::find(const std::string& domain) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto found = r.byDomain.find(domain);
  return found == r.byDomain.end() ? nullptr : found->second;
}

}  // namespace tessary
