// The listeners the network client tells about a provider's connection: a
// host that manages agents implements ManagedConnectionListener; alert
// viewers implement AlertListener. Calls come on the network client's
// threads and must not block.
#ifndef TESSARY_DIR_MANAGED_CONNECTION_LISTENER_H_
#define TESSARY_DIR_MANAGED_CONNECTION_LISTENER_H_

namespace tessary {

class Alert;

// Each call names the asset (none for a provider without an asset record).
class ManagedConnectionListener {
 public:
  virtual ~ManagedConnectionListener() = default;
  virtual void alertUpdated(const char* assetId, Alert* alert) = 0;
  virtual void alertCleared(const char* assetId, const char* alertId) = 0;
  virtual void syncStarted(const char* assetId) = 0;
  virtual void agentConnected(const char* assetName, const char* assetId,
                              const char* peerAddress) = 0;
  virtual void keyedAgentConnected(const char* assetId) = 0;
  virtual void agentNotConnected(const char* assetId) = 0;
  virtual void unmanaged(const char* assetId) = 0;
  virtual void connectFailed(const char* assetId, const char* text) = 0;
};

class AlertListener {
 public:
  virtual ~AlertListener() = default;
  virtual void alertUpdated(Alert* alert) = 0;
  virtual void alertDestroyed(const char* id) = 0;
  virtual void onAlertListenerConnected() = 0;
  virtual void onAlertListenerDisconnected() = 0;
  virtual void onStartSync() = 0;
  virtual void onEndSync() = 0;
};

}  // namespace tessary

#endif  // TESSARY_DIR_MANAGED_CONNECTION_LISTENER_H_
