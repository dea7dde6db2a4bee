#include "core/assert.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "core/log.h"

namespace tessary {

namespace {

std::atomic<bool> g_assertionsFatal{false};
std::atomic<bool> g_javaVmLoaded{false};
std::atomic<bool> g_shuttingDown{false};

struct HandlerNode {
  ShutdownHandler* handler;
  HandlerNode* next;
};

// A plain mutex: the handler list must not depend on the checked locks, whose
// own failures end up here.
std::mutex g_handlersMutex;
HandlerNode* g_handlers = nullptr;  // newest first

constexpr int kMaxFrames = 50;

}  // namespace

void s_setAssertionsFatal(bool fatal) { g_assertionsFatal = fatal; }
void s_setJavaVmLoaded(bool loaded) { g_javaVmLoaded = loaded; }
bool s_isShuttingDown() { return g_shuttingDown; }

void _tessary_assert(const char* expr, const char* file, int line) {
  if (g_shuttingDown) return;
  log(0, "|||== assertion failure: %s, at %s:%d", expr, file, line);
  s_dump_stack("Assertion...");
  if (g_assertionsFatal) {
    raise(SIGABRT);  // so that a core image is written
    _exit(55);
  }
  if (g_javaVmLoaded) {
    kill(getpid(), SIGQUIT);  // the VM writes its thread dump
    sleep(2);
  }
}

void s_dump_stack(const char* heading) {
  void* frames[kMaxFrames];
  int count = backtrace(frames, kMaxFrames);
  char** symbols = backtrace_symbols(frames, count);
  log(0, "%s", heading);
  for (int i = 0; i < count; ++i)
    log(0, "  #%d %s", i, symbols != nullptr ? symbols[i] : "?");
  free(symbols);
}

void s_addShutdownHandler(ShutdownHandler* handler) {
  std::lock_guard<std::mutex> hold(g_handlersMutex);
  g_handlers = new HandlerNode{handler, g_handlers};
}

void s_fireShutdownHandlers() {
  g_shuttingDown = true;
  HandlerNode* list;
  {
    std::lock_guard<std::mutex> hold(g_handlersMutex);
    list = g_handlers;
    g_handlers = nullptr;
  }
  while (list != nullptr) {
    HandlerNode* node = list;
    list = node->next;
    node->handler->onShutdown();
    delete node;
  }
}

}  // namespace tessary
