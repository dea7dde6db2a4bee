// The timings and limits of the communications layer, in one place so that a
// host can tune them and tests can shorten the slow ones.
//
// Values are read when a connection, connector or stream starts; changing
// them affects links made afterwards. The defaults are the protocol's own.
#ifndef TESSARY_COMS_COMS_SETTINGS_H_
#define TESSARY_COMS_COMS_SETTINGS_H_

#include <cstdint>
#include <string>

namespace tessary {

class Properties;

struct ComsSettings {
  // A link that receives nothing for this long is lost; heartbeats go out at
  // the other interval. Used until the peers agree on timing.
  int lostMs = 20000;
  int heartbeatMs = 4500;
  // Bounds on timing values a peer asks for with C_SETTIMING.
  int minHeartbeatMs = 500;
  int maxTimingMs = 10 * 60 * 1000;
  // Binding a listening port that is still in use is retried this often.
  int bindRetryMs = 4000;
  int bindAttempts = 20;
  // Bytes a connection may hold for a peer that does not read; past it the
  // peer is taken as lost. 0: no limit.
  uint64_t maxWriteQueueBytes = 64u << 20;
  // Listen queue sizes.
  int connectorBacklog = 10;
  int streamConnectorBacklog = 25;
  // Trust for verifying servers, besides the system's default locations: a
  // PEM file of CA certificates and a hashed directory of them ("" = none).
  std::string caFile;
  std::string caPath;
  // Whether a client checks that the server's certificate names the host it
  // dialled (DNS name or IP address). Off only for deployments whose
  // certificates lack the name; the chain is verified either way.
  bool verifyHostName = true;
};

// The process-wide settings. Read and written without a lock: set them
// before the links they are meant for start.
ComsSettings& comsSettings();
// Applies the overrides of the properties file: "coms_write_queue_limit"
// (bytes), "coms_ca_file", "coms_ca_path", "coms_verify_host_name". Run on
// every read of the file.
void applyComsSettings(const Properties& p);

}  // namespace tessary

#endif  // TESSARY_COMS_COMS_SETTINGS_H_
