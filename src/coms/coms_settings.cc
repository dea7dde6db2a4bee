/*
 * Keeps one process-wide settings object, built on first use, and copies property-file overrides
 * onto it; the CA file and path are replaced only when their property exists.
 */
#include "coms/coms_settings.h"

#include <utility>

#include "core/properties.h"

namespace tessary {

// Never destroyed: links may still start while the process exits.
ComsSettings& comsSettings() {
  static ComsSettings* settings = new ComsSettings;
  return *settings;
}

void applyComsSettings(const Properties& p) {
  ComsSettings& settings = comsSettings();
  int limit = -1;
  p.intFromProperty("coms_write_queue_limit", kPropertiesLabel, false, limit, -1);
  // A negative value leaves the bound as it was; 0 is stored and lifts the bound.
  if (limit >= 0) settings.maxWriteQueueBytes = static_cast<uint64_t>(limit);
  for (auto [key, field] : {std::pair{"coms_ca_file", &settings.caFile},
                            std::pair{"coms_ca_path", &settings.caPath}}) {
    if (const char* value = p.getProperty(key)) *field = value;
  }
  p.boolFromProperty("coms_verify_host_name", kPropertiesLabel, false, settings.verifyHostName,
                     settings.verifyHostName);
}

}  // namespace tessary
