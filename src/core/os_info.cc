// System information: s_get_os_info, the mounted file systems and
// the per-name chroot configuration.
#include <mntent.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/os.h"
#include "core/text_utils.h"

namespace tessary {

namespace {

void copyCut(char* dst, size_t size, const char* src) {
  // A null or zero-size destination is skipped, which is how s_get_os_info ignores null outputs.
  if (dst == nullptr || size == 0) return;
  size_t len = strnlen(src, size - 1);
  memcpy(dst, src, len);
  dst[len] = '\0';
}

void stripLineBreak(char* line) { line[strcspn(line, "\r\n")] = '\0'; }

// Reads one line of at most `size` − 1 characters; the rest of a longer line
// is read and dropped, so that it never counts as a line of its own.
bool readLine(FILE* f, char* line, size_t size) {
  if (fgets(line, static_cast<int>(size), f) == nullptr) return false;
  size_t len = strlen(line);
  // A non-empty line without '\n' was cut or ended the file. Example: size 80 with a 100-character
  // line keeps 79 characters and drops the other 21 and the newline.
  if (len > 0 && line[len - 1] != '\n') {
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n') {
    }
  }
  return true;
}

char* dupText(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

}  // namespace

namespace os_detail {

void readDistro(const char* redhatRelease, const char* lsbRelease, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  // Once the first file opens, its first line is the answer, even when empty; the second file is
  // then never read.
  if (FILE* f = fopen(redhatRelease, "r")) {
    char line[80];  // at most 79 characters
    if (readLine(f, line, sizeof line)) {
      stripLineBreak(line);
      copyCut(out, size, line);
    }
    fclose(f);
    return;
  }
  FILE* f = fopen(lsbRelease, "r");
  if (f == nullptr) return;
  char line[1024];
  static const char kKey[] = "DISTRIB_DESCRIPTION=";
  while (readLine(f, line, sizeof line)) {
    // The key must start the line; the first matching line wins and ends the search.
    if (strncmp(line, kKey, sizeof kKey - 1) != 0) continue;
    stripLineBreak(line);
    char* value = line + sizeof kKey - 1;
    size_t len = strlen(value);
    // Quotes are removed only when present at both ends: DISTRIB_DESCRIPTION="A B" yields A B.
    if (len >= 2 && value[0] == '"' && value[len - 1] == '"') {
      value[len - 1] = '\0';
      ++value;
    }
    copyCut(out, size, value);
    break;
  }
  fclose(f);
}

int readBootTime(const char* procStat) {
  FILE* f = fopen(procStat, "r");
  if (f == nullptr) return 0;
  char line[1024];
  int boot = 0;
  while (readLine(f, line, sizeof line)) {
    if (strncmp(line, "btime ", 6) == 0) {
      boot = static_cast<int>(strtolC(line + 6, nullptr));
      break;
    }
  }
  fclose(f);
  return boot;
}

TesFsEntry* readFsTable(const char* mtab) {
  FILE* f = setmntent(mtab, "r");
  if (f == nullptr) return nullptr;
  TesFsEntry* head = nullptr;
  // `tail` always points at the slot the next entry goes into, so entries are appended in file
  // order without walking the list.
  TesFsEntry** tail = &head;
  struct mntent entry;
  char buf[4096];
  while (getmntent_r(f, &entry, buf, sizeof buf) != nullptr) {
    // calloc zeroes the entry, so when statfs64 fails the sizes stay 0 and next stays null; an
    // allocation failure ends the list with the entries read so far.
    auto* e = static_cast<TesFsEntry*>(calloc(1, sizeof(TesFsEntry)));
    if (e == nullptr) break;
    e->device = dupText(entry.mnt_fsname);
    e->mountPoint = dupText(entry.mnt_dir);
    e->type = dupText(entry.mnt_type);
    struct statfs64 fs;
    if (statfs64(entry.mnt_dir, &fs) == 0) {
      // Blocks × block size / 1024 in unsigned 64-bit arithmetic: the same as
      // block size / 1024 × blocks for the usual sizes, and right for blocks
      // smaller than 1 KiB too.
      auto kib = [&](unsigned long long blocks) {
        // Example: 1000 blocks of 512 bytes give 512000 / 1024 = 500 KiB.
        return static_cast<long long>(blocks * static_cast<unsigned long long>(fs.f_bsize) / 1024);
      };
      e->totalKb = kib(fs.f_blocks);
      e->freeKb = kib(fs.f_bfree);
      e->availKb = kib(fs.f_bavail);
      e->files = static_cast<long long>(fs.f_files);
      e->freeFiles = static_cast<long long>(fs.f_ffree);
      e->freeFiles2 = static_cast<long long>(fs.f_ffree);
    }
    *tail = e;
    tail = &e->next;
  }
  endmntent(f);
  return head;
}

}  // namespace os_detail

int s_get_os_info(char* sysname, char* release, char* version, char* machine, char* distro,
                  long long* memory, int* bootTime, char* extra, int* cpus) {
  struct utsname u;
  // After a failed uname the zeroed struct makes every text output empty.
  if (uname(&u) != 0) memset(&u, 0, sizeof u);
  copyCut(sysname, kOsInfoFieldSize, u.sysname);
  copyCut(release, kOsInfoFieldSize, u.release);
  copyCut(version, kOsInfoFieldSize, u.version);
  copyCut(machine, kOsInfoFieldSize, u.machine);
  os_detail::readDistro("/etc/redhat-release", "/etc/lsb-release", distro, kOsDistroSize);
  if (memory != nullptr) {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    *memory = pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize : 0;
  }
  if (bootTime != nullptr) *bootTime = os_detail::readBootTime("/proc/stat");
  if (extra != nullptr) extra[0] = '\0';
  // The count is returned even when `cpus` is null; sysconf gives −1 when it cannot tell.
  int n = static_cast<int>(sysconf(_SC_NPROCESSORS_CONF));
  if (cpus != nullptr) *cpus = n;
  return n;
}

TesFsEntry* s_getfsstat() { return os_detail::readFsTable("/etc/mtab"); }

void s_free_fsstat(TesFsEntry* list) {
  while (list != nullptr) {
    TesFsEntry* next = list->next;
    free(list->device);
    free(list->mountPoint);
    // calloc left `unused` null and free of null does nothing.
    free(list->unused);
    free(list->type);
    free(list);
    list = next;
  }
}

bool s_fsOk(const char* type) {
  if (type == nullptr) return false;
  // ext and hfs match as prefixes, nfs only exactly, so "nfs4" is false.
  return strncmp(type, "ext", 3) == 0 || strncmp(type, "hfs", 3) == 0 || strcmp(type, "nfs") == 0;
}

int s_getchroot(char* buf, size_t size, const char* dir, const char* name) {
  if (dir == nullptr || name == nullptr) return -1;
  std::string path = std::string(dir) + "/security/chroot.conf";
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  char line[1024];  // at most 1023 characters a line
  int rc = -1;
  while (readLine(f, line, sizeof line)) {
    const char* p = line;
    while (isAsciiSpace(*p)) ++p;
    // Blank lines and lines starting with '#' or '/' after leading spaces are skipped.
    if (*p == '\0' || *p == '#' || *p == '/') continue;
    const char* colon = strchr(p, ':');
    if (colon == nullptr) continue;
    // A name longer than 79 characters never matches (it is not cut to match).
    size_t nameLen = static_cast<size_t>(colon - p);
    // Lengths must be equal, so "ab" does not match a line starting "abc:".
    if (nameLen > 79 || nameLen != strlen(name) || strncmp(p, name, nameLen) != 0) continue;
    const char* value = colon + 1;
    while (isAsciiSpace(*value) && *value != '\n') ++value;
    char copy[1024];
    // The value is copied before its line break is stripped, so `buf` never ends in a newline; the
    // first matching line wins.
    copyCut(copy, sizeof copy, value);
    stripLineBreak(copy);
    copyCut(buf, size, copy);
    rc = 0;
    break;
  }
  fclose(f);
  return rc;
}

}  // namespace tessary
