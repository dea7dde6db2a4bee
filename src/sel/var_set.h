// Variable sets: the scopes of the expression language.
//
// A set holds named variables (a value or a named sub-set each) and refers
// to its parent scope; reads look up the chain, definitions stay local.
// Scopes are counted objects: a child holds its parent, the parser holds the
// current and root scopes, and the host may hold any of them.
#ifndef TESSARY_SEL_VAR_SET_H_
#define TESSARY_SEL_VAR_SET_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/small_object_pool.h"
#include "mesg/translatable.h"
#include "sel/location.h"

namespace tessary {

class AbstractVarSet : public Translatable {
 public:
  // 1: a block; 2: a function body or a root, where var declares.
  enum Kind : int { kBlock = 1, kFunction = 2 };

  // Holds a count on parent (none for a root).
  AbstractVarSet(Kind kind, AbstractVarSet* parent);
  ~AbstractVarSet() override;

  // The set behind an object, or none (checks the dynamic type).
  static AbstractVarSet* fromObject(Translatable* object);

  Kind kind() const { return _kind; }
  AbstractVarSet* parent() const { return _parent; }
  // A VarSet: chain walks look into it directly.
  bool isPlain() const { return _plain; }

  // The call that opened the scope, for tracebacks.
  const Location* getLocation() const { return _location ? &*_location : nullptr; }
  // The function running in this scope, or none.
  const std::shared_ptr<const std::string>& functionName() const { return _function; }
  void setLocation(const Location& location);
  // The name defaults to "<anonymous>".
  void setLocation(std::shared_ptr<const std::string> functionName, const Location& location);

  virtual void setReadOnly(bool readOnly) = 0;
  // A new count on the nearest sub-set of the name, or none.
  virtual AbstractVarSet* getSubSet(std::string_view name) = 0;
  // Sub-sets: the set keeps its own count; the caller keeps theirs.
  virtual bool set(std::string_view name, AbstractVarSet* subSet) = 0;
  virtual bool define(std::string_view name, AbstractVarSet* subSet) = 0;
  // The nearest value of the name (still owned by its set), or none.
  virtual const Any* get(std::string_view name) const = 0;
  // The same value, for the evaluator to update in place.
  virtual Any* findValue(std::string_view name) { return const_cast<Any*>(get(name)); }
  // Values: the set takes the value, also when the call fails.
  virtual bool set(std::string_view name, Any* value) = 0;
  virtual bool define(std::string_view name, Any* value) = 0;
  virtual void clear(std::string_view name) = 0;
  virtual void clear() = 0;
  // The local names, newest first, each a fresh heap string, ended by none.
  virtual char** getLocalVariables() const = 0;
  static void freeVariableNames(char** names);

  // A copy of the variable, else a reference to the sub-set, else 46.
  int getField(Parser* parser, Any** out, const char* name) const override;
  // set(name, value); 46 when no scope in the chain has the name.
  int setField(Parser* parser, const char* name, Any* value) override;
  // Scopes have no member functions: success without a value.
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
  char* toString(Parser* parser) override;

 private:
  friend class VarSet;
  Kind _kind;
  bool _plain = false;
  AbstractVarSet* _parent;
  std::optional<Location> _location;
  std::shared_ptr<const std::string> _function;
};

// The concrete set: entries newest first, with a hash index once a scope
// grows past a few names (a function scope usually holds two or three).
class VarSet : public AbstractVarSet {
 public:
  explicit VarSet(Kind kind, AbstractVarSet* parent = nullptr);
  ~VarSet() override;
  // A scope per call: they come and go as fast as values do.
  TESSARY_POOLED_ALLOCATION(VarSet)

  void setReadOnly(bool readOnly) override { _readOnly = readOnly; }
  bool readOnly() const { return _readOnly; }
  AbstractVarSet* getSubSet(std::string_view name) override;
  bool set(std::string_view name, AbstractVarSet* subSet) override;
  bool define(std::string_view name, AbstractVarSet* subSet) override;
  const Any* get(std::string_view name) const override;
  Any* findValue(std::string_view name) override;
  bool set(std::string_view name, Any* value) override;
  bool define(std::string_view name, Any* value) override;
  void clear(std::string_view name) override;
  void clear() override;
  char** getLocalVariables() const override;

  static int liveSets();

  // The hash that names are compared by first; callers that look a name up
  // often keep it.
  static uint32_t nameHash(std::string_view name);
  // findValue with the name's hash already known; with forWrite, none when
  // the nearest value sits in a read-only set (whose writes go elsewhere).
  Any* findValue(std::string_view name, uint32_t hash, bool forWrite = false);

 private:
  struct Entry;
  Entry* findLocal(std::string_view name) const { return findLocal(name, nameHash(name)); }
  Entry* findLocal(std::string_view name, uint32_t hash) const;
  Entry* addEntry(std::string_view name);
  void unlink(Entry* entry);
  void indexEntry(Entry* entry);

  // One bit per name hash (low six bits) of every name ever defined here:
  // a lookup walking the scope chain passes a scope without the bit.
  static uint64_t bloomBit(uint32_t hash) { return uint64_t{1} << (hash & 63); }

  Entry* _head = nullptr;
  int _size = 0;
  bool _readOnly = false;
  uint64_t _bloom = 0;
  // By name hash (already kept in each entry); names that share a hash
  // share a bucket.
  std::unique_ptr<std::unordered_multimap<uint32_t, Entry*>> _index;
};

}  // namespace tessary

#endif  // TESSARY_SEL_VAR_SET_H_
