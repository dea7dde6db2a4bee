// Translatable: the base of every object that can be held in a value, be
// handled by the expression language and travel in a message.
//
// Each such class has an object id (its type code, getObjectID) under which a
// translator is registered with MessageBase. The base implementation of every
// operation below is the behaviour of a class that does not support it.
#ifndef TESSARY_MESG_TRANSLATABLE_H_
#define TESSARY_MESG_TRANSLATABLE_H_

#include <atomic>

namespace tessary {

// Defined by the value, expression-language and security layers.
class Any;
class Location;
class Parser;
class Principal;

class Translatable {
 public:
  Translatable() = default;
  // A copy is a new object: it starts without references.
  Translatable(const Translatable&) {}
  Translatable& operator=(const Translatable&) { return *this; }
  virtual ~Translatable();

  // Expression-language member call: out = none, 111 ("No such function").
  virtual int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                           Any** args);
  // Calling the object as a function: out = none, 108 ("Function call failed").
  virtual int call(Parser* parser, const Location* location, Any** args, Any** out);
  // "prototype" gives the registered prototype of the object's id (or the
  // undefined value); any other name, or id -1: out = none, 50 ("No such
  // property").
  virtual int getField(Parser* parser, Any** out, const char* name) const;
  // Releases value; 21 ("Not Implemented").
  virtual int setField(Parser* parser, const char* name, Any* value);
  virtual int getArrayElement(Parser* parser, Any** out, const Any* index) const;
  virtual int setArrayElement(Parser* parser, const Any* index, Any* value);
  virtual int findNext(Parser* parser, Any** out, const Any* key);
  // A fresh heap string owned by the caller (free()). Classes whose objects
  // are printed override it; the base logs and answers "{}".
  virtual char* toString(Parser* parser);
  virtual char* toJSON(Parser* parser);
  virtual bool copyToJavaAsRef() const;
  virtual int getObjectID() const;
  virtual bool isAssignable() const;
  virtual bool isPrototype() const;
  virtual int clone(const Principal* principal, Translatable** out) const;
  virtual int isEqual(const Principal* principal, bool* out, const Translatable* other) const;
  virtual int compareTo(const Principal* principal, int* out, const Translatable* other) const;
  virtual int construct(Parser* parser, Any** args, Translatable** out) const;
  // "undefined" for a prototype, otherwise "object".
  virtual const char* getTypeOf(Parser* parser) const;
  // "prototype" for a prototype; otherwise the expression language's name for
  // the object id, or "object".
  virtual const char* getClassOf(Parser* parser) const;

  // The reference count, changed by the handles that share the object. It is
  // atomic: objects shared with Java peers are released from other threads.
  // Returns the new count.
  int adjustRefCount(int delta) { return _refCount.fetch_add(delta) + delta; }
  int refCount() const { return _refCount.load(); }

 private:
  std::atomic<int> _refCount{0};
};

// Hooks: the defaults above call into higher layers at run time (the values,
// the expression language), which the composition root installs
// (bridge/library_entry.cc). Until one is installed the behaviour it serves
// is absent (no value exists to release, no prototype or class name is
// known); the expression language installs the prototype finder and the class
// namer when it lands.
using ValueReleaser = void (*)(Any* value);
// Sets *out to a new value for the prototype of objectId: a reference to it,
// or the undefined value when none is registered. Returns 0.
using PrototypeFinder = int (*)(Parser* parser, int objectId, Any** out);
// The expression language's class name for an object id, or none.
using ClassNamer = const char* (*)(int objectId);

void setValueReleaser(ValueReleaser releaser);
void setPrototypeFinder(PrototypeFinder finder);
void setClassNamer(ClassNamer namer);

}  // namespace tessary

#endif  // TESSARY_MESG_TRANSLATABLE_H_
