// The password check of the credential helper, through PAM.
#ifndef TESSARY_SECURITY_PAM_LOGIN_H_
#define TESSARY_SECURITY_PAM_LOGIN_H_

#include <string>

#include "security/cred_trace.h"

namespace tessary {

// 0 when `password` is right for `user` under `service` and the account may
// log in now (authentication, then the account check: expired, locked and
// barred accounts fail); otherwise the reply status (kCredAuthFailed, or
// kCredPamStartFailed when PAM cannot start).
int pamCheckLogin(CredTrace& t, const std::string& user, const std::string& password,
                  const std::string& service);

}  // namespace tessary

#endif  // TESSARY_SECURITY_PAM_LOGIN_H_
