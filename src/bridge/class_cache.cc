/*
 * Holds the one JavaCache the process shares and has fillJavaCache fill it at most once through a
 * once-flag; an atomic flag then lets later readers skip the once-flag. It also keeps a
 * lock-guarded list of decode classes by type code, each resolved to a class on its first lookup.
 */
#include "bridge/class_cache.h"

#include <atomic>
#include <mutex>
#include <string>

#include "bridge/class_cache_fill.h"
#include "bridge/java_lookup.h"
#include "core/critical_block.h"

namespace tessary {

namespace {

JavaCache g_cache;
std::once_flag g_fillOnce;
// Set, after the fill, by the thread that filled; read by every thread.
std::atomic<bool> g_ready{false};

struct DecodeEntry {
  int typeCode;
  std::string className;
  jclass cls;  // looked up on first use
  DecodeEntry* next;
};
DecodeEntry* g_decodeList = nullptr;  // newest first; entries live to process end

CriticalBlock& decodeLock() {
  static auto* lock = new CriticalBlock();
  return *lock;
}

}  // namespace

const JavaCache& javaCache(JNIEnv* env) {
  // The acquire load pairs with the release store below, so a thread that sees true also sees
  // every member the fill wrote. A thread that sees false enters call_once, which makes it wait
  // until the filling thread is done.
  if (!g_ready.load(std::memory_order_acquire)) {
    std::call_once(g_fillOnce, [env] {
      fillJavaCache(env, &g_cache);
      g_ready.store(true, std::memory_order_release);
    });
  }
  return g_cache;
}

const JavaCache& javaCache() { return g_cache; }

bool javaCacheReady() { return g_ready.load(std::memory_order_acquire); }

void addDecodeClass(int typeCode, const char* className) {
  CriticalSection hold(decodeLock());
  g_decodeList = new DecodeEntry{typeCode, className, nullptr, g_decodeList};
}

jclass findDecodeClass(JNIEnv* env, int typeCode) {
  CriticalSection hold(decodeLock());
  // The list is searched newest first, so the first match is the newest registration of the code.
  for (DecodeEntry* e = g_decodeList; e != nullptr; e = e->next) {
    if (e->typeCode != typeCode) continue;
    // If the lookup yields null, cls stays null and the next call for this code looks again.
    if (e->cls == nullptr) e->cls = JavaLookup(env, "decode list").globalClass(e->className.c_str());
    return e->cls;
  }
  return nullptr;
}

}  // namespace tessary

extern "C" void findCommonClassesAndMethods(JNIEnv* env) { tessary::javaCache(env); }
