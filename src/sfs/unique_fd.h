// UniqueFd: a file descriptor owned by one scope, closed when it ends.
#ifndef TESSARY_SFS_UNIQUE_FD_H_
#define TESSARY_SFS_UNIQUE_FD_H_

#include <unistd.h>

#include <utility>

namespace tessary {

// Move-only owner: a moved-from object holds -1, so only one destructor closes the descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : _fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      _fd = std::exchange(other._fd, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return _fd; }
  bool valid() const { return _fd >= 0; }
  // Hands the descriptor over without closing it; the object then holds -1.
  int release() { return std::exchange(_fd, -1); }
  // Closes the held descriptor before taking fd; negative values are never closed.
  void reset(int fd = -1) {
    if (_fd >= 0) ::close(_fd);
    _fd = fd;
  }

 private:
  int _fd = -1;
};

}  // namespace tessary

#endif  // TESSARY_SFS_UNIQUE_FD_H_
