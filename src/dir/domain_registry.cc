#include "dir/domain_registry.h"

#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

namespace tessary {
namespace {

// Looked up by string_view without making a string: resolution asks once
// per component.
struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct Registry {
  std::shared_mutex lock;
  std::unordered_map<std::string, DirectorySPI*, ViewHash, std::equal_to<>> byDomain;
};

// Never destroyed: providers may unregister while the process exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

void DomainRegistry::registerProvider(const std::string& domain, DirectorySPI* spi) {
  Registry& r = registry();
  std::unique_lock hold(r.lock);
  r.byDomain[domain] = spi;
}

void DomainRegistry::unregisterProvider(DirectorySPI* spi) {
  Registry& r = registry();
  std::unique_lock hold(r.lock);
  std::erase_if(r.byDomain, [spi](const auto& entry) { return entry.second == spi; });
}

DirectorySPI* DomainRegistry::find(std::string_view domain) {
  Registry& r = registry();
  std::shared_lock hold(r.lock);
  auto found = r.byDomain.find(domain);
  return found == r.byDomain.end() ? nullptr : found->second;
}

}  // namespace tessary
