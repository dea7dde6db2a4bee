// PathResolver: finds what a path names inside a root directory, so that
// nothing reached through the path lies outside the root.
//
// Absolute and relative paths both start at the root; ".." at the root stays
// there; a symbolic link met on the way is followed as if the root were "/"
// (an absolute target starts at the root again). Every step works on a
// directory descriptor that is already open, so a directory swapped for a
// link while the path is resolved cannot lead out: the walk has either
// passed it or meets the link and follows it inside the root.
//
// Where the kernel resolves in a root itself (openat2 with RESOLVE_IN_ROOT)
// it does; otherwise the path is walked one component at a time with
// openat(O_NOFOLLOW).
#ifndef TESSARY_SFS_PATH_RESOLVER_H_
#define TESSARY_SFS_PATH_RESOLVER_H_

#include <sys/types.h>

#include <string>

#include "sfs/unique_fd.h"

namespace tessary {

// Where an operation on the last component of a path acts: the directory
// that holds it, held open, and its name there. A path that names the root
// itself has an empty name and `dir` is the root.
struct PathLocation {
  UniqueFd dir;
  std::string name;

  bool isRoot() const { return name.empty(); }
};

class PathResolver {
 public:
  enum class Mode { kKernel, kWalk };

  // The mode this machine supports: kKernel when openat2 is there.
  static Mode bestMode();

  // `rootFd` is a directory descriptor (O_PATH will do), not owned.
  PathResolver(int rootFd, Mode mode) : _rootFd(rootFd), _mode(mode) {}

  // The directory that holds the last component of `path`, and its name; a
  // link in the last component is not followed. 0 or an errno value.
  int locate(const char* path, PathLocation* out) const;

  // Opens what `path` names, following a link in the last component unless
  // `flags` has O_NOFOLLOW. A descriptor, or -1 with errno set.
  int open(const char* path, int flags, mode_t mode) const;

 private:
  int walkLocate(const char* path, PathLocation* out) const;
  int walkOpen(const char* path, int flags, mode_t mode) const;

  int _rootFd;
  Mode _mode;
};

}  // namespace tessary

#endif  // TESSARY_SFS_PATH_RESOLVER_H_
