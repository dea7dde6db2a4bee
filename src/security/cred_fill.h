// Copies answers into callers' passwd and group records: the strings go into
// the caller's buffer, members without an answer are "" or an empty list.
#ifndef TESSARY_SECURITY_CRED_FILL_H_
#define TESSARY_SECURITY_CRED_FILL_H_

#include <grp.h>
#include <pwd.h>

#include <cstddef>
#include <string>

#include "security/cred_cache.h"

namespace tessary {

// Name, uid, gid and home of a user entry; 0, or -1 with ERANGE when the
// strings do not fit `size` bytes.
int fillPasswd(const CredCacheEntry& e, struct passwd* pw, char* buf, size_t size);
// Name and gid; the member list is empty. 0, or -1 with ERANGE.
int fillGroup(const std::string& name, gid_t gid, struct group* gr, char* buf, size_t size);

}  // namespace tessary

#endif  // TESSARY_SECURITY_CRED_FILL_H_
