/*
 * Maps absolute paths under an optional changed-root prefix and wraps the file, host and process
 * system calls the rest of the library uses. Each file wrapper builds one stack-local Adjusted per
 * path argument; Adjusted calls s_adjust_path, and the system call runs only when every rewrite
 * fitted, otherwise the wrapper returns its failure value with errno left at ENAMETOOLONG. The
 * prefix is a single global written by s_set_chroot_path before worker threads start and only read
 * afterwards. The remaining helpers copy directory entries, set times, test mode bits, lower-case
 * host names and format numbers.
 */
#include "core/os.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/text_utils.h"

namespace tessary {

namespace {

// The changed-root prefix; empty when none. Written before worker threads run
// and only read afterwards.
//
// It maps paths; it does not confine them. "<prefix>/../x" and symbolic links
// inside the tree lead out of it, and relative paths are never rewritten. The
// confining file store is the secure file store.
char _chrootPrefix[kMaxPath] = "";

// A rewritten path on the stack of one call.
class Adjusted {
 public:
  // The result points either into _buf or at the caller's own string, so get() is only valid while
  // this object and the caller's path are alive; with `adjust` false the path, null included,
  // passes through untouched.
  explicit Adjusted(const char* path, bool adjust = true)
      : _path(adjust ? s_adjust_path(_buf, sizeof _buf, path) : path) {}
  // Null when the rewritten path was too long (errno is ENAMETOOLONG).
  const char* get() const { return _path; }
  explicit operator bool() const { return _path != nullptr; }

 private:
  char _buf[kMaxPath];
  const char* _path;
};

}  // namespace

int s_set_chroot_path(const char* prefix) {
  if (prefix == nullptr) prefix = "";
  size_t len = strlen(prefix);
  // The bound counts the terminator: 4095 characters plus '\0' fill kMaxPath exactly, while 4096
  // characters are refused and the old prefix stays.
  if (len >= kMaxPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // len + 1 copies the terminator as well, so a shorter prefix fully replaces a longer one.
  memcpy(_chrootPrefix, prefix, len + 1);
  return 0;
}

const char* s_get_chroot_path() { return _chrootPrefix[0] != '\0' ? _chrootPrefix : nullptr; }

const char* s_adjust_path(char* buf, unsigned size, const char* path) {
  if (path == nullptr || _chrootPrefix[0] == '\0' || path[0] != '/') return path;
  // "//etc" loses one slash before the prefix is joined, giving "<prefix>/etc" rather than
  // "<prefix>//etc".
  const char* rest = path[1] == '/' ? path + 1 : path;
  size_t prefixLen = strlen(_chrootPrefix);
  size_t restLen = strlen(rest);
  // size is tested first because size − 1 would wrap for an unsigned 0. Example: size 4096, a
  // 10-character prefix and a 4086-character rest give 4096 > 4095, so the path is refused rather
  // than cut.
  if (size == 0 || prefixLen + restLen > size - 1) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  memcpy(buf, _chrootPrefix, prefixLen);
  memcpy(buf + prefixLen, rest, restLen + 1);
  return buf;
}

FILE* s_fopen(const char* path, const char* mode) {
  Adjusted p(path);
  return p ? fopen(p.get(), mode) : nullptr;
}

int s_open(const char* path, int flags, mode_t mode, bool adjust) {
  Adjusted p(path, adjust);
  return p ? open(p.get(), flags, mode) : -1;
}

int s_stat(const char* path, struct stat64* st, bool adjust) {
  Adjusted p(path, adjust);
  return p ? stat64(p.get(), st) : -1;
}

int s_lstat(const char* path, struct stat64* st, bool adjust) {
  Adjusted p(path, adjust);
  return p ? lstat64(p.get(), st) : -1;
}

DIR* s_opendir(const char* path, bool adjust) {
  Adjusted p(path, adjust);
  return p ? opendir(p.get()) : nullptr;
}

int s_rename(const char* from, const char* to) {
  Adjusted f(from);
  Adjusted t(to);
  // Both rewrites must fit; when either fails, rename is skipped and errno is the ENAMETOOLONG set
  // by s_adjust_path.
  return f && t ? rename(f.get(), t.get()) : -1;
}

int s_chmod(const char* path, mode_t mode) {
  Adjusted p(path);
  return p ? chmod(p.get(), mode) : -1;
}

int s_chown(const char* path, uid_t uid, gid_t gid) {
  Adjusted p(path);
  return p ? chown(p.get(), uid, gid) : -1;
}

int s_mkdir(const char* path, mode_t mode) {
  Adjusted p(path);
  return p ? mkdir(p.get(), mode) : -1;
}

int s_access(const char* path, int mode) {
  Adjusted p(path);
  return p ? access(p.get(), mode) : -1;
}

namespace {

bool linkTargetExists(const char* from) {
  struct stat64 st;
  // stat follows symbolic links, so a `from` that is itself a dangling link counts as missing.
  if (s_stat(from, &st, true) == 0) return true;
  log(errno, "Unable to stat(%s) target for link", from);
  return false;
}

}  // namespace

int s_link(const char* from, const char* to) {
  if (!linkTargetExists(from)) return -1;
  Adjusted f(from);
  Adjusted t(to);
  if (!f || !t || link(f.get(), t.get()) != 0) {
    log(errno, "Unable to create link target: %s link: %s", from, to);
    return -1;
  }
  return 0;
}

int s_symlink(const char* from, const char* to) {
  if (!linkTargetExists(from)) return -1;
  Adjusted t(to);
  // Only the existence check sees the rewritten `from`; the link stores the caller's text
  // unchanged.
  if (!t || symlink(from, t.get()) != 0) {
    log(errno, "Unable to create link target: %s link: %s", from, to);
    return -1;
  }
  return 0;
}

// readdir_r is deprecated in glibc; readdir is safe for distinct streams, and
// the entry is copied out as readdir_r would.
int s_readdir_r(DIR* dir, struct dirent* entry, struct dirent** result) {
  *result = nullptr;
  // readdir reports end and error both as null, told apart only by errno: null with errno 0 is the
  // end (0 returned, *result null). The caller's errno is restored on every path.
  int saved = errno;
  errno = 0;
  struct dirent* d = readdir(dir);
  if (d == nullptr) {
    int err = errno;
    errno = saved;
    return err;
  }
  errno = saved;
  // Header fields are copied up to d_name, then the name is cut to fit `entry` with room for its
  // terminator.
  size_t nameLen = strnlen(d->d_name, sizeof entry->d_name - 1);
  memcpy(entry, d, offsetof(struct dirent, d_name));
  memcpy(entry->d_name, d->d_name, nameLen);
  entry->d_name[nameLen] = '\0';
  *result = entry;
  return 0;
}

int s_setTLM(const char* path, long long ms) {
  Adjusted p(path);
  if (!p) return -1;
  // Floor division, so that times before the epoch stay valid timespecs.
  long long seconds = ms / 1000;
  long long rest = ms % 1000;
  // Example: ms = −1500 gives seconds −1 and rest −500, corrected to seconds −2 and rest 500, i.e.
  // −1.5 s, which keeps tv_nsec in 0..999999999.
  if (rest < 0) {
    rest += 1000;
    seconds -= 1;
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(rest * 1000 * 1000);
  return utimensat(AT_FDCWD, p.get(), times, 0) == 0 ? 0 : -1;
}

int s_mkstemp(char* buf) {
  strcpy(buf, "/tmp/tessary.XXXXXXXX");
  return mkstemp(buf);
}

bool s_access(const char* path, int bits, uid_t uid, gid_t gid, const gid_t* groups) {
  struct stat64 st;
  if (s_stat(path, &st, true) != 0) return false;
  // A uid of 0 asking for execute alone passes without consulting the mode bits.
  if (bits == 1 && uid == 0) return true;
  // Example: bits 6 against mode 0640 gives other 0, owner 6, group 4; only the owning uid passes,
  // since the group bits lack write.
  unsigned want = static_cast<unsigned>(bits) & 7u;
  unsigned other = st.st_mode & 7u;
  unsigned owner = (st.st_mode >> 6) & 7u;
  unsigned group = (st.st_mode >> 3) & 7u;
  if ((other & want) == want) return true;
  if (uid == st.st_uid && (owner & want) == want) return true;
  // The group bits must grant everything asked before the primary gid or the 0-ended list is
  // compared; a null list is allowed.
  if ((group & want) != want) return false;
  if (gid == st.st_gid) return true;
  for (const gid_t* g = groups; g != nullptr && *g != 0; ++g)
    if (*g == st.st_gid) return true;
  return false;
}

int s_gethostname(char* buf, size_t size) {
  if (size == 0) return 0;
  if (gethostname(buf, size) != 0) buf[0] = '\0';
  // The last byte is forced to '\0' because gethostname may leave a cut name unterminated.
  buf[size - 1] = '\0';
  for (char* c = buf; *c != '\0'; ++c)
    *c = asciiLower(*c);
  return 0;
}

int s_gethostbyname(const char* name, struct hostent* ret, char* buf, size_t buflen,
                    struct hostent** result, int* h_errnop) {
  return gethostbyname_r(name, ret, buf, buflen, result, h_errnop);
}

int s_getservbyname(const char* name, const char* proto, struct servent* ret, char* buf,
                    size_t buflen, struct servent** result) {
  return getservbyname_r(name, proto, ret, buf, buflen, result);
}

int s_inet_ntoa(char* buf, struct in_addr addr) {
  unsigned char bytes[4];
  memcpy(bytes, &addr, 4);
  snprintf(buf, 16, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return 0;
}

int s_setnonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return -1;
  return fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int s_getSocketErrno() { return errno; }

char* s_strerror(int err, char* buf, size_t size) {
  if (size == 0) return buf;
  char scratch[256];
  // The GNU strerror_r: returns the text, which may or may not be `scratch`.
  const char* text = strerror_r(err, scratch, sizeof scratch);
  size_t len = strnlen(text, size - 1);
  memcpy(buf, text, len);
  buf[len] = '\0';
  return buf;
}

int s_getFileKind(char* buf, size_t size) {
  if (size > 0) snprintf(buf, size, "%s", "text/text");
  return 0;
}

long long s_fixFileTime(const time_t* t) { return static_cast<long long>(*t) * 1000; }

pthread_t _tessary_thread_id() { return pthread_self(); }

char* s_format_number(char* buf, long long n) {
  // Groups of the absolute value, computed unsigned so that LLONG_MIN works.
  unsigned long long magnitude =
      n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  unsigned groups[20];
  int count = 0;
  // The do-while gives 0 one group, "0". Example: 1234567 gives groups 567, 234, 1, printed "1"
  // then ",234" and ",567"; inner groups keep leading zeros, so 1000 prints "1,000".
  do {
    groups[count++] = static_cast<unsigned>(magnitude % 1000);
    magnitude /= 1000;
  } while (magnitude != 0 && count < 20);
  char* out = buf;
  if (n < 0) *out++ = '-';
  out += sprintf(out, "%u", groups[count - 1]);
  for (int i = count - 2; i >= 0; --i) out += sprintf(out, ",%03u", groups[i]);
  return buf;
}

void s_zeroPointer(void* p) {
  // memcpy stores the word without needing `p` to be aligned.
  uintptr_t marker = kZeroPointerMarker;
  memcpy(p, &marker, sizeof marker);
}

}  // namespace tessary
