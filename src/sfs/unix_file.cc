/*
 * Implements open files and directory listings over POSIX descriptors for UnixSfs. Each file holds
 * a lock on its store from construction to destruction. Every failure is recorded in that store
 * through setError, so the store's error readers see it on the same thread. md5sum builds on read,
 * feeding the pieces it reads into an OpenSSL MD5 digest.
 */
#include "sfs/unix_file.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/log.h"
#include "core/os.h"
#include "core/text_utils.h"
#include "sfs/unix_sfs.h"

namespace tessary {
namespace {

// The piece md5sum reads at a time: large enough that the reads cost no
// more than the digest.
constexpr int kMd5Piece = 1 << 20;

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

UnixFile::UnixFile(UnixSfs* owner, int fd, bool writable, bool readable)
    : _owner(owner), _fd(fd), _writable(writable), _readable(readable) {
  _owner->addLock();
}

// close runs first because it may record an error in the owner, and the dispose that follows can
// delete the owner.
UnixFile::~UnixFile() {
  close();
  Sfs::dispose(_owner);
}

int UnixFile::read(char* buf, int size) {
  if (!_readable) log(_debug_io, kError, 0, 0, "Logic error: reading from file not open for read");
  if (size < 0) return _owner->setError(EINVAL);
  for (;;) {
    ssize_t n = ::read(_fd, buf, static_cast<size_t>(size));
    // An interrupted read is retried; any other failure is recorded.
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return _owner->setError(errno);
  }
}

int UnixFile::write(const char* buf, int len) {
  if (!_writable) log(_debug_io, kError, 0, 0, "Logic error: writing to a file not open for write");
  if (len < 0) return _owner->setError(EINVAL);
  int done = 0;
  while (done < len) {
    ssize_t n = ::write(_fd, buf + done, static_cast<size_t>(len - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return _owner->setError(errno == EPERM ? ENOSPC : errno);
    }
    // A short write advances done and the loop writes the remainder, so the result is len or -1.
    done += static_cast<int>(n);
  }
  return done;
}

int UnixFile::close() {
  if (_fd < 0) return 0;
  int fd = _fd;
  _fd = -1;
  // The descriptor is gone whatever close answers: retrying could close
  // another thread's new descriptor.
  if (::close(fd) != 0 && errno != EINTR) return _owner->setError(errno);
  return 0;
}

int UnixFile::md5sum(int n, char* out) {
  out[0] = '\0';
  if (n < 0) return _owner->setError(EINVAL);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return _owner->setError(ENOMEM);
  // Sized to the request for a small n (plus one, so n = 0 still allocates), else to one piece: n
  // = 100 takes 101 bytes, n = 5,000,000 takes 1 MiB.
  std::unique_ptr<char[]> piece(new char[static_cast<size_t>(n < kMd5Piece ? n + 1 : kMd5Piece)]);
  for (int left = n; left > 0;) {
    int want = left < kMd5Piece ? left : kMd5Piece;
    int got = read(piece.get(), want);
    if (got < 0) return -1;  // recorded by read; no digest of part of the data
    if (got == 0) break;
    EVP_DigestUpdate(ctx.get(), piece.get(), static_cast<size_t>(got));
    left -= got;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return _owner->setError(EIO);
  md5_digestToString(digest, out);
  return 0;
}

int UnixFile::seek(int64_t offset) {
  if (lseek64(_fd, offset, SEEK_SET) < 0) return _owner->setError(errno);
  return 0;
}

UnixDirectory::~UnixDirectory() {
  if (_dir != nullptr) closedir(_dir);
}

const char* UnixDirectory::readNext() {
  struct dirent* result = nullptr;
  // s_readdir_r fills _entry, so the returned name lives until the next call overwrites it; a null
  // stream also answers null.
  if (_dir == nullptr || s_readdir_r(_dir, &_entry, &result) != 0 || result == nullptr) return nullptr;
  return result->d_name;
}

}  // namespace tessary
