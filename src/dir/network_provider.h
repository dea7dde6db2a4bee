// The seam between the directory and the network client: what resolution,
// the provider table and session starts ask of a provider that reaches a
// remote directory server, and the factory that makes one. The network
// client installs its factory at start-up; tests install fakes.
#ifndef TESSARY_DIR_NETWORK_PROVIDER_H_
#define TESSARY_DIR_NETWORK_PROVIDER_H_

#include <memory>
#include <string>

namespace tessary {

class AlertListener;
class Asset;
class DelayedEvent;
class DirNameEntry;
class Directory;
class DirectoryObject;
class DirectorySPI;
class Endpoint;
class ManagedConnectionListener;
class Principal;

class NetworkProvider {
 public:
  virtual ~NetworkProvider() = default;

  // The identifier of the asset reached ("" for a domain or host provider).
  virtual std::string assetId() const = 0;
  // The listener told when the asset's connection comes and goes.
  virtual bool hasManagedListener() const = 0;
  virtual void setManagedListener(ManagedConnectionListener* listener) = 0;
  virtual void addAlertListener(AlertListener* listener, const Principal* p) = 0;
  // Sends a resolve of `e` below `cur` whose answer completes `event`; 0
  // when the request is out.
  virtual int asyncResolve(DelayedEvent* event, const Endpoint* ep, const Principal* p,
                           DirectoryObject* cur, const DirNameEntry* e) = 0;
  // A forced reconnect: the first step runs under the provider table's
  // lock, the second after it.
  virtual void forceReset1() = 0;
  virtual void forceReset2() = 0;
};

// What a new network provider is for.
struct NetworkProviderSpec {
  Directory* session = nullptr;   // the session it serves
  std::string domain;             // "" when none
  std::string host;
  std::string port;
  std::string key;                // its provider-table key
  const Asset* asset = nullptr;   // the asset reached, or null
  DirectorySPI* through = nullptr;  // reached through this provider, or null
  bool temporary = false;
};

// Makes the provider; null when it cannot (the session start then fails
// with "No Service Provider").
using NetworkProviderFactory = std::unique_ptr<DirectorySPI> (*)(const NetworkProviderSpec& spec);

// Any thread; the last installed wins. Null removes the factory.
void setNetworkProviderFactory(NetworkProviderFactory factory);
NetworkProviderFactory networkProviderFactory();

}  // namespace tessary

#endif  // TESSARY_DIR_NETWORK_PROVIDER_H_
