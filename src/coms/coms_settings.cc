#include "coms/coms_settings.h"

#include <utility>

#include "core/properties.h"

namespace tessary {

ComsSettings& comsSettings() {
  static ComsSettings settings;
  return settings;
}

void loadComsSettingsFromProperties() {
  const int limit = s_getIntProperty("coms_write_queue_limit", -1);
  ComsSettings& settings = comsSettings();
  if (limit >= 0) settings.maxWriteQueueBytes = static_cast<uint64_t>(limit);
  for (auto [key, field] : {std::pair{"coms_ca_file", &settings.caFile},
                            std::pair{"coms_ca_path", &settings.caPath}}) {
    char* value = s_getStringProperty(key, nullptr);
    if (value != nullptr) *field = value;
    s_freeStringProperty(value);
  }
  settings.verifyHostName = s_getBoolProperty("coms_verify_host_name", settings.verifyHostName);
}

}  // namespace tessary
