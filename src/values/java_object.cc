/*
 * Wraps a malloc'd buffer of serialised bytes that each object owns and frees. clone goes through
 * copyOf to get a separate buffer, and equality compares the length first and then the bytes.
 */
#include "values/java_object.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "mesg/object_types.h"

namespace tessary {

JavaObject* JavaObject::copyOf(const char* bytes, unsigned length) {
  // At least one byte is allocated, so even an empty copy has a non-null buffer to free.
  auto* copy = static_cast<char*>(std::malloc(length > 0 ? length : 1));
  if (copy == nullptr) throw std::bad_alloc();
  if (length > 0) std::memcpy(copy, bytes, length);
  return new JavaObject(copy, length);
}

JavaObject::~JavaObject() { std::free(_bytes); }

int JavaObject::getObjectID() const { return OBJ_JAVAOBJECT_ID; }

int JavaObject::clone(const Principal*, Translatable** out) const {
  *out = copyOf(_bytes, _length);
  return 0;
}

int JavaObject::isEqual(const Principal*, bool* out, const Translatable* other) const {
  auto* that = dynamic_cast<const JavaObject*>(other);
  *out = that != nullptr && that->_length == _length &&
         (_length == 0 || std::memcmp(that->_bytes, _bytes, _length) == 0);
  return 0;
}

char* JavaObject::toString(Parser*) { return strdup("{}"); }

}  // namespace tessary
