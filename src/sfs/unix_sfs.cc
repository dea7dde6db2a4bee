/*
 * Implements the store over Linux system calls. Most operations turn a path into a directory
 * descriptor plus a final name (locate) or into an opened descriptor (openPath), then call the
 * matching *at function. Under a root, PathResolver resolves every path from the root descriptor
 * instead of the path being joined as text. prepare and rootFor decide the form: without adjust or
 * any root the path is used as given, and with allowLinksOutOfRoot it goes to the kernel as text.
 * Public methods record a failure once through setError; helpers such as readLinkAt and
 * removeEntry return an errno value instead.
 */
#include "sfs/unix_sfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/error_codes.h"
#include "core/log.h"
#include "core/os.h"
#include "security/creds.h"
#include "sfs/sfs_errors.h"
#include "sfs/unix_file.h"

namespace tessary {
namespace {

constexpr char kHome[] = "${HOME}/";
// Directory entries whose removal a concurrent writer can outpace: a
// directory is read again this many times before its removal gives up.
constexpr int kRemovePasses = 3;

// Copies `text` into `out` (terminated); false when it does not fit.
bool copyOut(const std::string& text, char* out, unsigned len) {
  // Needs room for the terminator: a 10-character text fits only when len is 11 or more.
  if (text.size() >= len) return false;
  memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Closes a directory stream and its descriptor.
struct DirFree {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirFree>;

// Removes the entry `name` of `dir` and, for a directory, everything below
// it, never following a link. `type` is the entry's d_type when known.
// 0 or an errno value.
int removeEntry(int dir, const char* name, unsigned char type) {
  // A known non-directory is unlinked directly; DT_UNKNOWN and directories take the directory path
  // below.
  if (type != DT_DIR && type != DT_UNKNOWN) {
    if (unlinkat(dir, name, 0) == 0) return 0;
    if (errno != EISDIR) return errno;  // EISDIR: replaced by a directory meanwhile
  }
  // With O_NOFOLLOW a link fails (ELOOP or ENOTDIR) instead of being entered and is then unlinked
  // as an entry, so removal never leaves the tree through a link.
  int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOTDIR && errno != ELOOP) return errno;
    return unlinkat(dir, name, 0) == 0 ? 0 : errno;  // not a directory (any more)
  }
  DirHandle stream(fdopendir(fd));
  if (!stream) {
    int err = errno;
    ::close(fd);
    return err;
  }
  for (int pass = 0;; ++pass) {
    for (;;) {
      // Cleared so that a null from readdir can tell the end of the stream (errno 0) from a read
      // failure.
      errno = 0;
      struct dirent* entry = readdir(stream.get());
      if (entry == nullptr) {
        if (errno != 0) return errno;
        break;
      }
      const char* child = entry->d_name;
      if (strcmp(child, ".") == 0 || strcmp(child, "..") == 0) continue;
      // Recursing through the stream's own descriptor keeps each level relative to its parent,
      // never to a path text.
      if (int err = removeEntry(dirfd(stream.get()), child, entry->d_type); err != 0) return err;
    }
    if (unlinkat(dir, name, AT_REMOVEDIR) == 0) return 0;
    // Entries added during a pass leave the directory non-empty, so it is rewound and emptied
    // again. After kRemovePasses removal attempts in total, ENOTEMPTY is returned.
    if (errno != ENOTEMPTY || pass + 1 == kRemovePasses) return errno;
    rewinddir(stream.get());
  }
}

// Changes the mode of what an O_PATH descriptor refers to: fchmodat2 on
// the descriptor itself where the kernel has it, else through /proc.
int chmodByFd(int fd, mode_t mode) {
#ifndef SYS_fchmodat2
  constexpr long SYS_fchmodat2 = 452;
#endif
  if (syscall(SYS_fchmodat2, fd, "", mode, AT_EMPTY_PATH) == 0) return 0;
  // Only these answers, which say the call or its use here is unsupported, fall back to /proc; any
  // other failure returns -1 with errno set.
  if (errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return -1;
  char proc[64];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  return ::chmod(proc, mode);
}

// Splits a path into its components ("" and "." dropped).
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  // Using <= lets a trailing '/' or an empty path end cleanly once at passes the end; "/a//./b/"
  // gives {"a","b"}.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at && path.compare(at, end - at, ".") != 0) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += "/" + parts[i];
  // Only the first count parts are joined: none gives "/", and {"a","b"} gives "/a/b".
  return text.empty() ? "/" : text;
}

// Links expanded by realPath before it gives up.
constexpr int kMaxRealPathWalks = 30;

}  // namespace

// Each store gets a fresh error id; PathResolver::bestMode picks the resolution mode unless create
// forces walking.
UnixSfs::UnixSfs(bool shared)
    : _id(SfsErrors::newStoreId()), _shared(shared), _mode(PathResolver::bestMode()) {}

UnixSfs::~UnixSfs() = default;

UnixSfs* UnixSfs::create(const char* root, Options options) {
  auto* sfs = new UnixSfs(false);
  sfs->_options = options;
  if (options.forceWalk) sfs->_mode = PathResolver::Mode::kWalk;
  // The count of 1 belongs to the caller; a failed chroot drops it again, which deletes the store.
  sfs->addLock();
  if (sfs->chroot(root) != 0) {
    // Read while the store still exists; the caller gets only null, so the number travels in
    // errno.
    int err = sfs->getLastError();
    Sfs::dispose(sfs);
    errno = err;
    return nullptr;
  }
  return sfs;
}

int UnixSfs::setError(int posix, int code) {
  SfsErrors::record(_id, posix, code);
  errno = posix;
  return -1;
}

int UnixSfs::getLastError() { return SfsErrors::lastPosix(_id); }
int UnixSfs::getTessaryError() { return SfsErrors::lastCode(_id); }
const char* UnixSfs::getErrorString() { return SfsErrors::lastText(_id); }
const char* UnixSfs::getChroot() { return _root.empty() ? nullptr : _root.c_str(); }

int UnixSfs::chroot(const char* root) {
  if (_shared) return setError(EPERM);
  if (root == nullptr || *root == '\0') return setError(EINVAL);
  if (strlen(root) >= kMaxPath) return setError(ENAMETOOLONG);
  // The root is kept as an O_PATH directory descriptor; confined paths are resolved from it, not
  // from the text in _root.
  int fd = ::open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return setError(errno);
  _rootFd.reset(fd);
  _root = root;
  while (_root.size() > 1 && _root.back() == '/') _root.pop_back();
  return 0;
}

const char* UnixSfs::adjustForChroot(char* buf, unsigned len, const char* path) {
  if (_root.empty() || path[0] != '/') return path;
  if (path[1] == '/') ++path;
  const char* root = _root == "/" ? "" : _root.c_str();
  // Example: root "/srv/x" and "//a/b" give "/srv/x/a/b"; root "/" adds nothing, so "/a" stays
  // "/a".
  int n = snprintf(buf, len, "%s%s", root, path);
  if (n < 0 || static_cast<unsigned>(n) >= len) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  return buf;
}

int UnixSfs::rootFor(bool adjust, UniqueFd* holder, int* rootFd) {
  *rootFd = -1;
  if (!adjust) return 0;
  if (_rootFd.valid()) {
    *rootFd = _rootFd.get();
    return 0;
  }
  // The OS layer's prefix stands for the root of a store without one of its
  // own: it is applied here, once, and never by the OS layer as well.
  const char* prefix = s_get_chroot_path();
  if (prefix == nullptr) return 0;
  // Opened per call into the caller's holder, which closes it when the caller's scope ends.
  holder->reset(::open(prefix, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!holder->valid()) return errno;
  *rootFd = holder->get();
  return 0;
}

int UnixSfs::prepare(const char* path, bool adjust, Prepared* out) {
  if (path == nullptr) return EINVAL;
  out->path = path;
  if (int err = rootFor(adjust, &out->rootHolder, &out->rootFd); err != 0) return err;
  // Links may lead out of the root here, so the path goes to the kernel as text (root-prefixed by
  // adjustForChroot when the store has a root) instead of being resolved under the root
  // descriptor.
  if (out->rootFd >= 0 && _options.allowLinksOutOfRoot) {
    char buf[kMaxPath];
    const char* text = adjustForChroot(buf, sizeof buf, path);
    if (text == nullptr) return ENAMETOOLONG;
    out->text = text;
    out->path = out->text.c_str();
    out->rootFd = -1;
  }
  if (out->rootFd < 0 && strlen(out->path) >= kMaxPath) return ENAMETOOLONG;
  return 0;
}

int UnixSfs::locate(const char* path, bool adjust, Target* out) {
  if (int err = prepare(path, adjust, &out->prepared); err != 0) return err;
  if (out->prepared.rootFd < 0) {
    out->dir = AT_FDCWD;
    out->name = out->prepared.path;
    return 0;
  }
  PathResolver resolver(out->prepared.rootFd, _mode);
  // dir is borrowed from out->location, so it is valid only while out lives; callers check isRoot
  // before acting on the name.
  if (int err = resolver.locate(out->prepared.path, &out->location); err != 0) return err;
  out->dir = out->location.dir.get();
  out->name = out->location.name.c_str();
  out->isRoot = out->location.isRoot();
  return 0;
}

int UnixSfs::openPath(const char* path, bool adjust, int flags, mode_t mode) {
  Prepared prepared;
  if (int err = prepare(path, adjust, &prepared); err != 0) {
    errno = err;
    return -1;
  }
  if (prepared.rootFd < 0) return ::open(prepared.path, flags | O_CLOEXEC, mode);
  return PathResolver(prepared.rootFd, _mode).open(prepared.path, flags, mode);
}

int UnixSfs::expandSpecialDirectory(const char* in, char* out, unsigned len) {
  if (len == 0) return setError(EINVAL);
  out[0] = '\0';
  std::string text;
  // Only a leading "${HOME}/" is expanded; "${HOME}" alone or in the middle is copied unchanged.
  if (strncmp(in, kHome, sizeof kHome - 1) != 0) {
    text = in;
  } else {
    std::vector<char> buf(1024);
    struct passwd entry;
    struct passwd* found = nullptr;
    // The account database is asked through the credential helper, like
    // every account question of the process.
    for (;;) {
      errno = 0;
      if (s_getpwuid_r(geteuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr) break;
      // ERANGE means buf was too small, so it is doubled from 1024 bytes up to 1 MiB; anything
      // else, including no entry found, becomes ENOENT.
      if (errno != ERANGE || buf.size() >= (1u << 20)) return setError(ENOENT);
      buf.resize(buf.size() * 2);
    }
    // in + 7 keeps the slash: "${HOME}/docs" with home "/home/u" gives "/home/u/docs".
    text = std::string(found->pw_dir) + (in + sizeof kHome - 2);
  }
  if (!copyOut(text, out, len)) return setError(ENAMETOOLONG);
  return 0;
}

int UnixSfs::lstat(const char* path, struct stat64* st, bool adjust) {
  Target at;
  if (int err = locate(path, adjust, &at); err != 0) return setError(err);
  // The root is stat'ed through the located descriptor itself with AT_EMPTY_PATH, as there is no
  // name to pass.
  int rc = at.isRoot ? fstatat64(at.dir, "", st, AT_EMPTY_PATH)
                     : fstatat64(at.dir, at.name, st, AT_SYMLINK_NOFOLLOW);
  return rc == 0 ? 0 : setError(errno);
}

int UnixSfs::stat(const char* path, struct stat64* st, bool adjust) {
  // No O_NOFOLLOW is asked for, so unlike lstat a final link is followed.
  UniqueFd fd(openPath(path, adjust, O_PATH, 0));
  if (!fd.valid()) return setError(errno);
  return fstat64(fd.get(), st) == 0 ? 0 : setError(errno);
}

int UnixSfs::opendir(const char* path, SfsDirectory** out, bool adjust) {
  *out = nullptr;
  int fd = openPath(path, adjust, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return setError(errno);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    int err = errno;
    ::close(fd);
    return setError(err);
  }
  *out = new UnixDirectory(dir);
  return 0;
}

int UnixSfs::readLink(const char* path, char* buf, unsigned size, bool adjust) {
  if (size == 0) return setError(EINVAL);
  // readLinkAt returns an errno value without recording it, so realPath can treat EINVAL as "not a
  // link" without leaving an error behind.
  int err = readLinkAt(path, adjust, buf, size);
  return err == 0 ? 0 : setError(err);
}

int UnixSfs::readLinkAt(const char* path, bool adjust, char* buf, unsigned size) {
  buf[0] = '\0';
  Target at;
  if (int err = locate(path, adjust, &at); err != 0) return err;
  if (at.isRoot) return EINVAL;  // the root is a directory
  ssize_t n = readlinkat(at.dir, at.name, buf, size);
  if (n < 0) return errno;
  // readlinkat neither terminates nor reports truncation: a result that fills all of buf may be
  // cut, so it fails, and one byte always stays free for the terminator.
  if (static_cast<size_t>(n) >= size) {
    buf[0] = '\0';
    return ENAMETOOLONG;
  }
  buf[n] = '\0';
  return 0;
}

int UnixSfs::realPath(char* out, unsigned len, const char* base, const char* link, bool adjust) {
  log(_debug_io, kDebug, 0, 0, "link relpath: base = %s, link = %s", base != nullptr ? base : "",
      link != nullptr ? link : "");
  if (len > 0) out[0] = '\0';
  std::string candidate;
  if (link == nullptr) {
    // No link canonicalizes base; an absolute link replaces it; a relative link is read against
    // base's directory, so base "/d/l" with link "../x" gives "/d/../x".
    candidate = base != nullptr ? base : "";
  } else if (link[0] == '/') {
    candidate = link;
  } else {
    std::string dir = base != nullptr ? base : "";
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "/" : dir.substr(0, slash + 1);
    candidate = dir + link;
    log(_debug_io, kDebug, 0, 0, "relative link = %s", candidate.c_str());
  }
  if (candidate.empty() || candidate[0] != '/') return setError(EINVAL);

  // In a confined store ".." stops at the root, as resolution does.
  UniqueFd holder;
  int rootFd;
  if (int err = rootFor(adjust, &holder, &rootFd); err != 0) return setError(err);
  const bool confined = rootFd >= 0 && !_options.allowLinksOutOfRoot;

  // The components still to walk, next one last. A link's target goes in
  // front of the rest; the part already resolved holds no link, so only an
  // absolute target starts again from "/".
  std::vector<std::string> pending = components(candidate);
  std::reverse(pending.begin(), pending.end());
  std::vector<std::string> resolved;
  size_t resolvedLength = 0;
  int expansions = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == "..") {
      if (!resolved.empty()) {
        // resolvedLength tracks the joined text's length, one slash per component, so the limit is
        // checked without joining.
        resolvedLength -= resolved.back().size() + 1;
        resolved.pop_back();
      } else if (!confined) {
        return setError(ENOENT);
      }
      continue;
    }
    resolvedLength += part.size() + 1;
    resolved.push_back(std::move(part));
    if (resolvedLength >= kMaxPath) return setError(ENAMETOOLONG);
    // One readlink both checks the component (missing, not a directory,
    // no access: the error lstat would give) and reads it when it is a
    // link; anything else answers EINVAL.
    const std::string now = joined(resolved, resolved.size());
    char target[kMaxPath];
    // Each prefix is checked once as it is added: "/d/../x" checks "/d", drops it at "..", then
    // checks "/x".
    if (int err = readLinkAt(now.c_str(), adjust, target, sizeof target); err != 0) {
      if (err == EINVAL) continue;
      return setError(err);
    }
    // The 30th expansion fails with ELOOP, so link cycles end.
    if (++expansions >= kMaxRealPathWalks) return setError(ELOOP);
    // The link's own name leaves the resolved part; a relative target then continues from its
    // directory, an absolute one from "/".
    resolvedLength -= resolved.back().size() + 1;
    resolved.pop_back();
    if (target[0] == '/') {
      resolved.clear();
      resolvedLength = 0;
    }
    std::vector<std::string> parts = components(target);
    if (pending.size() + parts.size() > kMaxPath) return setError(ENAMETOOLONG);
    // The target's components go in reversed, so they are walked in order before the rest.
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  }
  if (!copyOut(joined(resolved, resolved.size()), out, len)) return setError(ENAMETOOLONG);
  return 0;
}

int UnixSfs::isSameFileSystem(const char* a, const char* b, bool adjust) {
  struct stat64 sa, sb;
  if (stat(a, &sa, adjust) != 0 || stat(b, &sb, adjust) != 0) return -1;
  return sa.st_dev == sb.st_dev ? 1 : 0;
}

int UnixSfs::open(const char* path, SfsFile** out, int flags, int mode, bool adjust) {
  *out = nullptr;
  const int access = flags & O_ACCMODE;
  // A writing create with mode 0 is refused before any path work; a read-only create is let
  // through.
  if (access != O_RDONLY && (flags & O_CREAT) != 0 && mode == 0) {
    log(_debug_io, kError, 0, 0, "Logic error: cannot open file with O_CREAT and no perms");
    return setError(EINVAL);
  }
  const bool follow = (flags & kFollowLinks) != 0;
  // kFollowLinks is the store's own flag and is removed before the flags reach the kernel.
  flags &= ~kFollowLinks;
  Prepared prepared;
  if (int err = prepare(path, adjust, &prepared); err != 0) return setError(err);
  // A confined write or create does not go through a link in the last
  // component: the link may have been planted to aim it at another file.
  const bool rooted = prepared.rootFd >= 0 || !prepared.text.empty();
  if (rooted && !follow && (access != O_RDONLY || (flags & O_CREAT) != 0)) flags |= O_NOFOLLOW;
  flags |= O_LARGEFILE;
  int fd = prepared.rootFd < 0
               ? ::open(prepared.path, flags | O_CLOEXEC, static_cast<mode_t>(mode))
               : PathResolver(prepared.rootFd, _mode).open(prepared.path, flags, static_cast<mode_t>(mode));
  if (fd < 0) return setError(errno);
  *out = new UnixFile(this, fd, access == O_WRONLY || access == O_RDWR,
                      access == O_RDONLY || access == O_RDWR);
  return 0;
}

Acl* UnixSfs::getAcl(const char*, struct stat64*, bool) {
  // posix 0 makes the text come from the directory code's description instead of the system's.
  setError(0, kErrNotImplemented);
  return nullptr;
}

int UnixSfs::removePath(const char* path, bool adjust) {
  Target at;
  if (int err = locate(path, adjust, &at); err != 0) return setError(err);
  if (at.isRoot) return setError(EBUSY);  // the root itself stays
  // DT_UNKNOWN makes removeEntry probe for a directory first, since the type is not known here.
  if (int err = removeEntry(at.dir, at.name, DT_UNKNOWN); err != 0) return setError(err);
  return 0;
}

int UnixSfs::mkdir(const char* path, int mode, bool adjust, bool okIfExists) {
  Target at;
  if (int err = locate(path, adjust, &at); err != 0) return setError(err);
  // For the root, mkdirat is skipped and the root goes straight to the exists check.
  if (!at.isRoot && mkdirat(at.dir, at.name, static_cast<mode_t>(mode)) == 0) return 0;
  if (!at.isRoot && errno != EEXIST) return setError(errno);
  if (!okIfExists) return setError(EEXIST);
  // Accepted when it is a directory, or a link to one (inside the root).
  UniqueFd dir(openPath(path, adjust, O_PATH | O_DIRECTORY, 0));
  // A non-directory in the way reports EEXIST; other failures, such as a dangling link, keep their
  // own number.
  if (!dir.valid()) return setError(errno == ENOTDIR ? EEXIST : errno);
  return 0;
}

int UnixSfs::mkdirPath(const char* path, int mode, bool adjust) {
  if (path == nullptr) return setError(EINVAL);
  std::string text(path);
  if (text.size() >= kMaxPath) return setError(ENAMETOOLONG);
  // Each prefix ending at a slash is made in turn, starting after a leading '/': "/a/b/c" makes
  // "/a", "/a/b", then "/a/b/c".
  for (size_t slash = text.find('/', 1); slash != std::string::npos;
       slash = text.find('/', slash + 1)) {
    // A doubled slash would repeat the previous prefix, so it is skipped: "/a//b" makes "/a" once.
    if (text[slash - 1] == '/') continue;
    if (mkdir(text.substr(0, slash).c_str(), mode, adjust, true) != 0) return -1;
  }
  return mkdir(text.c_str(), mode, adjust, true);
}

int UnixSfs::unlink(const char* path, bool adjust) {
  Target at;
  if (int err = locate(path, adjust, &at); err != 0) return setError(err);
  if (at.isRoot) return setError(EBUSY);
  return unlinkat(at.dir, at.name, 0) == 0 ? 0 : setError(errno);
}

int UnixSfs::symlink(const char* target, const char* link, bool adjust) {
  if (target == nullptr) return setError(EINVAL);
  Target at;
  if (int err = locate(link, adjust, &at); err != 0) return setError(err);
  if (at.isRoot) return setError(EEXIST);
  return symlinkat(target, at.dir, at.name) == 0 ? 0 : setError(errno);
}

int UnixSfs::rename(const char* from, const char* to, bool adjust) {
  Target a, b;
  if (int err = locate(from, adjust, &a); err != 0) return setError(err);
  if (int err = locate(to, adjust, &b); err != 0) return setError(err);
  // Both ends are located before either is used; the move itself is one renameat between the two
  // directory descriptors.
  if (a.isRoot || b.isRoot) return setError(EBUSY);
  return renameat(a.dir, a.name, b.dir, b.name) == 0 ? 0 : setError(errno);
}

int UnixSfs::link(const char* from, const char* to, bool adjust) {
  Target a, b;
  if (int err = locate(from, adjust, &a); err != 0) return setError(err);
  if (int err = locate(to, adjust, &b); err != 0) return setError(err);
  if (a.isRoot) return setError(EPERM);
  if (b.isRoot) return setError(EEXIST);
  return linkat(a.dir, a.name, b.dir, b.name, 0) == 0 ? 0 : setError(errno);
}

int UnixSfs::chown(const char* path, uid_t uid, gid_t gid, bool adjust) {
  // A link is given away itself, never the file it points to.
  Target at;
  if (int err = locate(path, adjust, &at); err != 0) return setError(err);
  int rc = at.isRoot ? fchownat(at.dir, "", uid, gid, AT_EMPTY_PATH)
                     : fchownat(at.dir, at.name, uid, gid, AT_SYMLINK_NOFOLLOW);
  return rc == 0 ? 0 : setError(errno);
}

int UnixSfs::chmod(const char* path, int mode, bool adjust) {
  // Opened without O_NOFOLLOW, so the mode goes to what a final link names, while chown above
  // changes the link itself.
  UniqueFd fd(openPath(path, adjust, O_PATH, 0));
  if (!fd.valid()) return setError(errno);
  return chmodByFd(fd.get(), static_cast<mode_t>(mode)) == 0 ? 0 : setError(errno);
}

int UnixSfs::access(const char* path, int mode, bool adjust) {
  UniqueFd fd(openPath(path, adjust, O_PATH, 0));
  if (!fd.valid()) return setError(errno);
  return faccessat(fd.get(), "", mode, AT_EMPTY_PATH) == 0 ? 0 : setError(errno);
}

int UnixSfs::setTLM(const char* path, int64_t ms, bool adjust) {
  Target at;
  if (int err = locate(path, adjust, &at); err != 0) return setError(err);
  int64_t seconds = ms / 1000;
  int64_t rest = ms % 1000;
  // Example: ms = -1500 gives seconds -1 and rest -500, corrected to -2 s plus 500 ms, since
  // tv_nsec must not be negative.
  if (rest < 0) {  // before 1970: the nanoseconds still count forward
    rest += 1000;
    --seconds;
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(rest * 1000000);
  if (at.isRoot) {
    // For the root, "." of the located directory is opened and its time is set through that
    // descriptor, as there is no name for utimensat.
    UniqueFd dir(openat(at.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return setError(errno);
    return futimens(dir.get(), times) == 0 ? 0 : setError(errno);
  }
  // AT_SYMLINK_NOFOLLOW sets a link's own time, not its target's.
  return utimensat(at.dir, at.name, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : setError(errno);
}

}  // namespace tessary
