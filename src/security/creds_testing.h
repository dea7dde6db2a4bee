// Settings of the credential look-ups that only tests change.
#ifndef TESSARY_SECURITY_CREDS_TESTING_H_
#define TESSARY_SECURITY_CREDS_TESTING_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "security/cred_lock_table.h"

namespace tessary::creds_testing {

struct Timings {
  int watchdogPeriodMs = 7000;
  int hungAfterMs = 15000;      // the watchdog kills a helper running longer
  int replyDeadlineMs = 15000;  // the caller's own limit on one exchange
};
void setTimings(const Timings& t);

// Seconds the cache ages by; null restores the monotonic clock.
void setClock(int64_t (*seconds)());
// Variables added to the helper's environment (the wrappers' settings).
void setExtraEnvironment(const std::vector<std::string>& env);
// The effective uid the administrator check compares with; -1 restores it.
void setEffectiveUid(int uid);

CredCounters counters();
size_t cacheSize();
int entriesInUse();
// The default helper path: "tessary-credhelper" beside this code's file.
std::string defaultCommandPath();

}  // namespace tessary::creds_testing

#endif  // TESSARY_SECURITY_CREDS_TESTING_H_
