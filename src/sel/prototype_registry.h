// PrototypeRegistry: the process-wide table of prototype objects, the
// objects that hold the member functions of a class of values and that
// scripts reach by name (Math, JSON, Date ...) or through a value's object id.
//
// Entries are newest first; each holds a count on its prototype. The built-in
// prototypes are registered once, on first use, from any thread; the host
// registers its own at start-up, before scripts run.
#ifndef TESSARY_SEL_PROTOTYPE_REGISTRY_H_
#define TESSARY_SEL_PROTOTYPE_REGISTRY_H_

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sel/value_ptr.h"

namespace tessary {

class Parser;
class Translatable;

class PrototypeRegistry {
 public:
  // The registry, with the built-in prototypes in it.
  static PrototypeRegistry& instance();

  // Nothing when an entry with the same id and name exists. A name starting
  // with "vesk.wf.var.api." is stored without that prefix.
  void registerObject(int objectId, std::string_view name, Translatable* prototype,
                      bool isAlias = false);
  // An alias entry with the id of the entry named existingName (nothing
  // when there is none).
  void registerAlias(std::string_view existingName, std::string_view aliasName,
                     Translatable* prototype);
  // The member functions of the entry name: indexes into the member-name
  // table, ended by 0 or by the end of the list.
  void registerMembers(std::string_view name, std::vector<int> memberIndexes);

  // The prototype of the first non-alias entry of the object's id, or none.
  Translatable* findPrototype(const Translatable* object) const;
  Translatable* findPrototypeById(int objectId) const;
  // The prototype registered under name (no count taken), or none.
  Translatable* findPrototypeByName(std::string_view name) const;
  const char* findObjectName(int objectId) const;
  // A non-alias entry of the object's id lists name as a member function.
  bool isFunctionOf(const Translatable* object, std::string_view name) const;
  // The prototype of name constructs a new object; 51 without one.
  int constructObject(Parser* parser, Any** out, std::string_view name, Any** args) const;
  // The object value holds (directly or by reference) when it has the id.
  static Translatable* expectObject(const Any* value, int objectId);
  // Empties the registry; the built-ins come back on the next instance().
  void unregisterAll();

  // The lower layers' view of the registry (installed as their hooks): a
  // new value for the prototype of an object id (undefined without one), and
  // the registered name of an object id.
  static int prototypeValue(Parser* parser, int objectId, Any** out);
  static const char* className(int objectId);

  // Changes with every registration: caches of "is this a prototype name"
  // compare it.
  // Static: a cache checks it without reaching for the registry (and filling it).
  static unsigned generation() { return s_generation.load(std::memory_order_acquire); }

 private:
  struct Entry {
    int objectId;
    std::string name;
    Translatable* prototype;  // one count held
    bool isAlias;
    std::vector<int> members;
  };
  PrototypeRegistry() = default;
  const Entry* findByName(std::string_view name) const;
  const Entry* findById(int objectId) const;
  void fillBuiltins();

  mutable std::mutex _mutex;
  // Oldest first, searched from the back; a deque keeps entries in place, so
  // names handed out stay valid as entries are added.
  std::deque<Entry> _entries;
  static inline std::atomic<unsigned> s_generation{1};
  std::atomic<bool> _builtinsFilled{false};
};

}  // namespace tessary

#endif  // TESSARY_SEL_PROTOTYPE_REGISTRY_H_
