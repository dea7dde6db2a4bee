// Recursive removal and change of owner.
//
// Both walk the tree by directory descriptor: every directory is opened with
// openat(O_NOFOLLOW | O_DIRECTORY) relative to its parent's descriptor, and
// every entry is examined and acted on relative to its directory's
// descriptor (fstatat, unlinkat, fchownat with AT_SYMLINK_NOFOLLOW). A
// directory swapped for a symbolic link during the walk is therefore never
// entered, and a link inside the tree is removed or re-owned itself, never its
// target. The walk is iterative: its state lives on the heap, one frame per
// level (a descriptor and the entry names of that directory), and its depth
// is bounded by the 4095-character limit on the path it reports.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/error_codes.h"
#include "core/os.h"

namespace tessary {

namespace {

// Directory error codes.

int statFailureCode(int err) {
  if (err == EPERM) return kErrPermissionDenied;
  if (err == ENOENT || err == EEXIST) return kErrObjectNotFound;
  return kErrSystemFailed;
}

int directoryFailureCode(int err) { return err == EPERM ? kErrPermissionDenied : kErrSystemFailed; }

int fileFailureCode(int err) {
  if (err == EPERM) return kErrPermissionDenied;
  if (err == ENOENT) return kErrObjectNotFound;
  return kErrSystemFailed;
}

// What a walk does to the objects it meets.
class TreeAction {
 public:
  virtual ~TreeAction() = default;
  // A non-directory `name` in the directory `dirFd`; `shown` is its path for
  // messages. Returns 0 or a code.
  virtual int onFile(int dirFd, const char* name, const std::string& shown) = 0;
  // A directory whose entries are all done: `fd` is the directory, `name` its
  // name in `parentFd`.
  virtual int onDirectoryDone(int parentFd, const char* name, int fd, const std::string& shown) = 0;
  // Whether a failed lstat is logged.
  virtual bool logsStatFailure() const = 0;
};

// One open directory of the walk.
class Frame {
 public:
  Frame(int fd, std::string name, std::string shown)
      : _fd(fd), _name(std::move(name)), _shown(std::move(shown)) {}
  ~Frame() {
    if (_fd >= 0) close(_fd);
  }
  Frame(Frame&& other) noexcept
      : _fd(std::exchange(other._fd, -1)),
        _name(std::move(other._name)),
        _shown(std::move(other._shown)),
        _entries(std::move(other._entries)),
        _next(other._next) {}
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  Frame& operator=(Frame&&) = delete;

  // Reads every entry name but "." and ".." through a second descriptor, so
  // that no stream stays open while the walk goes deeper. False with errno on
  // failure.
  bool readEntries() {
    int dupFd = dup(_fd);
    if (dupFd < 0) return false;
    DIR* dir = fdopendir(dupFd);
    if (dir == nullptr) {
      int err = errno;
      close(dupFd);
      errno = err;
      return false;
    }
    errno = 0;
    while (struct dirent* d = readdir(dir)) {
      if (strcmp(d->d_name, ".") != 0 && strcmp(d->d_name, "..") != 0)
        _entries.emplace_back(d->d_name);
      errno = 0;
    }
    int err = errno;
    closedir(dir);
    errno = err;
    return err == 0;
  }

  int fd() const { return _fd; }
  const std::string& name() const { return _name; }
  const std::string& shown() const { return _shown; }
  bool done() const { return _next == _entries.size(); }
  const std::string& nextEntry() { return _entries[_next++]; }

 private:
  int _fd;
  std::string _name;
  std::string _shown;
  std::vector<std::string> _entries;
  size_t _next = 0;
};

enum class Failed { kOpen, kRmdir, kUnlink, kChownDirectory, kChownFile };

// Logs with the fixed texts and the system error.
void logFailure(int err, Failed what, const std::string& shown) {
  const char* path = shown.c_str();
  switch (what) {
    case Failed::kOpen:
      log(err, "Unable to open directory %s", path);
      break;
    case Failed::kRmdir:
      log(err, "Unable to rmdir (remove) directory: %s", path);
      break;
    case Failed::kUnlink:
      log(err, "Unable to unlink (remove) file: %s", path);
      break;
    case Failed::kChownDirectory:
      log(err, "Unable to chown directory: %s", path);
      break;
    case Failed::kChownFile:
      log(err, "Unable to chown file: %s", path);
      break;
  }
}

// Opens the directory `name` of `parentFd` without following a link. -1 with
// errno on failure.
int openDirectory(int parentFd, const char* name) {
  return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Walks the tree at `path` (already rewritten), children first.
int walkTree(const char* path, TreeAction& action) {
  struct stat64 st;
  if (fstatat64(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    int err = errno;
    if (action.logsStatFailure()) logFailure(err, Failed::kOpen, path);
    return statFailureCode(err);
  }
  std::string top(path);
  if (!S_ISDIR(st.st_mode)) return action.onFile(AT_FDCWD, path, top);

  std::vector<Frame> frames;
  int topFd = openDirectory(AT_FDCWD, path);
  if (topFd < 0) {
    int err = errno;
    logFailure(err, Failed::kOpen, top);
    return directoryFailureCode(err);
  }
  frames.emplace_back(topFd, top, top);
  if (!frames.back().readEntries()) {
    int err = errno;
    logFailure(err, Failed::kOpen, top);
    return directoryFailureCode(err);
  }

  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.done()) {
      int parentFd = frames.size() > 1 ? frames[frames.size() - 2].fd() : AT_FDCWD;
      int rc = action.onDirectoryDone(parentFd, frame.name().c_str(), frame.fd(), frame.shown());
      frames.pop_back();
      if (rc != 0) return rc;
      continue;
    }
    std::string name = frame.nextEntry();
    std::string shown = frame.shown() + "/" + name;
    if (shown.size() > kMaxPath - 1) {
      logFailure(ENAMETOOLONG, Failed::kOpen, shown);
      return kErrSystemFailed;
    }
    if (fstatat64(frame.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      int err = errno;
      if (action.logsStatFailure()) logFailure(err, Failed::kOpen, shown);
      return statFailureCode(err);
    }
    if (!S_ISDIR(st.st_mode)) {
      int rc = action.onFile(frame.fd(), name.c_str(), shown);
      if (rc != 0) return rc;
      continue;
    }
    int childFd = openDirectory(frame.fd(), name.c_str());
    if (childFd < 0) {
      int err = errno;
      logFailure(err, Failed::kOpen, shown);
      return directoryFailureCode(err);
    }
    // `frame` may move when the vector grows: nothing below uses it.
    frames.emplace_back(childFd, name, shown);
    if (!frames.back().readEntries()) {
      int err = errno;
      logFailure(err, Failed::kOpen, shown);
      return directoryFailureCode(err);
    }
  }
  return 0;
}

class RemoveAction : public TreeAction {
 public:
  int onFile(int dirFd, const char* name, const std::string& shown) override {
    if (unlinkat(dirFd, name, 0) == 0) return 0;
    int err = errno;
    logFailure(err, Failed::kUnlink, shown);
    return fileFailureCode(err);
  }
  int onDirectoryDone(int parentFd, const char* name, int, const std::string& shown) override {
    if (unlinkat(parentFd, name, AT_REMOVEDIR) == 0) return 0;
    int err = errno;
    logFailure(err, Failed::kRmdir, shown);
    return directoryFailureCode(err);
  }
  bool logsStatFailure() const override { return true; }
};

class ChownAction : public TreeAction {
 public:
  ChownAction(uid_t uid, gid_t gid) : _uid(uid), _gid(gid) {}
  int onFile(int dirFd, const char* name, const std::string& shown) override {
    if (fchownat(dirFd, name, _uid, _gid, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    int err = errno;
    logFailure(err, Failed::kChownFile, shown);
    return fileFailureCode(err);
  }
  // The directory's own descriptor: exactly the directory that was walked.
  int onDirectoryDone(int, const char*, int fd, const std::string& shown) override {
    if (fchown(fd, _uid, _gid) == 0) return 0;
    int err = errno;
    logFailure(err, Failed::kChownDirectory, shown);
    return directoryFailureCode(err);
  }
  bool logsStatFailure() const override { return false; }

 private:
  uid_t _uid;
  gid_t _gid;
};

}  // namespace

int s_remove_path(const char* path) {
  char buf[kMaxPath];
  const char* adjusted = s_adjust_path(buf, sizeof buf, path);
  if (adjusted == nullptr) {
    log(ENAMETOOLONG, "Unable to open directory %s", path);
    return kErrSystemFailed;
  }
  RemoveAction action;
  return walkTree(adjusted, action);
}

int s_chown_recursively(const char* path, uid_t uid, gid_t gid) {
  char buf[kMaxPath];
  const char* adjusted = s_adjust_path(buf, sizeof buf, path);
  if (adjusted == nullptr) {
    log(ENAMETOOLONG, "Unable to open directory %s", path);
    return kErrSystemFailed;
  }
  ChownAction action(uid, gid);
  return walkTree(adjusted, action);
}

}  // namespace tessary
