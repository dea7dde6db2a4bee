// Runs the credential helper once: spawns it, sends the request, reads the
// whole reply and reaps the process.
//
// The helper usually runs as root and sees passwords, so it inherits as
// little as possible: it is started with posix_spawn (no fork of a large
// parent, no code of ours between fork and exec), keeps only descriptors 0-2,
// gets a default signal mask and dispositions, and an environment built from
// an allow-list rather than the caller's (no LD_PRELOAD, no NSS or locale
// variables of the host). The password travels over the request pipe only.
#ifndef TESSARY_SECURITY_CRED_HELPER_PROCESS_H_
#define TESSARY_SECURITY_CRED_HELPER_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "security/cred_protocol.h"

namespace tessary {

class CredLockTable;

struct CredHelperOptions {
  std::string commandPath;  // absolute
  bool nssWorkaround = false;
  bool debug = false;        // "-debug_creds": the helper keeps a trace file
  std::string traceDir;      // where the trace file goes (the log directory)
  int bufferSize = 0;
  int64_t deadlineNs = 15'000'000'000;  // for the whole exchange
  // Added to the allow-listed environment; set by tests only.
  std::vector<std::string> extraEnvironment;
};

enum class HelperOutcome {
  kReply,        // a complete reply and exit status 0
  kNoStart,      // could not be started
  kFailed,       // short reply, non-zero exit, killed, or deadline passed
};

// Runs the helper for `request`. While it runs, its pid is recorded in
// `slot` of `locks` (when slot >= 0) so the watchdog can kill it. The
// request is wiped once written.
HelperOutcome runCredHelper(const CredHelperOptions& options, CredRequest& request,
                            CredLockTable& locks, int slot, std::string* reply);

// The environment the helper gets: PATH and LANG=C, then `extra`.
std::vector<std::string> credHelperEnvironment(const std::vector<std::string>& extra);

}  // namespace tessary

#endif  // TESSARY_SECURITY_CRED_HELPER_PROCESS_H_
