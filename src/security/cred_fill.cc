/*
 * Lays a cached user or group answer out as a passwd or group record whose strings live in the
 * caller's buffer. BufferFiller hands out consecutive pieces of the buffer and notes whether any
 * piece did not fit. Both fill functions check that flag once at the end and then either return 0
 * or set errno to ERANGE and return -1.
 */
#include "security/cred_fill.h"

#include <errno.h>
#include <string.h>

#include <cstdint>

namespace tessary {

namespace {

// Lays strings out in a caller's buffer.
class BufferFiller {
 public:
  // A null buffer counts as size 0, so every copy fails instead of writing through null.
  BufferFiller(char* buf, size_t size) : _buf(buf), _size(buf == nullptr ? 0 : size) {}
  char* copy(const std::string& s) {
    if (_used + s.size() + 1 > _size) return fail();
    char* p = _buf + _used;
    memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    _used += s.size() + 1;
    return p;
  }
  // An empty, null-terminated pointer list.
  char** emptyList() {
    size_t align = alignof(char*);
    // Rounds the next free address up to the pointer alignment: with 8-byte pointers and the next
    // free byte at address 1003, the list starts at 1008.
    size_t start = (reinterpret_cast<uintptr_t>(_buf + _used) + align - 1) & ~(align - 1);
    size_t offset = start - reinterpret_cast<uintptr_t>(_buf);
    if (offset + sizeof(char*) > _size) {
      fail();
      return nullptr;
    }
    char** list = reinterpret_cast<char**>(_buf + offset);
    list[0] = nullptr;
    _used = offset + sizeof(char*);
    return list;
  }
  bool ok() const { return _ok; }

 private:
  char* fail() {
    _ok = false;
    return nullptr;
  }
  char* _buf;
  size_t _size;
  size_t _used = 0;
  bool _ok = true;
};

}  // namespace

int fillPasswd(const CredCacheEntry& e, struct passwd* pw, char* buf, size_t size) {
  BufferFiller f(buf, size);
  char* empty = f.copy("");
  pw->pw_name = f.copy(e.name);
  pw->pw_dir = f.copy(e.home);
  // The password, gecos and shell fields all point at the one empty string copied first.
  pw->pw_passwd = pw->pw_gecos = pw->pw_shell = empty;
  pw->pw_uid = static_cast<uid_t>(e.id);
  pw->pw_gid = e.gid;
  if (f.ok()) return 0;
  errno = ERANGE;
  return -1;
}

int fillGroup(const std::string& name, gid_t gid, struct group* gr, char* buf, size_t size) {
  BufferFiller f(buf, size);
  gr->gr_mem = f.emptyList();
  char* empty = f.copy("");
  gr->gr_name = f.copy(name);
  gr->gr_passwd = empty;
  gr->gr_gid = gid;
  if (f.ok()) return 0;
  errno = ERANGE;
  return -1;
}

}  // namespace tessary
