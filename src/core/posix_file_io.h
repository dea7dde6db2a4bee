// PosixFileIo: an SfsFileIo over a file descriptor it owns and closes.
#ifndef TESSARY_CORE_POSIX_FILE_IO_H_
#define TESSARY_CORE_POSIX_FILE_IO_H_

#include "core/sfs_file_io.h"

namespace tessary {

class PosixFileIo : public SfsFileIo {
 public:
  // Takes fd (closed on destruction; -1: every call fails).
  explicit PosixFileIo(int fd) : _fd(fd) {}
  ~PosixFileIo() override;

  PosixFileIo(const PosixFileIo&) = delete;
  PosixFileIo& operator=(const PosixFileIo&) = delete;

  // Both retry interrupted calls; write goes on after partial writes.
  int read(char* buf, int size) override;
  int write(const char* buf, int size) override;

  int fd() const { return _fd; }

 private:
  int _fd;
};

}  // namespace tessary

#endif  // TESSARY_CORE_POSIX_FILE_IO_H_
