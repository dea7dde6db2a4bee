/*
 * Keeps a process-wide singly linked list of name-to-pointer entries under one lock. Registration
 * prepends, so a lookup by name, which scans from the head, meets the newest entry first. Removal
 * by pointer unlinks every entry that matches.
 */
#include "mesg/registry.h"

#include <cstdlib>
#include <cstring>

#include "core/critical_block.h"

namespace tessary {

namespace {

struct Entry {
  void* obj;
  char* name;
  Entry* next;
};

// Hosts register from any thread, so the list is guarded even though
// registration normally happens before use.
struct NamedObjects {
  CriticalBlock lock;
  Entry* head = nullptr;  // newest first
};

NamedObjects& named() {
  // Allocated once and never deleted, so the list outlives static destruction.
  static auto* n = new NamedObjects();
  return *n;
}

}  // namespace

void Registry::registerObject(const char* name, void* obj) {
  if (name == nullptr) return;
  // Both allocations happen before the lock is taken; if either fails, the call returns without
  // registering anything.
  char* copy = strdup(name);
  auto* entry = static_cast<Entry*>(std::malloc(sizeof(Entry)));
  if (copy == nullptr || entry == nullptr) {
    std::free(copy);
    std::free(entry);
    return;
  }
  NamedObjects& n = named();
  CriticalSection hold(n.lock);
  *entry = Entry{obj, copy, n.head};
  n.head = entry;
}

void* Registry::getObject(const char* name) {
  if (name == nullptr) return nullptr;
  NamedObjects& n = named();
  CriticalSection hold(n.lock);
  for (Entry* e = n.head; e != nullptr; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e->obj;
  return nullptr;
}

void Registry::unregisterObject(void* obj) {
  NamedObjects& n = named();
  CriticalSection hold(n.lock);
  Entry** link = &n.head;
  while (*link != nullptr) {
    Entry* e = *link;
    if (e->obj == obj) {
      *link = e->next;
      std::free(e->name);
      std::free(e);
    } else {
      link = &e->next;
    }
  }
}

}  // namespace tessary
