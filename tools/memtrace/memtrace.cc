// The allocation hooks. Nothing here may allocate through the hooks while
// holding the lock: the stack capture may allocate on its first use (it loads
// the unwinder), so that use happens before tracing starts, and a hook called
// from inside another hook on the same thread only forwards.
#include "memtrace.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

extern "C" {
// glibc's own allocator entry points, so the hooks below reach the real allocator instead of
// calling themselves.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {

constexpr int kMaxFrames = 30;
// The largest record: a message with the most frames.
constexpr size_t kMaxRecord = 1 + 4 + 8 * (kMaxFrames - 1) + 4 + kTesMemMessageMax;

// Read by every hook without the lock; set only once the output is open and the memory map has
// been written.
volatile bool g_on = false;
int g_fd = -1;
pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
// The initial-exec model gives a fixed offset, so reading the flag inside malloc does not itself
// call into lazy thread-storage allocation.
__attribute__((tls_model("initial-exec"))) __thread bool t_inHook = false;

// Builds one record on the stack.
class Record {
 public:
  explicit Record(uint8_t tag) { put(&tag, 1); }
  void put(const void* p, size_t n) {
    // Writing past the buffer is clipped, so an over-long record is cut short rather than
    // overflowing.
    if (n > sizeof _bytes - _size) n = sizeof _bytes - _size;
    memcpy(_bytes + _size, p, n);
    _size += n;
  }
  void putInt(int32_t v) { put(&v, sizeof v); }
  void putWord(uint64_t v) { put(&v, sizeof v); }
  void putFrames(void* const* frames, int n) {
    // Frame 0 is the hook itself and is left out, so n captured frames are sent as n - 1
    // addresses.
    putInt(n > 0 ? n - 1 : 0);
    for (int i = 1; i < n; ++i) putWord(reinterpret_cast<uintptr_t>(frames[i]));
  }
  // One write; a failure ends the process.
  void send() const {
    // A short write counts as failure; _exit ends the process without running exit handlers or
    // flushing stdio.
    if (write(g_fd, _bytes, _size) != static_cast<ssize_t>(_size)) {
      static const char kText[] = "\nERROR write to memory analyzer failed\n";
      ssize_t ignored = write(1, kText, sizeof kText - 1);
      (void)ignored;
      _exit(1);
    }
  }

 private:
  unsigned char _bytes[kMaxRecord];
  size_t _size = 0;
};

// Marks the thread as inside a hook and holds the lock for one event.
class HookScope {
 public:
  // The flag is raised before locking, so an allocation made while the event is handled, such as
  // inside backtrace, forwards straight to libc instead of relocking the non-recursive mutex.
  HookScope() {
    t_inHook = true;
    pthread_mutex_lock(&g_mutex);
  }
  ~HookScope() {
    pthread_mutex_unlock(&g_mutex);
    t_inHook = false;
  }
};

bool tracing() { return g_on && !t_inHook; }

// Registered through pthread_atfork so a forked child stops tracing instead of writing to the
// descriptor it shares with the parent.
void childAfterFork() { g_on = false; }

bool openSocket(const char* path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A cut path would name another socket.
  if (strlen(path) >= sizeof addr.sun_path) {
    printf("Unable to create socket for memory hooks\n");
    return false;
  }
  strcpy(addr.sun_path, path);
  g_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (g_fd < 0) {
    printf("Unable to create socket for memory hooks\n");
    return false;
  }
  // Retries every 2 seconds for as long as the server is not accepting connections.
  while (connect(g_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    printf("Unable to bind to server socket\n");
    fflush(stdout);
    sleep(2);
  }
  return true;
}

void writeMemoryMap() {
  FILE* maps = fopen("/proc/self/maps", "r");
  if (maps == nullptr) return;
  char line[1024];
  while (fgets(line, sizeof line, maps) != nullptr) {
    size_t len = strlen(line);
    bool whole = len > 0 && line[len - 1] == '\n';
    if (whole) line[--len] = '\0';
    unsigned long start = 0, end = 0;
    int pathAt = 0;
    // %n records where the path column starts. A line without a path leaves pathAt at 0 and sends
    // an empty path in the type-3 record.
    if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathAt) >= 2) {
      const char* path = pathAt > 0 && static_cast<size_t>(pathAt) <= len ? line + pathAt : "";
      Record r(3);
      r.putWord(start);
      r.putWord(end);
      r.putInt(static_cast<int32_t>(strlen(path)));
      r.put(path, strlen(path));
      r.send();
    }
    // The rest of an over-long line is skipped.
    while (!whole && fgets(line, sizeof line, maps) != nullptr) {
      whole = line[strlen(line) - 1] == '\n';
    }
  }
  fclose(maps);
}

}  // namespace

extern "C" {

void tes_init_mem_hooks(const char* path, int socket) {
  // Runs once: later calls, and calls without a path, do nothing.
  if (g_on || g_fd >= 0 || path == nullptr) return;
  void* frames[kMaxFrames];
  backtrace(frames, kMaxFrames);  // its first use allocates: keep that untraced
  if (socket) {
    if (!openSocket(path)) return;
  } else {
    g_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (g_fd < 0) {
      printf("Unable to open the memory trace file\n");
      return;
    }
  }
  writeMemoryMap();
  pthread_atfork(nullptr, nullptr, &childAfterFork);
  g_on = true;
}

void _tes_mem_mesg(const char* text) {
  if (!tracing() || text == nullptr) return;
  HookScope scope;
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  // The message is capped at kTesMemMessageMax bytes, matching the room kMaxRecord sets aside for
  // it.
  size_t len = strnlen(text, kTesMemMessageMax);
  Record r(4);
  r.putFrames(frames, n);
  r.putInt(static_cast<int32_t>(len));
  r.put(text, len);
  r.send();
}

void tes_post_fork_hooks(void) { g_on = false; }

TES_MEMTRACE_API void* malloc(size_t size) {
  if (!tracing()) return __libc_malloc(size);
  HookScope scope;
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  void* p = __libc_malloc(size);
  Record r(1);
  r.putFrames(frames, n);
  r.putWord(size);
  r.putWord(reinterpret_cast<uintptr_t>(p));
  r.send();
  return p;
}

TES_MEMTRACE_API void* calloc(size_t count, size_t size) {
  if (!tracing()) return __libc_calloc(count, size);
  HookScope scope;
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  void* p = __libc_calloc(count, size);
  size_t total;
  // An overflowing product is recorded as SIZE_MAX rather than a wrapped-around small size.
  if (__builtin_mul_overflow(count, size, &total)) total = SIZE_MAX;
  Record r(1);
  r.putFrames(frames, n);
  r.putWord(total);
  r.putWord(reinterpret_cast<uintptr_t>(p));
  r.send();
  return p;
}

TES_MEMTRACE_API void* realloc(void* old, size_t size) {
  if (!tracing()) return __libc_realloc(old, size);
  HookScope scope;
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  // A move is logged as a type-2 release of the old block and then a type-1 allocation of the new
  // one, both with the same stack.
  if (old != nullptr) {
    Record r(2);
    r.putFrames(frames, n);
    r.putWord(reinterpret_cast<uintptr_t>(old));
    r.send();
  }
  void* p = __libc_realloc(old, size);
  Record r(1);
  r.putFrames(frames, n);
  r.putWord(size);
  r.putWord(reinterpret_cast<uintptr_t>(p));
  r.send();
  return p;
}

TES_MEMTRACE_API void free(void* p) {
  // Freeing null is dropped before any tracing, so it never produces a record.
  if (p == nullptr) return;
  if (!tracing()) return __libc_free(p);
  HookScope scope;
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  Record r(2);
  r.putFrames(frames, n);
  r.putWord(reinterpret_cast<uintptr_t>(p));
  r.send();
  __libc_free(p);
}

}  // extern "C"
