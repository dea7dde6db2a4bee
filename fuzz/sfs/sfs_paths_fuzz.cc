// Paths from peers, resolved by a store rooted at a directory: whatever the
// bytes, no resolution may reach a file outside the root. The tree holds
// links that lead out (absolute, relative, through a link, a loop); the
// objects outside the root are known by device and inode, and any of them
// answered by stat, lstat, open or opendir ends the run.
//
// Input: the first byte picks the resolver and the operation; the rest is
// the path.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "sfs/unix_sfs.h"

namespace {

namespace fs = std::filesystem;
using tessary::Sfs;
using tessary::SfsDirectory;
using tessary::SfsFile;
using tessary::UnixSfs;

struct World {
  fs::path base;
  std::set<std::pair<dev_t, ino_t>> outside;
  UnixSfs* kernel = nullptr;
  UnixSfs* walk = nullptr;

  World() {
    char pattern[] = "/tmp/sfs-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    base = pattern;
    const fs::path root = base / "root";
    const fs::path canary = base / "canary";
    fs::create_directories(root / "d" / "e");
    fs::create_directories(canary / "dir");
    std::ofstream(root / "d" / "f") << "in";
    std::ofstream(canary / "secret") << "out";
    std::ofstream(canary / "dir" / "inner") << "out";
    fs::create_symlink(canary, root / "abs_out");
    fs::create_symlink(canary / "secret", root / "abs_file");
    fs::create_symlink("../canary", root / "rel_out");
    fs::create_symlink("../../canary", root / "d" / "up");
    fs::create_symlink("abs_out", root / "link2");
    fs::create_symlink("/d", root / "abs_in");
    fs::create_symlink("loop2", root / "loop1");
    fs::create_symlink("loop1", root / "loop2");
    fs::create_symlink("/proc/self/cwd", root / "magic");
    for (const fs::path& p : {fs::path("/"), fs::path("/tmp"), base, canary, canary / "secret",
                              canary / "dir", canary / "dir" / "inner"}) {
      struct stat st;
      if (stat(p.c_str(), &st) == 0) outside.insert({st.st_dev, st.st_ino});
    }
    kernel = UnixSfs::create(root.c_str());
    UnixSfs::Options options;
    options.forceWalk = true;
    walk = UnixSfs::create(root.c_str(), options);
    if (kernel == nullptr || walk == nullptr) abort();
  }
  ~World() {
    Sfs::dispose(kernel);
    Sfs::dispose(walk);
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }

  void check(const struct stat64& st) const {
    if (outside.count({st.st_dev, st.st_ino}) != 0) __builtin_trap();
  }
};

const World& world() {
  static World w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const World& w = world();
  UnixSfs* sfs = (data[0] & 0x80) != 0 ? w.walk : w.kernel;
  const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
  if (path.find('\0') != std::string::npos) return 0;
  struct stat64 st;
  switch (data[0] & 0x07) {
    case 0:
      if (sfs->stat(path.c_str(), &st, true) == 0) w.check(st);
      break;
    case 1:
      if (sfs->lstat(path.c_str(), &st, true) == 0) w.check(st);
      break;
    case 2: {
      SfsFile* file = nullptr;
      if (sfs->open(path.c_str(), &file, O_RDONLY, 0, true) == 0) {
        if (fstat64(file->getFd(), &st) == 0) w.check(st);
        Sfs::dispose(file);
      }
      break;
    }
    case 3: {
      SfsDirectory* dir = nullptr;
      if (sfs->opendir(path.c_str(), &dir, true) == 0) {
        while (dir->readNext() != nullptr) {
        }
        delete dir;
      }
      break;
    }
    case 4: {
      char out[4096];
      if (sfs->realPath(out, sizeof out, path.c_str(), nullptr, true) == 0) {
        // An answer in the root's coordinates names what it resolved.
        if (out[0] != '/' || strstr(out, "/../") != nullptr) __builtin_trap();
        if (sfs->lstat(out, &st, true) == 0) w.check(st);
      }
      break;
    }
    case 5: {
      char out[4096];
      sfs->readLink(path.c_str(), out, sizeof out, true);
      break;
    }
    default: {
      char out[64];
      sfs->realPath(out, sizeof out, "/d/e/x", path.c_str(), true);  // relative to a link file
      sfs->access(path.c_str(), R_OK, true);
      break;
    }
  }
  return 0;
}
