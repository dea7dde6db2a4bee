// UnixFile and UnixDirectory: a file and a directory listing of a UnixSfs.
#ifndef TESSARY_SFS_UNIX_FILE_H_
#define TESSARY_SFS_UNIX_FILE_H_

#include <dirent.h>

#include <cstdint>

#include "sfs/sfs.h"

namespace tessary {

class UnixSfs;

class UnixFile : public SfsFile {
 public:
  // Takes `fd`; holds a lock on `owner`, where its errors are recorded.
  UnixFile(UnixSfs* owner, int fd, bool writable, bool readable);
  ~UnixFile() override;
  UnixFile(const UnixFile&) = delete;
  UnixFile& operator=(const UnixFile&) = delete;

  // Logs a read of a file not opened for reading, and reads anyway.
  int read(char* buf, int size) override;
  // Logs a write to a file not opened for writing; writes until all bytes
  // are out. A full disk may show as EPERM and is recorded as ENOSPC.
  int write(const char* buf, int len) override;
  int close() override;
  // Reads in large pieces (the digest's cost is the reads).
  int md5sum(int n, char* out) override;
  int seek(int64_t offset) override;
  int getFd() override { return _fd; }

 private:
  UnixSfs* _owner;
  int _fd;
  bool _writable;
  bool _readable;
};

class UnixDirectory : public SfsDirectory {
 public:
  // Takes `dir`.
  explicit UnixDirectory(DIR* dir) : _dir(dir) {}
  ~UnixDirectory() override;
  UnixDirectory(const UnixDirectory&) = delete;
  UnixDirectory& operator=(const UnixDirectory&) = delete;

  const char* readNext() override;

 private:
  DIR* _dir;
  struct dirent _entry;
};

}  // namespace tessary

#endif  // TESSARY_SFS_UNIX_FILE_H_
