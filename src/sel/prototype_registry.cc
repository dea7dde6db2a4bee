/*
 * Maps object ids and names to prototype objects and their method member indexes, in a deque
 * searched newest first under a mutex. instance() fills the built-in prototypes on first use.
 * Every registration, alias or member list bumps s_generation. Lookups by id skip aliases while
 * lookups by name see them, so an alias name resolves to its own prototype but an id leads to the
 * newest non-alias entry. unregisterAll empties the registry and lets the next instance() fill it
 * again.
 */
#include "sel/prototype_registry.h"

#include <algorithm>

#include "core/error_codes.h"
#include "mesg/translatable.h"
#include "sel/builtins.h"
#include "sel/member_names.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary {
namespace {

constexpr std::string_view kApiPrefix = "vesk.wf.var.api.";

std::string_view stripApiPrefix(std::string_view name) {
  // Only registerObject strips the prefix; name lookups compare names exactly as given.
  if (name.substr(0, kApiPrefix.size()) == kApiPrefix) name.remove_prefix(kApiPrefix.size());
  return name;
}

}  // namespace

PrototypeRegistry& PrototypeRegistry::instance() {
  static PrototypeRegistry* registry = new PrototypeRegistry();  // lives for the process
  // The acquire load pairs with the release store in fillBuiltins, so a thread that sees true also
  // sees the filled entries.
  if (!registry->_builtinsFilled.load(std::memory_order_acquire)) registry->fillBuiltins();
  return *registry;
}

void PrototypeRegistry::fillBuiltins() {
  // A built-in that reaches the registry while it is being filled (on this
  // thread) sees it as it stands rather than filling it again.
  static thread_local bool filling = false;
  if (filling) return;
  static std::mutex fillMutex;  // one filler at a time; the entries have their own lock
  std::lock_guard<std::mutex> lock(fillMutex);
  // Checked again under the lock, so a thread that waited while another filled returns without
  // filling again.
  if (_builtinsFilled.load(std::memory_order_acquire)) return;
  filling = true;
  registerBuiltinPrototypes(*this);
  filling = false;
  _builtinsFilled.store(true, std::memory_order_release);
}

const PrototypeRegistry::Entry* PrototypeRegistry::findByName(std::string_view name) const {
  // Searched newest first, so a later entry with the same name shadows an earlier one.
  for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

const PrototypeRegistry::Entry* PrototypeRegistry::findById(int objectId) const {
  for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
    if (!it->isAlias && it->objectId == objectId) return &*it;
  }
  return nullptr;
}

void PrototypeRegistry::registerObject(int objectId, std::string_view name,
                                       Translatable* prototype, bool isAlias) {
  name = stripApiPrefix(name);
  std::lock_guard<std::mutex> lock(_mutex);
  for (const Entry& e : _entries) {
    // An exact duplicate (same id and name) is not added, and a prototype with no references yet
    // is released rather than kept.
    if (e.objectId == objectId && e.name == name) {
      if (prototype != nullptr && prototype->refCount() == 0) releaseRef(prototype);
      return;
    }
  }
  holdRef(prototype);
  _entries.push_back(Entry{objectId, std::string(name), prototype, isAlias, {}});
  s_generation.fetch_add(1, std::memory_order_release);
}

void PrototypeRegistry::registerAlias(std::string_view existingName, std::string_view aliasName,
                                      Translatable* prototype) {
  int objectId;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* existing = findByName(existingName);
    if (existing == nullptr) {
      if (prototype != nullptr && prototype->refCount() == 0) releaseRef(prototype);
      return;
    }
    objectId = existing->objectId;
  }
  registerObject(objectId, aliasName, prototype, true);
}

void PrototypeRegistry::registerMembers(std::string_view name, std::vector<int> memberIndexes) {
  std::lock_guard<std::mutex> lock(_mutex);
  // Only the newest entry with this name gets the members.
  for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
    if (it->name != name) continue;
    // A 0 ends the list: {3, 7, 0, 9} stores members 3 and 7.
    auto end = std::find(memberIndexes.begin(), memberIndexes.end(), 0);
    it->members.assign(memberIndexes.begin(), end);
    s_generation.fetch_add(1, std::memory_order_release);
    return;
  }
}

Translatable* PrototypeRegistry::findPrototype(const Translatable* object) const {
  return object != nullptr ? findPrototypeById(object->getObjectID()) : nullptr;
}

Translatable* PrototypeRegistry::findPrototypeById(int objectId) const {
  std::lock_guard<std::mutex> lock(_mutex);
  const Entry* e = findById(objectId);
  return e != nullptr ? e->prototype : nullptr;
}

Translatable* PrototypeRegistry::findPrototypeByName(std::string_view name) const {
  std::lock_guard<std::mutex> lock(_mutex);
  const Entry* e = findByName(name);
  return e != nullptr ? e->prototype : nullptr;
}

const char* PrototypeRegistry::findObjectName(int objectId) const {
  std::lock_guard<std::mutex> lock(_mutex);
  for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
    if (it->objectId == objectId) return it->name.c_str();  // entries never move once filled
  }
  return nullptr;
}

bool PrototypeRegistry::isFunctionOf(const Translatable* object, std::string_view name) const {
  if (object == nullptr) return false;
  int index = memberIndex(name);
  // Index 0 means no such member; registerMembers never stores 0, so it could not match anyway.
  if (index == 0) return false;
  std::lock_guard<std::mutex> lock(_mutex);
  const Entry* e = findById(object->getObjectID());
  return e != nullptr && std::find(e->members.begin(), e->members.end(), index) != e->members.end();
}

int PrototypeRegistry::constructObject(Parser* parser, Any** out, std::string_view name,
                                       Any** args) const {
  *out = nullptr;
  Translatable* prototype = findPrototypeByName(name);
  if (prototype == nullptr) return kErrClassNotFound;
  Translatable* made = nullptr;
  int code = prototype->construct(parser, args, &made);
  if (code != 0) {
    releaseRef(made);
    return code;
  }
  // Success with no object made is reported as kErrNotImplemented.
  if (made == nullptr) return kErrNotImplemented;
  *out = new Any(new ObjRef(made));
  return 0;
}

Translatable* PrototypeRegistry::expectObject(const Any* value, int objectId) {
  return value != nullptr ? value->getObjectOf(objectId) : nullptr;
}

int PrototypeRegistry::prototypeValue(Parser*, int objectId, Any** out) {
  Translatable* prototype = instance().findPrototypeById(objectId);
  *out = prototype != nullptr ? new Any(new ObjRef(prototype)) : Any::createUndefined();
  return 0;
}

const char* PrototypeRegistry::className(int objectId) {
  return instance().findObjectName(objectId);
}

void PrototypeRegistry::unregisterAll() {
  std::deque<Entry> entries;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    // Entries are swapped out under the lock and released after it, so releasing prototypes runs
    // without holding _mutex. Clearing _builtinsFilled makes the next instance() fill again.
    entries.swap(_entries);
    s_generation.fetch_add(1, std::memory_order_release);
    _builtinsFilled.store(false, std::memory_order_release);
  }
  for (Entry& e : entries) releaseRef(e.prototype);
}

}  // namespace tessary
