// The timings of the network directory client, in one place so that a host
// can tune them and tests can shorten them. Read when used: changes apply
// to the next wait or timer.
#ifndef TESSARY_DIR_NET_CLIENT_SETTINGS_H_
#define TESSARY_DIR_NET_CLIENT_SETTINGS_H_

namespace tessary {

class Properties;

struct NetClientSettings {
  // A request waits this long for a connection, and then for its reply.
  int connectWaitMs = 40000;
  int replyWaitMs = 40000;
  // The reconnect timer: the usual pass, after a failed attempt, for a
  // managed provider that keeps failing, and in reversed mode.
  int passMs = 3000;
  int failedPassMs = 6000;
  int managedBackoffMs = 45000;
  int reversedPassMs = 6000;
  int reversedFailedMs = 1000;
  // Passes skipped after a refusal, a failed look-up or a refused key.
  int passesToSkip = 2;
  // Failed connects after which a managed provider backs off.
  int managedFailuresBeforeBackoff = 4;
  // Unused this long, a provider is idle: reversed, temporary, other.
  int idleReversedMs = 5000;
  int idleTemporaryMs = 30000;
  int idleMs = 180000;
  // How long a connection may wait for the domain attributes before the
  // attempt fails; 0: the connection's lost time.
  int domainAttributesWaitMs = 0;
  // A forced reconnect waits this long for the attempt to end.
  int forceResetWaitMs = 45000;
  // The directory thread's reactor slice, after which it sweeps idle
  // providers.
  int threadSliceMs = 15000;
  // Timing of a managed provider's connection ("nc_managed_timeout",
  // "nc_managed_hb_rate").
  int managedLostMs = 45000;
  int managedHeartbeatMs = 10000;
};

// The process-wide settings; set them before the providers they are meant
// for start.
NetClientSettings& netClientSettings();
// Applies "nc_managed_timeout" and "nc_managed_hb_rate" from the properties
// file.
void applyNetClientSettings(const Properties& p);

}  // namespace tessary

#endif  // TESSARY_DIR_NET_CLIENT_SETTINGS_H_
