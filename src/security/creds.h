// The account database, asked through the credential helper.
//
// Every question about users, groups, passwords and host names is answered by
// a short-lived helper process (see cred_helper_process.h), so a name service
// that hangs costs a killed child, never a hung caller. Answers are cached for
// 300 seconds; concurrent questions about one key run the helper once.
//
// All functions return 0 on success and -1 on failure unless stated; they
// never raise and log their failures at the "log_creds" level.
#ifndef TESSARY_SECURITY_CREDS_H_
#define TESSARY_SECURITY_CREDS_H_

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>

#include <cstddef>

#include "core/host_api.h"

namespace tessary {

// The helper program. It must be an absolute path (-1 otherwise, and the
// setting stays). Null restores the default: "tessary-credhelper" in the
// folder of the library (or program) this code is part of.
TES_HOST_API int s_setCredCommandPath(const char* path);

// Name, uid, gid and home directory; the strings are copied into `buf` of
// `size` bytes (ERANGE when they do not fit). Password, gecos and shell are
// "". `*out` is `pw` on success, null otherwise.
TES_HOST_API int s_getpwnam_r(const char* name, struct passwd* pw, char* buf, size_t size,
                              struct passwd** out);
TES_HOST_API int s_getpwuid_r(uid_t uid, struct passwd* pw, char* buf, size_t size,
                              struct passwd** out);
// Name and gid; the member list is empty.
TES_HOST_API int s_getgrnam_r(const char* name, struct group* gr, char* buf, size_t size,
                              struct group** out);
TES_HOST_API int s_getgrgid_r(gid_t gid, struct group* gr, char* buf, size_t size,
                              struct group** out);

// The uid or gid, or -1.
TES_HOST_API int s_get_uid(const char* user);
TES_HOST_API int s_get_gid(const char* group);

// The name into `out` of `len` bytes (fails when it does not fit). A name
// holding a backquote or a comma is given as the decimal id instead: these
// names end up in ACL texts, where those characters separate sections.
TES_HOST_API int s_getusername(int uid, char* out, int len);
TES_HOST_API int s_getgroupname(int gid, char* out, int len);

// The user's group ids, primary group included. `*count` is the capacity of
// `gids` on entry and the number of groups on return; fails (ERANGE) when they
// do not fit.
TES_HOST_API int s_getgroups(int uid, int* gids, int* count);

// The names of the user's groups, null-terminated (a group without a usable
// name is listed as its decimal gid). Free with s_free_grouplist.
TES_HOST_API int s_getgrouplist(const char* user, char*** names);
TES_HOST_API void s_free_grouplist(char** names);

// The host's first IPv4 address, bytes in network order.
TES_HOST_API int s_gethostbyname(const char* host, int* addr);

// Enumerations. s_set*ent gives a handle (0) or fails; s_get*ent_r gives 1
// while there is an entry, 0 at the end and -1 (ERANGE) when the entry's
// strings do not fit `size` (the entry is then skipped). s_end*ent frees
// the handle.
struct CredUserEnum;
struct CredGroupEnum;
TES_HOST_API int s_setpwent(CredUserEnum** handle);
TES_HOST_API int s_getpwent_r(CredUserEnum* handle, struct passwd* pw, char* buf, size_t size);
TES_HOST_API void s_endpwent(CredUserEnum* handle);
TES_HOST_API int s_setgrent(CredGroupEnum** handle);
TES_HOST_API int s_getgrent_r(CredGroupEnum* handle, struct group* gr, char* buf, size_t size);
TES_HOST_API void s_endgrent(CredGroupEnum* handle);

// Checks the password through PAM for `service` ("login" when empty) and,
// when "auth_group_lock" names groups, that the user is in one of them.
// Returns the user's group names (free with s_free_grouplist) or null.
// `domain` is not used by local checks.
TES_HOST_API char** s_verify_login(const char* service, const char* user, const char* domain,
                                   const char* password);
// 1 when the login succeeds and the user is an administrator: "root", or,
// when this process does not run as root, the user this process runs as.
TES_HOST_API int s_verify_admin_user(const char* service, const char* user,
                                     const char* password);

// Forgets every cached answer.
TES_HOST_API void flushCredsCache();
// Makes every cached answer expired.
TES_HOST_API void timeoutCredsCache();
// Stops the watchdog and flushes the cache.
TES_HOST_API void credCleanup();

}  // namespace tessary

#endif  // TESSARY_SECURITY_CREDS_H_
