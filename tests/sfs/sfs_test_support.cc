/*
 * Support code for the file store's tests. snapshot() walks a tree and turns each entry's lstat
 * data into a text value, plus file content or link target, so two maps compare equal only when
 * nothing changed. Jail makes a private /tmp base holding "root" and "canary" and removes it on
 * destruction. plantCanary() fills the canary and stores its snapshot, and expectCanaryIntact()
 * compares against that snapshot, so plantCanary() must run first.
 */
#include "sfs/sfs_test_support.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tessary::testing {

// Keys are paths relative to dir, for example "dir/inner". The map is ordered, so comparing two
// snapshots is a plain map equality.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  // An error stops the walk quietly. A directory that cannot be read yields a shorter snapshot,
  // and the comparison shows it as a difference.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path& p = it->path();
    struct stat st;
    // lstat, not stat: a symlink is described by its own mode and times rather than its target's.
    // Entries that vanish mid-walk are skipped.
    if (lstat(p.c_str(), &st) != 0) continue;
    char head[160];
    // The line holds mode in octal, uid:gid, size, and mtime with nanoseconds, so even a
    // same-second rewrite shows as a change.
    snprintf(head, sizeof head, "%o %u:%u %lld %lld.%09ld", st.st_mode, st.st_uid, st.st_gid,
             static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
             st.st_mtim.tv_nsec);
    std::string value = head;
    if (S_ISREG(st.st_mode)) value += " " + Jail::read(p);
    if (S_ISLNK(st.st_mode)) value += " -> " + fs::read_symlink(p).string();
    entries[fs::relative(p, dir).string()] = value;
  }
  return entries;
}

Jail::Jail() {
  char pattern[] = "/tmp/sfs-XXXXXX";
  // On failure _base stays empty: root() and canary() become relative paths, and the destructor
  // removes nothing.
  if (mkdtemp(pattern) == nullptr) return;
  _base = pattern;
  // mkdtemp makes the directory 0700. Widening it lets other users, such as the one asNobody
  // switches to, reach root and canary.
  chmod(_base.c_str(), 0755);
  fs::create_directories(root());
  fs::create_directories(canary());
}

Jail::~Jail() {
  if (_base.empty()) return;
  std::error_code ignored;
  fs::remove_all(_base, ignored);
}

void Jail::plantCanary() const {
  write(canary() / "secret", "do not touch");
  fs::create_directories(canary() / "dir");
  write(canary() / "dir" / "inner", "inner");
  // plantCanary() is const but stores the baseline through const_cast. _planted is mutable for the
  // same reason.
  const_cast<Jail*>(this)->_canary = snapshot(canary());
  _planted = true;
}

void Jail::expectCanaryIntact() const {
  // ASSERT_TRUE returns from this function, so the comparison never runs against an empty
  // baseline.
  ASSERT_TRUE(_planted);
  EXPECT_EQ(snapshot(canary()), _canary) << "the canary outside the root changed";
}

void Jail::write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string Jail::read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tessary::testing
