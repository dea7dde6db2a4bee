// The translator registry: type code -> translator.
//
// Registrations happen while the library starts; afterwards every thread
// looks translators up without a lock. Each registration publishes a new
// immutable table, so a lookup never sees a table being changed even if a
// registration comes late. Replaced tables are kept until unregisterAll:
// there are a few dozen registrations in a process.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "mesg/message_base.h"

namespace tessary {

namespace {

constexpr int kPrincipalType = 7;
constexpr int kPrincipalAltType = 97;

struct Slot {
  int type;
  XlatorFn fn;  // none: empty slot
};

// Open addressing with linear probing; at most half full.
struct Table {
  uint32_t mask;
  Slot* slots;

  static Table* create(uint32_t capacity) {
    auto* table = static_cast<Table*>(std::malloc(sizeof(Table)));
    auto* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (table == nullptr || slots == nullptr) {
      std::free(table);
      std::free(slots);
      return nullptr;
    }
    table->mask = capacity - 1;
    table->slots = slots;
    return table;
  }

  static void destroy(Table* table) {
    std::free(table->slots);
    std::free(table);
  }

  static uint32_t hash(int type) { return static_cast<uint32_t>(type) * 2654435761u; }

  void put(int type, XlatorFn fn) {
    for (uint32_t i = hash(type) & mask;; i = (i + 1) & mask) {
      if (slots[i].fn == nullptr || slots[i].type == type) {
        slots[i] = Slot{type, fn};
        return;
      }
    }
  }

  XlatorFn get(int type) const {
    for (uint32_t i = hash(type) & mask;; i = (i + 1) & mask) {
      if (slots[i].fn == nullptr) return nullptr;
      if (slots[i].type == type) return slots[i].fn;
    }
  }
};

// What registration needs; lives for the process.
struct Registry {
  std::mutex mutex;
  std::vector<Slot> entries;   // in registration order
  std::vector<Table*> tables;  // every table published, the current one last
};

Registry& registry() {
  static auto* r = new Registry();
  return *r;
}

// What lookups read: constant-initialised, so a lookup costs no guard.
std::atomic<Table*> g_current{nullptr};
std::atomic<XlatorFn> g_principal{nullptr};

}  // namespace

void MessageBase::registerObjectXlator(int type, XlatorFn fn) {
  if (fn == nullptr) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.entries.push_back(Slot{type, fn});
  uint32_t capacity = 64;
  while (capacity < 2 * r.entries.size()) capacity *= 2;
  Table* table = Table::create(capacity);
  if (table == nullptr) return;
  for (const Slot& entry : r.entries) table->put(entry.type, entry.fn);  // newest wins
  r.tables.push_back(table);
  g_current.store(table, std::memory_order_release);
}

XlatorFn MessageBase::findXlatorFn(int type) {
  if (type == kPrincipalType) return g_principal.load(std::memory_order_acquire);
  const Table* table = g_current.load(std::memory_order_acquire);
  return table == nullptr ? nullptr : table->get(type);
}

void MessageBase::setPrincipalXlator(XlatorFn fn) {
  g_principal.store(fn, std::memory_order_release);
  registerObjectXlator(kPrincipalAltType, fn);
}

// Only at shutdown, with no message being read or written.
void MessageBase::unregisterAll() {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  g_current.store(nullptr, std::memory_order_release);
  g_principal.store(nullptr, std::memory_order_release);
  for (Table* table : r.tables) Table::destroy(table);
  r.tables.clear();
  r.entries.clear();
}

}  // namespace tessary
