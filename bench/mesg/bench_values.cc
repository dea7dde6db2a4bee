/*
 * Holds the ownership rules of the benchmark value types and the translators MessageBase calls to
 * write or rebuild them under codes 1000 to 1003 and 1030. In write mode a translator emits fields
 * from the object behind *obj. Otherwise it allocates a new object, fills it from fields and
 * stores it in *obj with 0, or frees what it built and returns -1. A map is written as a 1003
 * container of 1002 entries, each nesting a 1000 value that may hold a map again.
 */
#include "bench_values.h"

#include <cstdlib>

#include "core/error_codes.h"
#include "mesg/message_base.h"

namespace tessary::bench {

// Only strings (7) and maps (1001) own heap memory; the string is released with free, so it must
// come from the malloc family, as strdup gives.
BenchValue::~BenchValue() {
  if (type == 7) std::free(v.s);
  if (type == 1001) delete v.map;
}

BenchEntry::~BenchEntry() {
  std::free(name);
  delete value;
}

// Reads next before each delete, so destroying a map frees every entry and, through them, every
// name and value.
BenchMap::~BenchMap() {
  while (head != nullptr) {
    BenchEntry* e = head;
    head = e->next;
    delete e;
  }
}

// Appends in constant time through tail and takes ownership; the entry's next must already be
// null, since it is not reset here.
void BenchMap::append(BenchEntry* e) {
  if (tail == nullptr) {
    head = e;
  } else {
    tail->next = e;
  }
  tail = e;
  ++size;
}

BenchArray::~BenchArray() {
  for (BenchValue* item : items) delete item;
}

namespace {

int valueXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    auto* a = static_cast<BenchValue*>(*obj);
    m->writeInt32Field(1, a->type);
    switch (a->type) {
      case 2: m->writeBoolField(2, a->v.b); break;
      case 3: m->writeInt32Field(2, a->v.i); break;
      case 6: m->writeDoubleField(2, a->v.d); break;
      case 7: m->writeStringField(2, a->v.s); break;
      case 1001: m->writeObjectField(2, 1001, a->v.map); break;
      default: break;
    }
    m->writeInt32Field(3, a->subtype);
    return 0;
  }
  // Read mode: field 1 is the tag, field 2 the payload that tag selects; an unknown tag reads no
  // payload.
  auto* a = new BenchValue();
  int type = 0;
  int r = m->readInt32Field(1, type);
  a->type = static_cast<uint16_t>(type);
  Translatable* map = nullptr;
  if (r == 0) {
    switch (type) {
      case 2: r = m->readBoolField(2, a->v.b); break;
      case 3: r = m->readInt32Field(2, a->v.i); break;
      case 6: r = m->readDoubleField(2, a->v.d); break;
      case 7: r = m->readStringField(2, a->v.s); break;
      case 1001:
        r = m->readObjectField(2, 1001, &map);
        a->v.map = static_cast<BenchMap*>(map);
        break;
      default: break;
    }
  }
  int subtype = 0;
  // Only tried once the rest succeeded; a missing field 3 is recovered from and leaves subtype 0.
  if (r == 0 && m->readInt32Field(3, subtype) != 0) {
    m->recover();  // optional
    subtype = 0;
  }
  a->subtype = static_cast<uint16_t>(subtype);
  if (r != 0) {
    // Resetting the tag to 1 keeps the destructor from freeing a union member a failed read may
    // have left unset.
    a->type = 1;
    delete a;
    return -1;
  }
  *obj = a;
  return 0;
}

int entryXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    auto* e = static_cast<BenchEntry*>(*obj);
    m->writeStringField(1, e->name);
    m->writeInt32Field(2, e->hint);
    m->writeObjectField(3, 1000, e->value);
    return 0;
  }
  auto* e = new BenchEntry();
  Translatable* value = nullptr;
  if (m->readStringField(1, e->name) != 0 || m->readInt32Field(2, e->hint) != 0 ||
      m->readObjectField(3, 1000, &value) != 0) {
    delete e;
    return -1;
  }
  e->value = static_cast<BenchValue*>(value);
  *obj = e;
  return 0;
}

int entryListXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    for (BenchEntry* e = static_cast<BenchMap*>(*obj)->head; e != nullptr; e = e->next)
      m->writeObject(1002, e);
    return 0;
  }
  auto* map = new BenchMap();
  // Reads entries until the container runs out; one failure discards the map and every entry
  // appended so far.
  while (m->hasNext()) {
    Translatable* e = nullptr;
    if (m->readObject(1002, &e) != 0) {
      delete map;
      return -1;
    }
    map->append(static_cast<BenchEntry*>(e));
  }
  *obj = map;
  return 0;
}

int mapXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    // The map object itself is handed to the 1003 container, so in read mode entryListXlator
    // creates the BenchMap stored in *obj.
    m->writeContainerField(1, 1003, *obj);
    return 0;
  }
  return m->readContainerField(1, 1003, obj) == 0 ? 0 : -1;
}

int arrayXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    auto* a = static_cast<BenchArray*>(*obj);
    int n = static_cast<int>(a->items.size());
    m->writeInt32Field(1, n);
    for (int i = 0; i < n; ++i) m->writeObjectField(i + 2, 1000, a->items[static_cast<size_t>(i)]);
    return 0;
  }
  // The count comes from a peer: it bounds the reads, never an allocation.
  int n = 0;
  if (m->readInt32Field(1, n) != 0 || n < 0) return -1;
  auto* a = new BenchArray();
  // Capping the reserve at 1024 keeps a large claimed count from sizing the vector up front;
  // beyond that, push_back grows only as items arrive.
  a->items.reserve(static_cast<size_t>(n < 1024 ? n : 1024));
  for (int i = 0; i < n; ++i) {
    Translatable* item = nullptr;
    // Item i sits in field i + 2, so item 0 is field 2; when the array holds more than 254 items
    // each code is taken from MessageBase::fieldInOrder instead.
    int code = n > 254 ? MessageBase::fieldInOrder(i + 2) : i + 2;
    if (m->readObjectField(code, 1000, &item) != 0) {
      delete a;
      return -1;
    }
    a->items.push_back(static_cast<BenchValue*>(item));
  }
  *obj = a;
  return 0;
}

}  // namespace

void registerBenchXlators() {
  // The static local runs the registration once, however often benchmarks call this.
  static const bool once = [] {
    MessageBase::registerObjectXlator(1000, valueXlator);
    MessageBase::registerObjectXlator(1001, mapXlator);
    MessageBase::registerObjectXlator(1002, entryXlator);
    MessageBase::registerObjectXlator(1003, entryListXlator);
    MessageBase::registerObjectXlator(1030, arrayXlator);
    return true;
  }();
  (void)once;
}

}  // namespace tessary::bench
