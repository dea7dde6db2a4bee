// BuiltinPrototype: the base of the built-in prototype objects. A prototype
// holds the member functions of a class of values; its text form is the
// class name.
#ifndef TESSARY_SEL_BUILTIN_PROTOTYPE_H_
#define TESSARY_SEL_BUILTIN_PROTOTYPE_H_

#include <cstring>

#include "mesg/translatable.h"

namespace tessary {

class BuiltinPrototype : public Translatable {
 public:
  // name must be a literal (it is not copied).
  BuiltinPrototype(int objectId, const char* name) : _objectId(objectId), _name(name) {}

  bool isPrototype() const override { return true; }
  int getObjectID() const override { return _objectId; }
  char* toString(Parser*) override { return strdup(_name); }
  const char* name() const { return _name; }

 private:
  int _objectId;
  const char* _name;
};

}  // namespace tessary

#endif  // TESSARY_SEL_BUILTIN_PROTOTYPE_H_
