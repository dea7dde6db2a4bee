/*
 * Implements DirectoryObject as a value: an optional domain id string and an owned Any id that is
 * released through releaseRef rather than deleted. Copying, equality, cloning and isEqual all
 * treat a missing domain id or id as different from a present one. The translator writes the pair
 * as string field 1 and object field 2, and reading builds a new object from them.
 */
#include "dir/directory_object.h"

#include <cstdint>

#include "core/hash.h"
#include "mesg/object_types.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary {

void DirectoryObject::ReleaseValue::operator()(Any* value) const { releaseRef(value); }

DirectoryObject::DirectoryObject() = default;

DirectoryObject::DirectoryObject(const char* domainId, Any* id) : _id(id) {
  setDomainId(domainId);
}

DirectoryObject::DirectoryObject(const DirectoryObject& other)
    : Translatable(other), _domainId(other._domainId) {
  // A null id stays null in the copy; otherwise the copy owns a new Any of its own.
  if (other._id != nullptr) _id.reset(new Any(*other._id));
}

DirectoryObject::~DirectoryObject() = default;

void DirectoryObject::setDomainId(const char* domainId) {
  if (domainId != nullptr) {
    _domainId.emplace(domainId);
  } else {
    _domainId.reset();
  }
}

void DirectoryObject::setId(Any* id) { _id.reset(id); }

bool DirectoryObject::operator==(const DirectoryObject& other) const {
  if (_domainId != other._domainId) return false;
  // Two missing ids are equal; one missing and one present are not.
  if (_id == nullptr || other._id == nullptr) return _id == other._id;
  return *_id == *other._id;
}

int DirectoryObject::hashValue() const {
  // A missing domain id is hashed as "", so it hashes like an empty one even though the two
  // compare unequal; that only costs a collision.
  uint32_t h = static_cast<uint32_t>(getHashValue(_domainId ? _domainId->c_str() : ""));
  if (_id != nullptr) h *= static_cast<uint32_t>(_id->hashValue());
  return static_cast<int>(h);
}

int DirectoryObject::getObjectID() const { return OBJ_DIRECTORYOBJECT_ID; }

int DirectoryObject::clone(const Principal*, Translatable** out) const {
  *out = new DirectoryObject(*this);
  return 0;
}

int DirectoryObject::isEqual(const Principal*, bool* out, const Translatable* other) const {
  *out = other != nullptr && other->getObjectID() == OBJ_DIRECTORYOBJECT_ID &&
         *this == *static_cast<const DirectoryObject*>(other);
  return 0;
}

int DirectoryObjectXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* o = static_cast<const DirectoryObject*>(*obj);
    m->writeStringField(1, o->domainId());
    m->writeObjectField(2, OBJ_ANY_ID, o->id());
    return 0;
  }
  *obj = nullptr;
  char* domainId = nullptr;
  if (m->readStringField(1, domainId) != 0) return -1;
  std::unique_ptr<char, decltype(&MessageBase::freeString)> held(domainId,
                                                                 &MessageBase::freeString);
  Translatable* id = nullptr;
  if (m->readObjectField(2, OBJ_ANY_ID, &id) != 0) return -1;
  *obj = new DirectoryObject(domainId, static_cast<Any*>(id));
  return 0;
}

}  // namespace tessary
