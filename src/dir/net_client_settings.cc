#include "dir/net_client_settings.h"

#include "core/properties.h"

namespace tessary {

// Never destroyed: providers may still run while the process exits.
NetClientSettings& netClientSettings() {
  static NetClientSettings* settings = new NetClientSettings;
  return *settings;
}

void applyNetClientSettings(const Properties& p) {
  NetClientSettings& settings = netClientSettings();
  p.intFromProperty("nc_managed_timeout", kPropertiesLabel, false, settings.managedLostMs, 45000);
  p.intFromProperty("nc_managed_hb_rate", kPropertiesLabel, false, settings.managedHeartbeatMs,
                    10000);
}

}  // namespace tessary
