// Sfs: the file store, the system's way to the file system. File transfer,
// scripts and peers reach local files through a store, which can confine
// every path below a root directory, records its failures as POSIX numbers,
// directory codes and texts, and hands out file and directory objects.
//
// Operations return 0 on success and -1 on failure unless stated; a failure
// is recorded for the calling thread (getLastError, getTessaryError,
// getErrorString right after the call). "adjust", the last bool argument of
// most operations, asks for the store's root to be applied to the path.
#ifndef TESSARY_SFS_SFS_H_
#define TESSARY_SFS_SFS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include "core/sfs_file_io.h"
#include "mesg/translatable.h"

namespace tessary {

class Acl;

// A directory open for listing.
class SfsDirectory {
 public:
  virtual ~SfsDirectory() = default;
  // The next entry's name ("." and ".." included), or null at the end or on
  // error. Valid until the next call.
  virtual const char* readNext() = 0;
};

// An open file. Besides its own operations it is the readable and writable
// file the checksums (core/rolling_checksum.h) and file messages
// (mesg/file_message.h) work on.
class SfsFile : public Translatable, public SfsFileIo {
 public:
  // Bytes read, 0 at the end, or -1.
  int read(char* buf, int size) override = 0;
  // Bytes written (all of them), or -1.
  int write(const char* buf, int len) override = 0;
  // 0 or -1; a closed file answers 0.
  virtual int close() = 0;
  // The MD5 digest of the next `n` bytes (fewer at the end of the file) as
  // 32 lowercase hexadecimal characters and a terminator in `out` (33
  // bytes). 0, or -1 when a read fails: a digest of part of the data would
  // pass for the file's.
  virtual int md5sum(int n, char* out) = 0;
  // Moves to an absolute offset; 0 or -1.
  virtual int seek(int64_t offset) = 0;
  // The descriptor, or -1 when there is none.
  virtual int getFd() = 0;
};

class Sfs : public Translatable {
 public:
  Sfs(const Sfs&) = delete;
  Sfs& operator=(const Sfs&) = delete;

  // The lock count: a store lives while it is held. addLock raises it;
  // dispose lowers it and deletes the store at 0.
  void addLock();
  static void dispose(Sfs* sfs);
  static void dispose(SfsFile* file);

  // Expands a leading "${HOME}/" to the effective user's home directory;
  // anything else is copied. `out` is terminated within `len`; a result
  // that does not fit fails (ENAMETOOLONG) instead of being cut.
  virtual int expandSpecialDirectory(const char* in, char* out, unsigned len) = 0;
  virtual int lstat(const char* path, struct stat64* st, bool adjust) = 0;
  virtual int stat(const char* path, struct stat64* st, bool adjust) = 0;
  // *out: a new directory, freed by the caller.
  virtual int opendir(const char* path, SfsDirectory** out, bool adjust) = 0;
  // The link's target, terminated, in `buf`; a target that does not fit
  // fails (ENAMETOOLONG).
  virtual int readLink(const char* path, char* buf, unsigned size, bool adjust) = 0;
  // The canonical path of `link` read relative to the link file `base` (or
  // of `base` when `link` is null), in the store's coordinates.
  virtual int realPath(char* out, unsigned len, const char* base, const char* link,
                       bool adjust) = 0;
  // 1 when both are on one device, 0 when not, -1 on error.
  virtual int isSameFileSystem(const char* a, const char* b, bool adjust) = 0;
  // *out: a new file, freed with dispose(SfsFile*).
  virtual int open(const char* path, SfsFile** out, int flags, int mode, bool adjust) = 0;
  virtual int chroot(const char* root) = 0;
  // The root, or null.
  virtual const char* getChroot() = 0;
  virtual int getLastError() = 0;
  virtual int getTessaryError() = 0;
  // The last error's text, or null when this thread has none.
  virtual const char* getErrorString() = 0;
  // The file's ACL (a new object), or null.
  virtual Acl* getAcl(const char* path, struct stat64* st, bool adjust) = 0;
  // Removes a file, or a directory with everything below it.
  virtual int removePath(const char* path, bool adjust) = 0;
  virtual bool supportsLinks() { return false; }
  virtual bool supportsChangeOwner() { return true; }
  virtual bool supportsSeek() { return true; }
  virtual bool supportsMd5() { return true; }
  virtual int mkdir(const char* path, int mode, bool adjust, bool okIfExists) = 0;
  // Creates every missing directory of the path.
  virtual int mkdirPath(const char* path, int mode, bool adjust) = 0;
  virtual int unlink(const char* path, bool adjust) = 0;
  // The link holds `target` as given; only `link` is a path of the store.
  virtual int symlink(const char* target, const char* link, bool adjust) = 0;
  virtual int rename(const char* from, const char* to, bool adjust) = 0;
  virtual int chown(const char* path, uid_t uid, gid_t gid, bool adjust) = 0;
  virtual int chmod(const char* path, int mode, bool adjust) = 0;
  virtual int access(const char* path, int mode, bool adjust) = 0;
  // Sets the modification time to `ms` milliseconds since the epoch; the
  // access time stays.
  virtual int setTLM(const char* path, int64_t ms, bool adjust) = 0;
  // The path text to use for `path`: with a root and an absolute path, the
  // root followed by the path in `buf` (a leading "//" counts as "/");
  // otherwise `path`. Null (ENAMETOOLONG) when it does not fit in `len`.
  virtual const char* adjustForChroot(char* buf, unsigned len, const char* path) = 0;
  // A hard link `to` of `from` (a link in `from` is linked, not followed).
  virtual int link(const char* from, const char* to, bool adjust) = 0;

  // The script view: "[object Sfs]" with the root, if any.
  char* toString(Parser* parser) override;

 protected:
  Sfs() = default;
  ~Sfs() override = default;

 private:
  friend Sfs* getNativeFileSystem();

  int _lockCount = 0;  // under the process-wide store lock
};

Sfs* getNativeFileSystem();

// The shared store (no root), created on first use, with its lock count
// raised by one: release it with Sfs::dispose.
Sfs* getNativeFileSystem();

}  // namespace tessary

#endif  // TESSARY_SFS_SFS_H_
