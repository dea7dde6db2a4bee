// The OS layer: thin `s_*` wrappers over the POSIX calls that touch
// the file system, host names and process identity. The rest of the library
// calls these instead of the system calls.
//
// The changed-root prefix. When a host runs the system inside a directory
// tree that stands for the file-system root, it sets the prefix, and every
// absolute path given to a file operation here is rewritten to lie under that
// tree ("/etc/x" becomes "<prefix>/etc/x").
//
//   This is PATH MAPPING, NOT CONFINEMENT. A rewritten path may still leave
//   the tree through ".." components or through symbolic links inside it,
//   and relative paths are not rewritten at all. Nothing here stops a caller
//   from reaching any file of the host. The confining file store is the
//   secure file store.
//
// Results and errno are those of the system calls unless stated. A path whose
// rewritten form does not fit (4095 characters) is refused with ENAMETOOLONG
// instead of being cut: a cut path can name another existing object.
#ifndef TESSARY_CORE_OS_H_
#define TESSARY_CORE_OS_H_

#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace tessary {

// Longest path text, terminator included.
inline constexpr unsigned kMaxPath = 4096;

// ---- The changed-root prefix.

// Sets the prefix (null or "" clears it). It must be set before worker threads
// use file operations and not changed afterwards. A prefix of 4096 characters
// or more is refused (-1, ENAMETOOLONG) and the old one stays; 0 otherwise.
int s_set_chroot_path(const char* prefix);
// The prefix, or null when none is set.
const char* s_get_chroot_path();

// The path to use for `path`: with a prefix set and `path` absolute, `buf`
// receives the prefix followed by `path` (one leading '/' dropped when `path`
// starts with "//") and `buf` is returned; otherwise `path` itself. When the
// rewritten path does not fit in `size` − 1 characters, returns null with
// errno ENAMETOOLONG. A null `path` is returned as is.
const char* s_adjust_path(char* buf, unsigned size, const char* path);

// ---- File operations. Each rewrites its path arguments; those with a
// trailing bool rewrite only when it is true.

FILE* s_fopen(const char* path, const char* mode);
int s_open(const char* path, int flags, mode_t mode, bool adjust);
int s_stat(const char* path, struct stat64* st, bool adjust);
int s_lstat(const char* path, struct stat64* st, bool adjust);
DIR* s_opendir(const char* path, bool adjust);
int s_rename(const char* from, const char* to);
int s_chmod(const char* path, mode_t mode);
int s_chown(const char* path, uid_t uid, gid_t gid);
int s_mkdir(const char* path, mode_t mode);
int s_access(const char* path, int mode);
// Hard link: `from` must exist (checked through s_stat with rewriting); both
// paths are rewritten. Failures are logged and give -1.
int s_link(const char* from, const char* to);
// Symbolic link: `from` must exist (checked through s_stat with rewriting) and
// is stored in the link as given, since it is the link's text; `to` is
// rewritten. Failures are logged and give -1.
int s_symlink(const char* from, const char* to);
// Reads the next entry of `dir` into `entry` (*result cleared first; set to
// `entry` when there is one); returns 0 or an error number. Reentrant for
// distinct streams.
int s_readdir_r(DIR* dir, struct dirent* entry, struct dirent** result);
// Removes `path` and, for a directory, everything below it; returns 0 or a
// directory error code: 23 Permission Denied (EPERM), 15 Object Not Found
// (ENOENT, EEXIST), 34 System Failed (anything else). The walk never follows
// a symbolic link: a link inside the tree is removed, not its target.
int s_remove_path(const char* path);
// Changes the owner of `path` and of everything below it, children first,
// never following a symbolic link (the link itself changes owner). Same codes.
int s_chown_recursively(const char* path, uid_t uid, gid_t gid);
// Sets the modification time to `ms` milliseconds since the epoch and keeps
// the access time; -1 when the file does not exist.
int s_setTLM(const char* path, long long ms);
// Writes "/tmp/tessary.XXXXXXXX" into `buf` (at least 22 bytes) and calls
// mkstemp.
int s_mkstemp(char* buf);

// Permission test without opening: `bits` of 4 (read), 2 (write), 1
// (execute) against the file's mode for `uid`, `gid` and `groups` (a list
// ended by 0). False when the file cannot be stat'ed.
bool s_access(const char* path, int bits, uid_t uid, gid_t gid, const gid_t* groups);

// ---- Host and system information.

// gethostname, every character lower-cased; 0.
int s_gethostname(char* buf, size_t size);
// gethostbyname_r and getservbyname_r, arguments passed through.
int s_gethostbyname(const char* name, struct hostent* ret, char* buf, size_t buflen,
                    struct hostent** result, int* h_errnop);
int s_getservbyname(const char* name, const char* proto, struct servent* ret, char* buf,
                    size_t buflen, struct servent** result);
// "%u.%u.%u.%u" of the address's bytes in memory order (`buf` of at least 16
// bytes); 0.
int s_inet_ntoa(char* buf, struct in_addr addr);
// Adds O_NONBLOCK to the descriptor's flags; the fcntl result.
int s_setnonblocking(int fd);
int s_getSocketErrno();
// The system text of `err`, cut to `size` − 1 characters; returns `buf`.
char* s_strerror(int err, char* buf, size_t size);
// Writes "text/text" (cut to `size` − 1); 0.
int s_getFileKind(char* buf, size_t size);
// Seconds to milliseconds.
long long s_fixFileTime(const time_t* t);

// Sizes of the texts s_get_os_info writes.
inline constexpr size_t kOsInfoFieldSize = 65;  // sysname, release, version, machine
inline constexpr size_t kOsDistroSize = 80;
// The uname fields, the distribution text, memory (physical pages × page
// size), the boot time from /proc/stat, `extra` = "" and the configured
// processor count, which is also the result. Null pointers are skipped.
int s_get_os_info(char* sysname, char* release, char* version, char* machine, char* distro,
                  long long* memory, int* bootTime, char* extra, int* cpus);

// One mounted file system.
struct TesFsEntry {
  char* device;
  char* mountPoint;
  char* unused;  // always null
  char* type;
  long long totalKb;
  long long freeKb;
  long long availKb;
  long long files;
  long long freeFiles;
  long long freeFiles2;  // the free file nodes again
  TesFsEntry* next;
};

// Every line of /etc/mtab with its sizes from statfs64, in file order; null
// when the table cannot be read. Free with s_free_fsstat.
TesFsEntry* s_getfsstat();
void s_free_fsstat(TesFsEntry* list);
// True for "ext*", "hfs*" and "nfs".
bool s_fsOk(const char* type);

// The chroot configured for `name` in `dir` + "/security/chroot.conf": 0 and
// the value in `buf` (cut to `size` − 1), or -1.
int s_getchroot(char* buf, size_t size, const char* dir, const char* name);

// ---- Process and diagnostics.

// The calling thread's POSIX id.
pthread_t _tessary_thread_id();
// Decimal text with ',' between groups of three digits, e.g. 1,234,567 and
// -1,000; `buf` needs kFormatNumberSize bytes. Returns `buf`.
inline constexpr size_t kFormatNumberSize = 27;
char* s_format_number(char* buf, long long n);
// Stores the marker 0xfe01fe02 in the pointer-sized word at `p` (marks a freed
// pointer).
void s_zeroPointer(void* p);
inline constexpr uintptr_t kZeroPointerMarker = 0xfe01fe02u;

// The child-process bookkeeping (addPerfPid and its siblings) is declared in
// core/perf_data.h.

// ---- Parts of s_get_os_info and s_getfsstat that read named files, for tests.
namespace os_detail {
// The distribution text from the two release files (either may be missing).
void readDistro(const char* redhatRelease, const char* lsbRelease, char* out, size_t size);
// The "btime " value of a /proc/stat file, or 0.
int readBootTime(const char* procStat);
// The mount table of a file in mtab format.
TesFsEntry* readFsTable(const char* mtab);
}  // namespace os_detail

}  // namespace tessary

#endif  // TESSARY_CORE_OS_H_
