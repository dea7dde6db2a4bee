#include "core/mem_trace_link.h"

#include <dlfcn.h>
#include <pthread.h>

#include <mutex>

namespace tessary {

namespace {
// Looked up before any fork: the child handler may only call it.
MemTracePostForkHook g_hook = nullptr;

void afterForkInChild() {
  if (g_hook != nullptr) g_hook();
}
}  // namespace

MemTracePostForkHook findMemTracePostForkHook() {
  return reinterpret_cast<MemTracePostForkHook>(dlsym(RTLD_DEFAULT, "tes_post_fork_hooks"));
}

void installMemTraceForkHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_hook = findMemTracePostForkHook();
    if (g_hook != nullptr) pthread_atfork(nullptr, nullptr, &afterForkInChild);
  });
}

}  // namespace tessary
