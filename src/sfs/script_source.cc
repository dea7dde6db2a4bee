/*
 * Backs the script file source with the native file store. examine stats a path, read loads a
 * whole file under a size limit, and list gives a directory's entry names in sorted order. Each
 * function gets its own store handle, and Release disposes of it and of any open file on every
 * return path. Failures report the store's last error and never 0.
 */
#include "sfs/script_source.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/error_codes.h"
#include "sfs/sfs.h"

namespace tessary {
namespace {

struct Release {
  void operator()(Sfs* sfs) const { Sfs::dispose(sfs); }
  void operator()(SfsFile* file) const { Sfs::dispose(file); }
};

// The store's error for this thread's last failure; a failure always has one.
int lastError(Sfs* sfs) {
  int err = sfs->getLastError();
  return err != 0 ? err : EIO;
}

int examine(const std::string& path, ScriptPathKind* kind, ScriptFileId* fileId) {
  std::unique_ptr<Sfs, Release> sfs(getNativeFileSystem());
  struct stat64 st;
  if (sfs->stat(path.c_str(), &st, true) != 0) return lastError(sfs.get());
  *kind = S_ISDIR(st.st_mode)   ? ScriptPathKind::kDirectory
          : S_ISREG(st.st_mode) ? ScriptPathKind::kFile
                                : ScriptPathKind::kOther;
  *fileId = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return 0;
}

int read(const std::string& path, std::string* text) {
  std::unique_ptr<Sfs, Release> sfs(getNativeFileSystem());
  SfsFile* opened = nullptr;
  if (sfs->open(path.c_str(), &opened, O_RDONLY, 0, true) != 0) return lastError(sfs.get());
  std::unique_ptr<SfsFile, Release> file(opened);
  // Cleared before reading; on a failure the text keeps whatever was read before it.
  text->clear();
  char buffer[16384];
  for (;;) {
    int n = file->read(buffer, sizeof buffer);
    if (n < 0) return lastError(sfs.get());
    if (n == 0) return 0;
    // The check comes before the append, so the text never grows past kMaxScriptFileSize; reaching
    // one byte past it fails with kErrMaxFileSize.
    if (static_cast<long long>(text->size()) + n > kMaxScriptFileSize) return kErrMaxFileSize;
    text->append(buffer, static_cast<size_t>(n));
  }
}

int list(const std::string& path, std::vector<std::string>* names) {
  std::unique_ptr<Sfs, Release> sfs(getNativeFileSystem());
  SfsDirectory* opened = nullptr;
  if (sfs->opendir(path.c_str(), &opened, true) != 0) return lastError(sfs.get());
  std::unique_ptr<SfsDirectory> dir(opened);
  names->clear();
  while (const char* name = dir->readNext()) {
    if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) names->emplace_back(name);
  }
  // Sorted, so the names come back in the same order whatever order the directory lists them in.
  std::sort(names->begin(), names->end());
  return 0;
}

}  // namespace

const ScriptFileSource& sfsScriptFileSource() {
  static const ScriptFileSource source{&examine, &read, &list};
  return source;
}

}  // namespace tessary
