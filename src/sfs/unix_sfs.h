// UnixSfs: the file store over the local POSIX file system.
//
// Without a root (and with adjust false) paths are used as given. With a
// root and adjust true, every path is resolved inside the root — absolute
// and relative paths, ".." and the links met on the way (PathResolver) — and
// the operation acts on the last component through its parent's descriptor
// (unlinkat, mkdirat, fchownat, utimensat, ...), so nothing is checked by
// name and then used by name again.
//
// The root is the store's own, or, for a store without one, the OS layer's
// changed-root prefix (core/os.h). The store never calls the OS layer's
// prefixed wrappers, so the two are never applied to one path.
#ifndef TESSARY_SFS_UNIX_SFS_H_
#define TESSARY_SFS_UNIX_SFS_H_

#include <fcntl.h>

#include <cstdint>
#include <string>

#include "sfs/path_resolver.h"
#include "sfs/sfs.h"
#include "sfs/unique_fd.h"

namespace tessary {

class UnixSfs : public Sfs {
 public:
  struct Options {
    // Links whose targets lie outside the root are followed there, and the
    // root is applied as text only. Off: nothing leaves the root.
    bool allowLinksOutOfRoot = false;
    // Resolve by walking components even where the kernel could (tests).
    bool forceWalk = false;
  };

  // A store of its own confined to `root` (an existing directory), or null
  // with errno set. Its lock count is 1: release it with Sfs::dispose.
  static UnixSfs* create(const char* root, Options options);
  static UnixSfs* create(const char* root) { return create(root, Options()); }

  int expandSpecialDirectory(const char* in, char* out, unsigned len) override;
  int lstat(const char* path, struct stat64* st, bool adjust) override;
  int stat(const char* path, struct stat64* st, bool adjust) override;
  int opendir(const char* path, SfsDirectory** out, bool adjust) override;
  int readLink(const char* path, char* buf, unsigned size, bool adjust) override;
  int realPath(char* out, unsigned len, const char* base, const char* link,
               bool adjust) override;
  int isSameFileSystem(const char* a, const char* b, bool adjust) override;
  // Adds O_LARGEFILE and O_CLOEXEC. Confined, a link in the last component
  // of a write or create is not followed unless `flags` has kFollowLinks.
  int open(const char* path, SfsFile** out, int flags, int mode, bool adjust) override;
  // Refused (EPERM) on the shared store: its root is every user's.
  int chroot(const char* root) override;
  const char* getChroot() override;
  int getLastError() override;
  int getTessaryError() override;
  const char* getErrorString() override;
  // Null with 21 (Not Implemented) until the account database and the ACL
  // factory are reachable from here.
  Acl* getAcl(const char* path, struct stat64* st, bool adjust) override;
  int removePath(const char* path, bool adjust) override;
  bool supportsLinks() override { return true; }
  int mkdir(const char* path, int mode, bool adjust, bool okIfExists) override;
  int mkdirPath(const char* path, int mode, bool adjust) override;
  int unlink(const char* path, bool adjust) override;
  int symlink(const char* target, const char* link, bool adjust) override;
  int rename(const char* from, const char* to, bool adjust) override;
  int chown(const char* path, uid_t uid, gid_t gid, bool adjust) override;
  int chmod(const char* path, int mode, bool adjust) override;
  int access(const char* path, int mode, bool adjust) override;
  int setTLM(const char* path, int64_t ms, bool adjust) override;
  const char* adjustForChroot(char* buf, unsigned len, const char* path) override;
  int link(const char* from, const char* to, bool adjust) override;

  // An open flag of the store (not the system's): follow a link in the last
  // component of a confined write or create.
  static constexpr int kFollowLinks = 0x40000000;

  // Records a failure for the calling thread; returns -1. `code` -1 takes
  // the directory code from `posix`.
  int setError(int posix, int code = -1);

 private:
  friend Sfs* getNativeFileSystem();
  friend class Sfs;

  explicit UnixSfs(bool shared);
  ~UnixSfs() override;

  // A path made ready for resolution: the root descriptor that applies
  // (-1: the path is used as given) and the path, rewritten as text when
  // links may lead out of the root.
  struct Prepared {
    UniqueFd rootHolder;  // the OS layer's root, opened for this call
    std::string text;
    const char* path = nullptr;
    int rootFd = -1;
  };
  // Where an operation on the last component of a path acts: a directory
  // descriptor and a name in it. Used as given: AT_FDCWD and the path.
  struct Target {
    Prepared prepared;
    PathLocation location;
    int dir = AT_FDCWD;
    const char* name = nullptr;
    bool isRoot = false;  // names the root itself
  };
  // The root descriptor that applies to a call, or -1. 0 or an errno value.
  int rootFor(bool adjust, UniqueFd* holder, int* rootFd);
  // 0 or an errno value.
  int prepare(const char* path, bool adjust, Prepared* out);
  int locate(const char* path, bool adjust, Target* out);
  // Opens `path`, following a link in the last component unless `flags`
  // has O_NOFOLLOW: a descriptor, or -1 with errno set.
  int openPath(const char* path, bool adjust, int flags, mode_t mode);

  // readLink without recording: 0 or an errno value (EINVAL: not a link).
  int readLinkAt(const char* path, bool adjust, char* buf, unsigned size);

  const uint64_t _id;
  const bool _shared;
  Options _options;
  std::string _root;  // empty: none
  UniqueFd _rootFd;
  PathResolver::Mode _mode;
};

}  // namespace tessary

#endif  // TESSARY_SFS_UNIX_SFS_H_
