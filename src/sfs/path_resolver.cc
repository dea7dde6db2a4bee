#include "sfs/path_resolver.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/os.h"

namespace tessary {
namespace {

// Links followed in one resolution, as the kernel allows.
constexpr int kMaxLinks = 40;
// openat2 answers EAGAIN when a rename elsewhere could have raced it.
constexpr int kKernelRetries = 8;

int sysOpenat2(int dirfd, const char* path, int flags, mode_t mode) {
  struct open_how how;
  memset(&how, 0, sizeof how);
  how.flags = static_cast<uint64_t>(flags) | O_CLOEXEC;
  // The kernel refuses a mode without O_CREAT or O_TMPFILE.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) how.mode = mode;
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0;; ++attempt) {
    long fd = syscall(SYS_openat2, dirfd, path, &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN || attempt == kKernelRetries) return static_cast<int>(fd);
  }
}

// The components of a path still to be walked, last one first, so that a
// link's target is pushed in front of the rest.
class Pending {
 public:
  explicit Pending(const char* path) { push(path); }
  void push(const char* path) {
    std::vector<std::string> parts;
    for (const char* p = path; *p != '\0';) {
      const char* end = strchrnul(p, '/');
      if (end != p && !(end - p == 1 && *p == '.')) parts.emplace_back(p, end);
      p = *end == '/' ? end + 1 : end;
    }
    _parts.insert(_parts.end(), parts.rbegin(), parts.rend());
  }
  bool empty() const { return _parts.empty(); }
  std::string pop() {
    std::string part = std::move(_parts.back());
    _parts.pop_back();
    return part;
  }

 private:
  std::vector<std::string> _parts;
};

// Descriptors a walk keeps open: those of the deepest directories, so that
// a deep path does not use up the process's descriptors.
constexpr size_t kOpenDirs = 32;

// The directories walked so far, the root first; each with its name in the
// one before it. ".." goes back one step, never past the root. A ".." that
// climbs above the directories still held reopens its directory from the
// root by the names walked, none of them followed as a link, so it stays
// inside the root (or fails when the tree changed meanwhile).
class DirStack {
 public:
  explicit DirStack(int rootFd) : _root(rootFd) { _dirs.push_back({UniqueFd(), {}}); }
  int top() const { return _dirs.size() == 1 ? _root : _dirs.back().fd.get(); }
  void push(UniqueFd fd, std::string name) {
    _dirs.push_back({std::move(fd), std::move(name)});
    if (_dirs.size() > kOpenDirs + 1) _dirs[_dirs.size() - 1 - kOpenDirs].fd.reset();
  }
  // 0 or an errno value.
  int up() {
    if (_dirs.size() > 1) _dirs.pop_back();
    return reopenTopIfClosed();
  }
  void toRoot() { _dirs.resize(1); }
  // The walk ended on a directory: where it is held and under which name.
  int finish(PathLocation* out) {
    if (_dirs.size() > 1) {
      out->name = std::move(_dirs.back().name);
      _dirs.pop_back();
      if (int err = reopenTopIfClosed(); err != 0) return err;
    } else {
      out->name.clear();
    }
    out->dir.reset(fcntl(top(), F_DUPFD_CLOEXEC, 0));
    return out->dir.valid() ? 0 : errno;
  }

 private:
  int reopenTopIfClosed() {
    if (_dirs.size() == 1 || _dirs.back().fd.valid()) return 0;
    UniqueFd held;
    int dir = _root;
    for (size_t i = 1; i < _dirs.size(); ++i) {
      int fd = openat(dir, _dirs[i].name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return errno;
      held.reset(fd);
      dir = fd;
    }
    _dirs.back().fd = std::move(held);
    return 0;
  }

  struct Dir {
    UniqueFd fd;  // empty for the root (borrowed) and for directories let go
    std::string name;
  };
  int _root;
  std::vector<Dir> _dirs;
};

// Reads the link `name` in `dir` into a string; 0 or an errno value.
int readLinkAt(int dir, const char* name, std::string* target) {
  char buf[kMaxPath];
  ssize_t n = readlinkat(dir, name, buf, sizeof buf);
  if (n < 0) return errno;
  if (static_cast<size_t>(n) >= sizeof buf) return ENAMETOOLONG;
  if (n == 0) return ENOENT;
  target->assign(buf, static_cast<size_t>(n));
  return 0;
}

// Follows the link `name` in the current directory: its target is walked
// next, from the root when it is absolute. 0 or an errno value.
int followLink(DirStack* dirs, Pending* pending, const std::string& name, int* links) {
  if (++*links > kMaxLinks) return ELOOP;
  std::string target;
  if (int err = readLinkAt(dirs->top(), name.c_str(), &target); err != 0) {
    return err == EINVAL ? ENOTDIR : err;  // no longer a link: swapped while we looked
  }
  if (target[0] == '/') dirs->toRoot();
  pending->push(target.c_str());
  return 0;
}

// Steps into the directory `name`, following it when it is a link.
int stepInto(DirStack* dirs, Pending* pending, const std::string& name, int* links) {
  int fd = openat(dirs->top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  UniqueFd held(fd);
  struct stat64 st;
  if (fstat64(fd, &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return followLink(dirs, pending, name, links);
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  dirs->push(std::move(held), name);
  return 0;
}

}  // namespace

PathResolver::Mode PathResolver::bestMode() {
  static const Mode mode = [] {
    int fd = sysOpenat2(AT_FDCWD, "/", O_PATH | O_DIRECTORY, 0);
    if (fd >= 0) {
      ::close(fd);
      return Mode::kKernel;
    }
    return Mode::kWalk;
  }();
  return mode;
}

int PathResolver::locate(const char* path, PathLocation* out) const {
  if (*path == '\0') return ENOENT;
  if (strlen(path) >= kMaxPath) return ENAMETOOLONG;
  if (_mode == Mode::kWalk) return walkLocate(path, out);

  // Split off the last component; a path ending in "." or ".." (or naming
  // the root) needs the walk, which knows the names of the directories.
  std::string dir(path);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  size_t slash = dir.rfind('/');
  std::string name = slash == std::string::npos ? dir : dir.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name == "/") return walkLocate(path, out);
  dir.resize(slash == std::string::npos ? 0 : slash + 1);
  int fd = sysOpenat2(_rootFd, dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY, 0);
  if (fd < 0) return errno == EAGAIN ? walkLocate(path, out) : errno;
  out->dir.reset(fd);
  out->name = std::move(name);
  return 0;
}

int PathResolver::open(const char* path, int flags, mode_t mode) const {
  if (*path == '\0') {
    errno = ENOENT;
    return -1;
  }
  if (strlen(path) >= kMaxPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  if (_mode == Mode::kWalk) return walkOpen(path, flags, mode);
  int fd = sysOpenat2(_rootFd, path, flags, mode);
  if (fd < 0 && errno == EAGAIN) return walkOpen(path, flags, mode);
  return fd;
}

int PathResolver::walkLocate(const char* path, PathLocation* out) const {
  DirStack dirs(_rootFd);
  Pending pending(path);
  int links = 0;
  while (!pending.empty()) {
    std::string name = pending.pop();
    if (name == "..") {
      if (int err = dirs.up(); err != 0) return err;
      continue;
    }
    if (pending.empty()) {
      out->dir.reset(fcntl(dirs.top(), F_DUPFD_CLOEXEC, 0));
      if (!out->dir.valid()) return errno;
      out->name = std::move(name);
      return 0;
    }
    if (int err = stepInto(&dirs, &pending, name, &links); err != 0) return err;
  }
  return dirs.finish(out);
}

int PathResolver::walkOpen(const char* path, int flags, mode_t mode) const {
  DirStack dirs(_rootFd);
  Pending pending(path);
  int links = 0;
  const bool follow = (flags & O_NOFOLLOW) == 0;
  while (!pending.empty()) {
    std::string name = pending.pop();
    if (name == "..") {
      if (int err = dirs.up(); err != 0) {
        errno = err;
        return -1;
      }
    } else if (!pending.empty()) {
      if (int err = stepInto(&dirs, &pending, name, &links); err != 0) {
        errno = err;
        return -1;
      }
    } else {
      int fd = openat(dirs.top(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
      if (!follow) return fd;
      // O_NOFOLLOW refuses a link with ELOOP, except with O_PATH, which
      // opens the link itself.
      if (fd >= 0 && (flags & O_PATH) != 0) {
        struct stat64 st;
        if (fstat64(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
          ::close(fd);
          fd = -1;
          errno = ELOOP;
        }
      }
      // A link refused with O_DIRECTORY shows as ENOTDIR.
      if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
      const int refused = errno;
      if (int err = followLink(&dirs, &pending, name, &links); err != 0) {
        errno = err == ENOTDIR ? refused : err;  // ENOTDIR: not a link after all
        return -1;
      }
    }
  }
  // The path ended on a directory reached by "..", a link or the root.
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
    errno = EEXIST;
    return -1;
  }
  return openat(dirs.top(), ".", (flags & ~O_CREAT) | O_CLOEXEC, mode);
}

}  // namespace tessary
