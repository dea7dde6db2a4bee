/*
 * Counts the holders of each store and keeps one shared rootless store, both under a process-wide
 * lock: getNativeFileSystem builds or reuses that store and raises its count, and dispose lowers a
 * count and deletes the store at zero.
 */
#include "sfs/sfs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/critical_block.h"
#include "sfs/unix_sfs.h"

namespace tessary {
namespace {

// Guards the lock counts and the shared store.
CriticalBlock& sfsLock() {
  static CriticalBlock block;
  return block;
}

UnixSfs* gShared = nullptr;

}  // namespace

void Sfs::addLock() {
  CriticalSection hold(sfsLock());
  ++_lockCount;
}

void Sfs::dispose(Sfs* sfs) {
  if (sfs == nullptr) return;
  {
    CriticalSection hold(sfsLock());
    if (--sfs->_lockCount > 0) return;
    // Cleared before the delete so that a later getNativeFileSystem builds a new store instead of
    // returning a freed one.
    if (sfs == gShared) gShared = nullptr;
  }
  delete sfs;
}

void Sfs::dispose(SfsFile* file) { delete file; }

char* Sfs::toString(Parser*) {
  const char* root = getChroot();
  char* text = nullptr;
  if (root == nullptr) return strdup("[object Sfs]");
  if (asprintf(&text, "[object Sfs %s]", root) < 0) return nullptr;
  return text;
}

Sfs* getNativeFileSystem() {
  CriticalSection hold(sfsLock());
  if (gShared == nullptr) gShared = new UnixSfs(true);
  ++gShared->_lockCount;
  return gShared;
}

}  // namespace tessary
