/*
 * Implements the places an expression can name: an object member (or a scope variable), a
 * container element, and a freshly built object. Each place holds one count on its object from
 * construction to destruction. get hands back a new value and an error code; set takes ownership
 * of the value it is given, on failure as well as on success. Expression results reach a place
 * through a reference value, and fromValue and fromObject recover the place from one.
 */
#include "sel/assignable.h"

#include <cstring>
#include <typeinfo>

#include "core/error_codes.h"
#include "sel/name_resolution.h"
#include "sel/parser.h"
#include "sel/var_set.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary {

Any* newReferenceTo(Translatable* object) { return new Any(new ObjRef(object)); }

// An assignable is itself a Translatable, so the reference points at the place and fromValue can
// later recover it through getRefTarget.
Any* newAssignableValue(Assignable* assignable) { return newReferenceTo(assignable); }

Assignable* Assignable::fromObject(Translatable* object) {
  // Only an object that reports isAssignable is cast; null or any other object gives none, so
  // callers can test a reference without knowing its class.
  return object != nullptr && object->isAssignable() ? static_cast<Assignable*>(object) : nullptr;
}

Assignable* Assignable::fromValue(const Any* value) {
  return value != nullptr ? fromObject(value->getRefTarget()) : nullptr;
}

// Gives false and leaves ref alone when there is no parser, the object is not a place, or the read
// fails; otherwise ref receives the value read.
bool Assignable::resolveInto(Parser* parser, Translatable* assignable, ObjRef* ref) {
  Assignable* place = fromObject(assignable);
  if (parser == nullptr || place == nullptr) return false;
  Any* value = nullptr;
  if (place->get(*parser, &value) != 0) return false;
  ref->set(value);
  return true;
}

// ---- MemberAssignable ----

MemberAssignable::MemberAssignable(Translatable* object, std::string name)
    : _object(object), _name(std::move(name)) {
  holdRef(_object);
}

MemberAssignable::~MemberAssignable() { releaseRef(_object); }

int MemberAssignable::get(Parser& parser, Any** out) {
  // On a scope the member name is a variable and goes through name resolution; any other object is
  // read through the parser's property lookup.
  if (AbstractVarSet* scope = AbstractVarSet::fromObject(_object))
    return resolveName(parser, scope, _name.c_str(), out);
  return parser.getProperty(_object, _name.c_str(), out);
}

int MemberAssignable::set(Parser& parser, Any* value) {
  return _object->setField(&parser, _name.c_str(), value);
}

char* MemberAssignable::toString(Parser*) { return strdup(_name.c_str()); }

// ---- ArrayAssignable ----

ArrayAssignable::ArrayAssignable(Translatable* object, ValuePtr index)
    : _object(object), _index(std::move(index)) {
  holdRef(_object);
}

ArrayAssignable::~ArrayAssignable() { releaseRef(_object); }

// index starts as the stored index; when that is a reference to a place (a variable used as an
// index), the place is read and holder owns the result, so index stays valid as long as the
// caller's holder lives.
int ArrayAssignable::resolveIndex(Parser& parser, ValuePtr& holder, const Any*& index) const {
  index = _index.get();
  Assignable* place = fromValue(index);
  if (place == nullptr) return 0;
  Any* value = nullptr;
  int code = place->get(parser, &value);
  if (code != 0) return code;
  holder.reset(value);
  index = value;
  return 0;
}

int ArrayAssignable::get(Parser& parser, Any** out) {
  ValuePtr holder;
  const Any* index = nullptr;
  int code = resolveIndex(parser, holder, index);
  // The contract is no value on failure, so out is cleared rather than left unset.
  if (code != 0) {
    *out = nullptr;
    return code;
  }
  return _object->getArrayElement(&parser, out, index);
}

int ArrayAssignable::set(Parser& parser, Any* value) {
  ValuePtr holder;
  const Any* index = nullptr;
  int code = resolveIndex(parser, holder, index);
  if (code != 0) {
    // set owns the value, so it is released here when the index cannot be read.
    releaseRef(value);
    return code;
  }
  return _object->setArrayElement(&parser, index, value);
}

// A fixed label; the index is not shown.
char* ArrayAssignable::toString(Parser*) { return strdup("[element]"); }

// ---- ObjectAssignable ----

ObjectAssignable::ObjectAssignable(Translatable* object) : _object(object) { holdRef(_object); }

ObjectAssignable::~ObjectAssignable() { releaseRef(_object); }

int ObjectAssignable::get(Parser&, Any** out) {
  *out = newReferenceTo(_object);
  return 0;
}

int ObjectAssignable::set(Parser&, Any* value) {
  // An object place cannot be assigned to; the value is released because set always takes it.
  releaseRef(value);
  return kErrNotDereferenceable;
}

char* ObjectAssignable::toString(Parser* parser) { return _object->toString(parser); }

}  // namespace tessary
