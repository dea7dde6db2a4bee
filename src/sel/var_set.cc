/*
 * Implements the scope chain of the expression language. AbstractVarSet holds the parent count,
 * the location and the function name, and exposes variables to scripts through getField and
 * setField. VarSet keeps its entries in a singly linked list, newest first. Each entry stores the
 * FNV-1a hash of its name, and a 64-bit bloom mask records every hash defined in the set. Once the
 * set holds more than 24 entries, a multimap from hash to entry is added. Reads walk up through
 * the parents, skipping any scope whose bloom bit is clear, while definitions and clears touch
 * only the local list.
 */
#include "sel/var_set.h"

#include <cstdlib>
#include <cstring>

#include "core/error_codes.h"
#include "core/log.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary {
namespace {

// Counts the VarSets that are alive across all threads. The count orders no other memory, so its
// updates use relaxed order.
std::atomic<int> g_liveSets{0};

bool traceJava() { return _debug_java <= kTrace; }

const std::shared_ptr<const std::string>& anonymous() {
  // The name is built once, so every anonymous scope shares the same string object.
  static const auto name = std::make_shared<const std::string>("<anonymous>");
  return name;
}

// Entries past this count get a hash index beside the list; below it a scan
// that compares kept hashes is as fast.
constexpr int kIndexThreshold = 24;

}  // namespace

// ---- AbstractVarSet ----

AbstractVarSet::AbstractVarSet(Kind kind, AbstractVarSet* parent) : _kind(kind), _parent(parent) {
  // This count is balanced by the release in the destructor.
  holdRef(_parent);
}

AbstractVarSet::~AbstractVarSet() { releaseRef(_parent); }

AbstractVarSet* AbstractVarSet::fromObject(Translatable* object) {
  return dynamic_cast<AbstractVarSet*>(object);
}

void AbstractVarSet::setLocation(const Location& location) { _location.emplace(location); }

void AbstractVarSet::setLocation(std::shared_ptr<const std::string> functionName,
                                 const Location& location) {
  _function = functionName ? std::move(functionName) : anonymous();
  _location.emplace(location);
}

void AbstractVarSet::freeVariableNames(char** names) {
  if (names == nullptr) return;
  for (char** name = names; *name != nullptr; ++name) std::free(*name);
  std::free(names);
}

int AbstractVarSet::getField(Parser*, Any** out, const char* name) const {
  auto* self = const_cast<AbstractVarSet*>(this);
  if (const Any* value = get(name)) {
    *out = value->createReference();
    return 0;
  }
  if (AbstractVarSet* subSet = self->getSubSet(name)) {
    *out = new Any(new ObjRef(subSet));
    // getSubSet returned a new count, and the ObjRef takes its own, so the count received here is
    // released.
    releaseRef(subSet);  // the handle holds its own count
    return 0;
  }
  *out = nullptr;
  // Neither a value nor a sub-set of this name exists anywhere in the chain.
  return kErrVariableNotDefined;
}

int AbstractVarSet::setField(Parser*, const char* name, Any* value) {
  return set(name, value) ? 0 : kErrVariableNotDefined;
}

int AbstractVarSet::callMemberFn(Parser*, Any** out, Translatable*, const char*, Any**) {
  *out = nullptr;
  return 0;
}

// The caller frees the returned string with free.
char* AbstractVarSet::toString(Parser*) { return strdup("[scope]"); }

// ---- VarSet ----

struct VarSet::Entry {
  TESSARY_POOLED_ALLOCATION(Entry)
  std::string name;
  uint32_t hash = 0;
  Any* value = nullptr;               // owned
  AbstractVarSet* subSet = nullptr;   // one count held
  Entry* next = nullptr;

  ~Entry() { reset(); }
  void reset() {
    // After reset an entry holds neither a value nor a sub-set, so each store leaves it holding
    // exactly one of them.
    releaseRef(value);
    value = nullptr;
    releaseRef(subSet);
    subSet = nullptr;
  }
};

TESSARY_POOLED_ALLOCATION_DEFINE(VarSet)
TESSARY_POOLED_ALLOCATION_DEFINE(VarSet::Entry)

VarSet::VarSet(Kind kind, AbstractVarSet* parent) : AbstractVarSet(kind, parent) {
  // Marking the set plain lets findValue treat ancestors as VarSets and read their bloom masks and
  // lists directly.
  _plain = true;
  g_liveSets.fetch_add(1, std::memory_order_relaxed);
}

VarSet::~VarSet() {
  if (traceJava()) log(0, "JNI: varset destroyed, %p", static_cast<void*>(this));
  // Deleting each entry releases its value and its sub-set count.
  while (_head != nullptr) {
    Entry* next = _head->next;
    if (traceJava() && _head->value != nullptr)
      log(0, "JNI: varset destroyed value on delete, %p", static_cast<void*>(_head->value));
    delete _head;
    _head = next;
  }
  g_liveSets.fetch_sub(1, std::memory_order_relaxed);
}

int VarSet::liveSets() { return g_liveSets.load(); }

uint32_t VarSet::nameHash(std::string_view name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return hash;
}

VarSet::Entry* VarSet::findLocal(std::string_view name, uint32_t hash) const {
  // With an index, only the entries in the bucket for this hash are compared by name.
  if (_index) {
    auto [it, end] = _index->equal_range(hash);
    for (; it != end; ++it) {
      if (it->second->name == name) return it->second;
    }
    return nullptr;
  }
  for (Entry* e = _head; e != nullptr; e = e->next) {
    // Without an index, the stored hash is compared first, so most names are rejected without a
    // string compare.
    if (e->hash == hash && e->name == name) return e;
  }
  return nullptr;
}

void VarSet::indexEntry(Entry* entry) {
  if (_index) {
    _index->emplace(entry->hash, entry);
  } else if (_size > kIndexThreshold) {
    _index = std::make_unique<std::unordered_multimap<uint32_t, Entry*>>();
    for (Entry* e = _head; e != nullptr; e = e->next) _index->emplace(e->hash, e);
  }
}

VarSet::Entry* VarSet::addEntry(std::string_view name) {
  auto* entry = new Entry;
  entry->name.assign(name);
  entry->hash = nameHash(name);
  // unlink never clears a bloom bit, only clear() does, so a stale bit just costs a list lookup.
  _bloom |= bloomBit(entry->hash);
  entry->next = _head;
  _head = entry;
  ++_size;
  indexEntry(entry);
  return entry;
}

void VarSet::unlink(Entry* entry) {
  Entry** link = &_head;
  while (*link != entry) link = &(*link)->next;
  *link = entry->next;
  if (_index) {
    auto [it, end] = _index->equal_range(entry->hash);
    while (it != end && it->second != entry) ++it;
    if (it != end) _index->erase(it);
  }
  --_size;
  delete entry;
}

bool VarSet::define(std::string_view name, Any* value) {
  if (_readOnly) {
    // The set takes ownership of the value even when the define is refused.
    releaseRef(value);
    return false;
  }
  Entry* entry = findLocal(name);
  // Redefining a local name replaces its content rather than adding a duplicate entry.
  if (entry == nullptr) entry = addEntry(name);
  entry->reset();
  entry->value = value;
  if (traceJava()) {
    log(0, "JNI: key defined, %.*s, in varset, this = %p", static_cast<int>(name.size()),
        name.data(), static_cast<void*>(this));
  }
  return true;
}

bool VarSet::define(std::string_view name, AbstractVarSet* subSet) {
  if (_readOnly) return false;
  Entry* entry = findLocal(name);
  if (entry == nullptr) entry = addEntry(name);
  // The count is taken before reset, so redefining a name with the sub-set it already holds cannot
  // release that sub-set's last count.
  holdRef(subSet);
  entry->reset();
  entry->subSet = subSet;
  if (traceJava()) {
    log(0, "JNI: key defined, %.*s, in varset, this = %p", static_cast<int>(name.size()),
        name.data(), static_cast<void*>(this));
  }
  return true;
}

bool VarSet::set(std::string_view name, Any* value) {
  // A read-only set is passed over, and the write goes to the parents.
  if (!_readOnly) {
    if (Entry* entry = findLocal(name)) {
      entry->reset();
      entry->value = value;
      if (traceJava()) log(0, "JNI: key stored, %.*s", static_cast<int>(name.size()), name.data());
      return true;
    }
  }
  if (parent() != nullptr) return parent()->set(name, value);
  // No scope in the chain has the name, so the value is released here and the set keeps its
  // promise to take it.
  releaseRef(value);
  return false;
}

bool VarSet::set(std::string_view name, AbstractVarSet* subSet) {
  if (!_readOnly) {
    if (Entry* entry = findLocal(name)) {
      holdRef(subSet);
      entry->reset();
      entry->subSet = subSet;
      return true;
    }
  }
  // On failure no count is taken, and the caller's own count is left untouched.
  return parent() != nullptr && parent()->set(name, subSet);
}

const Any* VarSet::get(std::string_view name) const {
  return const_cast<VarSet*>(this)->findValue(name);
}

Any* VarSet::findValue(std::string_view name) { return findValue(name, nameHash(name)); }

Any* VarSet::findValue(std::string_view name, uint32_t hash, bool forWrite) {
  // The bit is computed once for the whole walk up the chain.
  const uint64_t bit = bloomBit(hash);
  for (AbstractVarSet* set = this; set != nullptr; set = set->parent()) {
    // Another kind of set answers for its chain.
    if (!set->isPlain()) return forWrite ? nullptr : set->findValue(name);
    if ((static_cast<VarSet*>(set)->_bloom & bit) == 0) continue;
    if (Entry* entry = static_cast<VarSet*>(set)->findLocal(name, hash)) {
      if (entry->value != nullptr) {
        // For a write, a value in a read-only set yields none instead of a search further out.
        return forWrite && static_cast<VarSet*>(set)->_readOnly ? nullptr : entry->value;
      }
      if (entry->subSet != nullptr) return nullptr;  // a sub-set hides outer values
    }
  }
  return nullptr;
}

AbstractVarSet* VarSet::getSubSet(std::string_view name) {
  // A local sub-set is found first; holdRef gives the caller a count of its own.
  if (Entry* entry = findLocal(name)) {
    if (entry->subSet != nullptr) {
      if (traceJava()) log(0, "VARSET: get SUB %.*s", static_cast<int>(name.size()), name.data());
      holdRef(entry->subSet);
      return entry->subSet;
    }
  }
  return parent() != nullptr ? parent()->getSubSet(name) : nullptr;
}

void VarSet::clear(std::string_view name) {
  if (_readOnly) return;
  if (Entry* entry = findLocal(name)) {
    if (traceJava()) {
      log(0, "JNI: key cleared, %.*s, in varset, this = %p", static_cast<int>(name.size()),
          name.data(), static_cast<void*>(this));
    }
    unlink(entry);
  }
}

void VarSet::clear() {
  if (_readOnly) return;
  if (traceJava()) log(0, "JNI: clear() called in VarSet, this = %p", static_cast<void*>(this));
  // The list is deleted in bulk, and the bloom mask and index are dropped so that later adds start
  // afresh.
  while (_head != nullptr) {
    Entry* next = _head->next;
    delete _head;
    _head = next;
  }
  _size = 0;
  _bloom = 0;
  _index.reset();
}

char** VarSet::getLocalVariables() const {
  // calloc zeroes the array, so the extra slot terminates it with null. The names come newest
  // first, and the caller frees them with freeVariableNames.
  auto** names = static_cast<char**>(std::calloc(static_cast<size_t>(_size) + 1, sizeof(char*)));
  int i = 0;
  for (Entry* e = _head; e != nullptr; e = e->next) names[i++] = strdup(e->name.c_str());
  return names;
}

}  // namespace tessary
