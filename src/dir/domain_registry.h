// DomainRegistry: providers registered under a domain name, so that an
// object of domain "D" + name is resolved further by that provider. Typed:
// only providers are registered here, and a name finds a provider or none.
#ifndef TESSARY_DIR_DOMAIN_REGISTRY_H_
#define TESSARY_DIR_DOMAIN_REGISTRY_H_

#include <string>
#include <string_view>

namespace tessary {

class DirectorySPI;

class DomainRegistry {
 public:
  // Replaces what was registered under the name.
  static void registerProvider(const std::string& domain, DirectorySPI* spi);
  // Removes every name of the provider.
  static void unregisterProvider(DirectorySPI* spi);
  static DirectorySPI* find(std::string_view domain);
};

}  // namespace tessary

#endif  // TESSARY_DIR_DOMAIN_REGISTRY_H_
