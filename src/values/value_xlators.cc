/*
 * Converts values, value arrays, maps, map entries and Java objects to and from message fields,
 * with one translator per type code, and lists them in one table together with the name and ACL
 * translators. Each translator takes a mode: when writing it reads *obj; when reading it first
 * sets *obj to null and sets it to a new object only on success. Objects that are only partly read
 * are held in Owned pointers, so an early return releases them through releaseRef. An Any travels
 * as its type (field 1), its payload (field 2) and its subtype (field 3).
 */
#include "values/value_xlators.h"

#include <memory>

#include "core/error_codes.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/java_object.h"
#include "values/name_xlators.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

// Lets unique_ptr end its hold through releaseRef, which deletes the object when at most one count
// is left.
struct Released {
  void operator()(Translatable* t) const { releaseRef(t); }
};
template <class T>
using Owned = std::unique_ptr<T, Released>;

// Records the error on the message and returns the -1 that every translator returns on failure.
int failWith(MessageBase* m, int error) {
  m->setError(error);
  return -1;
}

}  // namespace

void releaseValue(Any* value) { releaseRef(value); }

// Reads and writes the private parts of values.
class AnyTranslator {
 public:
  static void write(MessageBase* m, const Any& v) {
    m->writeInt32Field(1, v._type);
    // A value still held as its read bytes is written back from those bytes as they are, without
    // decoding.
    if (v._encoded) {
      m->writeOpaqueObjectField(2, v._type, v._v.bytes, v._encodedLength);
    } else {
      switch (v._type) {
        case kAnyNull:
        case kAnyUndefined:
          break;
        case kAnyBool:
          m->writeBoolField(2, v._v.b);
          break;
        case kAnyInt32:
          m->writeInt32Field(2, v._v.i);
          break;
        case kAnyInt64:
          m->writeInt64Field(2, v._v.l);
          break;
        case kAnyFloat:
          m->writeFloatField(2, v._v.f);
          break;
        case kAnyDouble:
          m->writeDoubleField(2, v._v.d);
          break;
        case kAnyString:
        case kAnyChar:
          m->writeStringField(2, v._v.s);
          break;
        case kAnyReference: {
          // A reference writes its target under the target's own id; with no target it uses
          // OBJ_ANY_ID and a null object.
          Translatable* target = v.getRefTarget();
          m->writeObjectField(2, target != nullptr ? target->getObjectID() : OBJ_ANY_ID, target);
          break;
        }
        default:
          // Any other code above the scalar ones is written as an object of that id.
          m->writeObjectField(2, v._type, v._v.obj);
          break;
      }
    }
    m->writeInt32Field(3, v._subtype);
  }

  static int read(MessageBase* m, Any** out) {
    int type;
    if (m->readInt32Field(1, type) != 0) return -1;
    // Codes 1 to kAnyMaxType pass; 0, negatives and 0xFFFF are refused before anything is
    // allocated.
    if (type <= kAnyInvalid || type > kAnyMaxType) return failWith(m, kMesgBadType);
    Owned<Any> v(new Any());
    int r = readValue(m, v.get(), type);
    if (r != 0) return r;
    int subtype;
    // A missing subtype field is not an error: recover() clears it and the value gets subtype 0.
    if (m->readInt32Field(3, subtype) != 0) {
      m->recover();  // written by peers that do not send it
      subtype = 0;
    }
    // Checked before narrowing to uint16_t, so 70000 is refused rather than wrapped.
    if (subtype < 0 || subtype > kMtsMax) return failWith(m, kMesgBadType);
    v->_subtype = static_cast<uint16_t>(subtype);
    *out = v.release();
    return 0;
  }

 private:
  static int readValue(MessageBase* m, Any* v, int type) {
    // read() has already checked the range, so this cast keeps the code whole.
    v->_type = static_cast<uint16_t>(type);
    switch (type) {
      case kAnyNull:
      case kAnyUndefined:
        return 0;
      case kAnyBool:
        return m->readBoolField(2, v->_v.b);
      case kAnyInt32:
        return m->readInt32Field(2, v->_v.i);
      case kAnyInt64: {
        long long l;
        if (m->readInt64Field(2, l) != 0) return -1;
        v->_v.l = l;
        return 0;
      }
      case kAnyFloat:
        return m->readFloatField(2, v->_v.f);
      case kAnyDouble:
        return m->readDoubleField(2, v->_v.d);
      case kAnyString:
      case kAnyChar:
        return m->readStringField(2, v->_v.s);
      case kAnyArrayType: {
        Translatable* array = nullptr;
        if (m->readObjectField(2, OBJ_ANYARRAY_ID, &array) != 0) return -1;
        v->_v.obj = array;
        // The value takes its own count on the array, which it holds directly rather than as
        // encoded bytes.
        holdRef(array);
        return 0;
      }
      default: {
        // Objects stay encoded until first use; a reference names its
        // object's type code in the bytes.
        int ignored = 0;
        char* bytes = nullptr;
        unsigned length = 0;
        int r = m->readOpaqueObjectField(2, &ignored, &bytes, &length);
        // A null object on the wire leaves the value with its type and no payload, and is not an
        // error.
        if (r == kMesgNullObject) return 0;
        if (r != 0) return -1;
        v->_encoded = true;
        v->_encodedLength = length;
        v->_v.bytes = bytes;
        return 0;
      }
    }
  }
};

int AnyXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    AnyTranslator::write(m, *static_cast<const Any*>(*obj));
    return 0;
  }
  *obj = nullptr;
  Any* v = nullptr;
  // On failure *obj stays null, and the partly read value has already been released by its Owned
  // holder.
  if (AnyTranslator::read(m, &v) != 0) return -1;
  *obj = v;
  return 0;
}

// Field 1 the count n, then fields 2 to n+1 the elements. Field codes are
// one byte, so from element 254 on they wrap on the wire; such elements are
// read by their order of appearance.
int AnyArrayXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* array = static_cast<const AnyArray*>(*obj);
    m->writeInt32Field(1, array->count());
    for (int i = 0; i < array->count(); ++i) m->writeObjectField(i + 2, OBJ_ANY_ID, array->get(i));
    return 0;
  }
  *obj = nullptr;
  int n;
  if (m->readInt32Field(1, n) != 0) return -1;
  // A count the object's own fields cannot back is refused before anything
  // is allocated for it.
  if (n < 0 || n > m->fieldCount() - 1) return failWith(m, kMesgMissingField);
  Owned<AnyArray> array(new AnyArray(n));
  for (int i = 0; i < n; ++i) {
    // Element 253 still uses code 255; element 254 would need 256, so it is found by its position.
    int code = i + 2 <= 0xFF ? i + 2 : MessageBase::fieldInOrder(i + 2);
    Translatable* element = nullptr;
    if (m->readObjectField(code, OBJ_ANY_ID, &element) != 0) return -1;
    array->replace(i, static_cast<Any*>(element));
  }
  *obj = array.release();
  return 0;
}

int AttributesXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    m->writeContainerField(1, OBJ_ATTRIBUTE_LIST_ID, *obj);
    return 0;
  }
  *obj = nullptr;
  Translatable* map = nullptr;
  // A failed read may still have produced a partial map, which is released here.
  if (m->readContainerField(1, OBJ_ATTRIBUTE_LIST_ID, &map) != 0) {
    releaseRef(map);
    return -1;
  }
  *obj = map;
  return 0;
}

// The entries of a map in list order; read back at the tail, so the order
// and what lookups find survive the trip.
int AttributeListXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* map = static_cast<const Attributes*>(*obj);
    for (const Attributes::AttrList* e = map->head(); e != nullptr; e = e->next())
      m->writeObject(OBJ_ATTRIBUTE_ID, e);
    return 0;
  }
  *obj = nullptr;
  Owned<Attributes> map(new Attributes());
  // Entries are appended in the order they are read, so the first entry written stays first.
  while (m->hasNext()) {
    Translatable* read = nullptr;
    if (m->readObject(OBJ_ATTRIBUTE_ID, &read) != 0) return -1;
    if (read == nullptr) continue;  // a null entry carries nothing
    // The entry wrapper is deleted at the end of each pass, after its name, value and hint have
    // gone into the map.
    std::unique_ptr<Attributes::AttrList> entry(static_cast<Attributes::AttrList*>(read));
    map->appendAttribute(entry->name(), entry->value(), entry->hint());
  }
  *obj = map.release();
  return 0;
}

int AttributeXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* e = static_cast<const Attributes::AttrList*>(*obj);
    m->writeStringField(1, e->name());
    m->writeInt32Field(2, e->hint());
    m->writeObjectField(3, OBJ_ANY_ID, e->value());
    return 0;
  }
  *obj = nullptr;
  char* name = nullptr;
  if (m->readStringField(1, name) != 0) return -1;
  // The name is freed with MessageBase::freeString on every return, including after the entry is
  // made.
  std::unique_ptr<char, decltype(&MessageBase::freeString)> held(name, &MessageBase::freeString);
  if (name == nullptr) return failWith(m, kMesgBadType);  // an entry needs a name
  int hint;
  Translatable* value = nullptr;
  if (m->readInt32Field(2, hint) != 0 || m->readObjectField(3, OBJ_ANY_ID, &value) != 0) return -1;
  *obj = new Attributes::AttrList(name, static_cast<Any*>(value), hint, true);
  return 0;
}

int JavaObjectXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* o = static_cast<const JavaObject*>(*obj);
    m->writeBytesField(1, o->length(), o->bytes());
    return 0;
  }
  *obj = nullptr;
  unsigned length = 0;
  char* bytes = nullptr;
  // The bytes and their length are handed to the new JavaObject as read.
  if (m->readBytesField(1, length, bytes) != 0) return -1;
  *obj = new JavaObject(bytes, length);
  return 0;
}

std::span<const XlatorEntry> valueXlators() {
  // Built at compile time with static storage, so the returned span stays valid for the whole run.
  static constexpr XlatorEntry kTable[] = {
      {OBJ_ANY_ID, &AnyXlator},
      {OBJ_ATTRIBUTES_ID, &AttributesXlator},
      {OBJ_ATTRIBUTE_ID, &AttributeXlator},
      {OBJ_ATTRIBUTE_LIST_ID, &AttributeListXlator},
      {OBJ_ANYARRAY_ID, &AnyArrayXlator},
      {OBJ_JAVAOBJECT_ID, &JavaObjectXlator},
      {OBJ_DIRNAMEENTRY_ID, &DirNameEntryXlator},
      {OBJ_DIRNAMEENTRY_ATTRIBUTE_ID, &DirNameEntryAttributeXlator},
      {OBJ_DIRNAMEENTRY_ATTRIBUTE_LIST_ID, &DirNameEntryAttributesXlator},
      {OBJ_DIRNAME_ID, &DirNameXlator},
      {OBJ_DIRNAME_COMPONENT_ID, &DirNameComponentXlator},
      {OBJ_DIRNAME_COMPONENT_LIST_ID, &DirNameComponentsXlator},
      {OBJ_ACL_ID, &AclXlator},
  };
  return kTable;
}

}  // namespace tessary
