/*
 * Answers the expression language's three file questions (what a path is, a file's text, a
 * directory's names) either through the installed ScriptFileSource or through OS-layer fallbacks.
 * Each public call loads the source pointer once, so one call never mixes the two. The fallbacks
 * use the s_ wrappers, close what they open on every return path, and report errno values, with a
 * fixed code when errno is left at 0.
 */
#include "sel/script_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>

#include "core/error_codes.h"
#include "core/os.h"

namespace tessary {
namespace {

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::atomic<const ScriptFileSource*> gSource{nullptr};

int osExamine(const std::string& path, ScriptPathKind* kind, ScriptFileId* fileId) {
  struct stat64 st;
  if (s_stat(path.c_str(), &st, true) != 0) return errno != 0 ? errno : ENOENT;
  if (S_ISDIR(st.st_mode)) {
    *kind = ScriptPathKind::kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    *kind = ScriptPathKind::kFile;
  } else {
    *kind = ScriptPathKind::kOther;
  }
  *fileId = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return 0;
}

int osRead(const std::string& path, std::string* text) {
  FdCloser file{s_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0, true)};
  if (file.fd < 0) return errno != 0 ? errno : EIO;
  text->clear();
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    // Checked before appending: a file of exactly kMaxScriptFileSize bytes is read, while one byte
    // more stops with kErrMaxFileSize and leaves a partial text.
    if (static_cast<long long>(text->size()) + n > kMaxScriptFileSize) return kErrMaxFileSize;
    text->append(buffer, static_cast<size_t>(n));
  }
}

int osList(const std::string& path, std::vector<std::string>* names) {
  std::unique_ptr<DIR, DirCloser> dir(s_opendir(path.c_str(), true));
  if (!dir) return errno != 0 ? errno : EIO;
  names->clear();
  // readdir returns null both at the end and on an error, so errno is cleared first to tell the
  // two apart.
  errno = 0;
  while (struct dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(std::move(name));
  }
  if (errno != 0) return errno;
  // Sorted so the order never depends on how the directory stores its entries.
  std::sort(names->begin(), names->end());
  return 0;
}

}  // namespace

// Stores the pointer itself, so the source must stay alive while it is installed.
void setScriptFileSource(const ScriptFileSource* source) { gSource.store(source); }

int examineScriptPath(const std::string& path, ScriptPathKind* kind, ScriptFileId* fileId) {
  const ScriptFileSource* source = gSource.load();
  return source != nullptr ? source->examine(path, kind, fileId) : osExamine(path, kind, fileId);
}

int readScriptFile(const std::string& path, std::string* text) {
  const ScriptFileSource* source = gSource.load();
  return source != nullptr ? source->read(path, text) : osRead(path, text);
}

int listScriptDirectory(const std::string& path, std::vector<std::string>* names) {
  const ScriptFileSource* source = gSource.load();
  return source != nullptr ? source->list(path, names) : osList(path, names);
}

}  // namespace tessary
