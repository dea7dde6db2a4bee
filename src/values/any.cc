/*
 * Implements Any, the tagged value. Each value keeps a type code, a subtype and a union that holds
 * a scalar, a heap text, an ObjRef handle, a counted object or encoded bytes. Constructors, set
 * and takeFrom fill the union. clear frees it according to what it holds, and copyFrom makes a
 * deep copy. Encoded bytes are decoded lazily by getObject and takeObject, which rewrite the
 * mutable fields in place. The remaining methods give equality, hashing, type names and the copies
 * the expression language makes of variables.
 */
#include "values/any.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "core/assert.h"
#include "core/hash.h"
#include "core/log.h"
#include "mesg/message.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"
#include "values/script_hooks.h"

namespace tessary {

TESSARY_POOLED_ALLOCATION_DEFINE(Any)

namespace {

// Counts live values only, so relaxed ordering is enough; liveValues reads it.
std::atomic<int> g_liveValues{0};

char* copyText(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

// A copy of an object that shares nothing with it: written with its
// translator and read back. A class without a translator is asked to clone
// itself.
Translatable* copyObject(int type, const Translatable* obj) {
  // A missing object copies to none without any warning being logged.
  if (obj == nullptr) return nullptr;
  Translatable* copy = nullptr;
  // Writing through the translator and reading back yields an object that shares no storage with
  // the source; a nonzero readObject result is a failure.
  if (MessageBase::findXlatorFn(type) != nullptr) {
    Message m(0);
    m.writeObject(type, obj);
    m.switchToRead();
    if (m.readObject(type, &copy) != 0) copy = nullptr;
  } else if (obj->clone(nullptr, &copy) != 0) {
    copy = nullptr;
  }
  if (copy == nullptr) log(0, "Warning: object of type %d could not be copied", type);
  return copy;
}

// The type code written into the header of encoded object bytes, or -1.
int encodedTypeCode(const char* bytes, unsigned length) {
  // The bytes begin with a tag byte of 9 and are followed by a big-endian 32-bit code, so at least
  // 5 bytes are needed. For example, 00 00 01 02 after the tag gives 258.
  if (bytes == nullptr || length < 5 || static_cast<unsigned char>(bytes[0]) != 9) return -1;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes) + 1;
  return static_cast<int>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                          (uint32_t{p[2]} << 8) | p[3]);
}

}  // namespace

// ---- construction

Any::Any() { g_liveValues.fetch_add(1, std::memory_order_relaxed); }

Any::Any(bool v) : Any() {
  _type = kAnyBool;
  _v.b = v;
}

Any::Any(int v) : Any() {
  _type = kAnyInt32;
  _v.i = v;
}

Any::Any(long long v) : Any() {
  _type = kAnyInt64;
  _v.l = v;
}

Any::Any(float v) : Any() {
  _type = kAnyFloat;
  _v.f = v;
}

Any::Any(double v) : Any() {
  _type = kAnyDouble;
  _v.d = v;
}

Any::Any(const char* text) : Any() {
  _type = kAnyString;
  _subtype = kMtsPlainString;
  _v.s = copyText(text);
}

Any::Any(ObjRef* ref) : Any() {
  _type = kAnyReference;
  _v.ref = ref;
}

Any::Any(int type, Translatable* obj) : Any() {
  // The code must fit the 16-bit _type field, because 0xFFFF is treated as a bad value by
  // copyFrom.
  TES_ASSERT(type < 0xFFFF);
  // For a reference, the value owns a new handle on obj and takes no count itself.
  if (type == kAnyReference) {
    _type = kAnyReference;
    _v.ref = new ObjRef(obj);
  } else if (type > kAnyUndefined && type <= kAnyMaxType) {
    _type = static_cast<uint16_t>(type);
    _v.obj = obj;
    holdRef(obj);
  } else if (type == kAnyUndefined && obj == nullptr) {
    _type = kAnyUndefined;
  } else if (type != kAnyNull || obj != nullptr) {
    log(0, "Logic Error: Any cannot hold an object under type %d", type);
    TES_ASSERT(type == kAnyReference || type > kAnyUndefined);
  }
}

Any::Any(const Any& other) : Any() { copyFrom(other); }

Any::~Any() {
  clear();
  g_liveValues.fetch_sub(1, std::memory_order_relaxed);
}

Any* Any::createUndefined() {
  auto* v = new Any();
  v->_type = kAnyUndefined;
  return v;
}

Any* Any::buildFromString(char* text) {
  auto* v = new Any();
  v->_type = kAnyString;
  v->_subtype = kMtsPlainString;
  v->_v.s = text;
  return v;
}

Any* Any::createChar(const char* text) {
  auto* v = new Any();
  v->_type = kAnyChar;
  v->_v.s = copyText(text);
  return v;
}

Any* Any::createEncoded(int type, const char* bytes, unsigned length, int subtype) {
  auto* v = new Any();
  // Bad types and missing bytes give a plain null value rather than failing.
  if (type <= kAnyNull || type > kAnyMaxType || bytes == nullptr) return v;
  v->_type = static_cast<uint16_t>(type);
  v->_subtype = static_cast<uint16_t>(subtype);
  v->_encoded = true;
  v->_encodedLength = length;
  v->_v.bytes = MessageBase::dupOpaqueObjectBuffer(bytes, length);
  return v;
}

void Any::copyFrom(const Any& other) {
  // 0xFFFF is checked as well as kAnyInvalid, so a value copied from a bad source stays null
  // instead of reading a garbage union.
  if (other._type == kAnyInvalid || other._type == 0xFFFF) {
    log(0, "Any::Any called on bad object");
    TES_ASSERT(other._type != kAnyInvalid && other._type != 0xFFFF);
    return;
  }
  _type = other._type;
  _subtype = other._subtype;
  // The encoded flag is checked before the type, because the union then holds bytes whatever the
  // type code says.
  if (other._encoded) {
    _encoded = true;
    _encodedLength = other._encodedLength;
    _v.bytes = MessageBase::dupOpaqueObjectBuffer(other._v.bytes, other._encodedLength);
    return;
  }
  switch (_type) {
    case kAnyNull:
    case kAnyUndefined:
      break;
    case kAnyBool:
    case kAnyInt32:
    case kAnyInt64:
    case kAnyFloat:
    case kAnyDouble:
      _v = other._v;
      break;
    case kAnyString:
    case kAnyChar:
      _v.s = copyText(other._v.s);
      break;
    case kAnyReference:
      // Only the handle is new; both values point at the same target.
      _v.ref = other._v.ref != nullptr ? new ObjRef(other._v.ref->get()) : nullptr;
      break;
    case kAnyArrayType:
      // The array is copied deeply through the AnyArray copy constructor, and holdRef gives this
      // value its one count on the copy.
      _v.obj = other._v.obj != nullptr ? new AnyArray(*other.getArray()) : nullptr;
      holdRef(_v.obj);
      break;
    default:
      _v.obj = copyObject(_type, other._v.obj);
      holdRef(_v.obj);
      break;
  }
}

void Any::clear() {
  // The encoded check has to come first: an encoded reference holds bytes, not an ObjRef, so
  // deleting it as a handle would be wrong.
  if (_encoded) {
    MessageBase::freeOpaqueObjectBuffer(_v.bytes);
  } else if (isText()) {
    std::free(_v.s);
  } else if (_type == kAnyReference) {
    delete _v.ref;
  } else if (holdsObject()) {
    // Objects held directly, arrays included, lose the value's count rather than being deleted.
    releaseRef(_v.obj);
  }
  _encoded = false;
  _encodedLength = 0;
  _type = kAnyNull;
  _subtype = 0;
  // Zeroing the widest member clears the whole union, so a cleared value holds a null pointer.
  _v.l = 0;
}

void Any::set(int v) {
  clear();
  _type = kAnyInt32;
  _v.i = v;
}

void Any::set(long long v) {
  clear();
  _type = kAnyInt64;
  _v.l = v;
}

void Any::set(bool v) {
  clear();
  _type = kAnyBool;
  _v.b = v;
}

void Any::set(double v) {
  clear();
  _type = kAnyDouble;
  _v.d = v;
}

bool Any::appendToString(const char* text, size_t n) {
  // Only a non-encoded string with a buffer can grow; char values are refused.
  if (_encoded || _type != kAnyString || _v.s == nullptr) return false;
  const size_t length = std::strlen(_v.s);
  // For example, "ab" plus n = 2 needs 2 + 2 + 1 = 5 bytes. text need not be NUL-terminated,
  // because exactly n bytes are copied. If realloc fails, the old buffer is kept unchanged.
  auto* grown = static_cast<char*>(std::realloc(_v.s, length + n + 1));
  if (grown == nullptr) return false;
  std::memcpy(grown + length, text, n);
  grown[length + n] = '\0';
  _v.s = grown;
  return true;
}

void Any::takeFrom(Any& other) {
  // Moving onto itself would clear the data before copying it, so a self-move does nothing.
  if (&other == this) return;
  clear();
  _type = other._type;
  _subtype = other._subtype;
  _encoded = other._encoded;
  _encodedLength = other._encodedLength;
  _v = other._v;
  // The other keeps its type but no longer owns what was moved.
  if (other._encoded || other.isText() || other._type == kAnyReference || other.holdsObject()) {
    // Zeroing the other's union means its destructor frees nothing; a moved text reads back as a
    // null text.
    other._v.l = 0;
    other._encoded = false;
    other._encodedLength = 0;
  }
}

bool Any::setSubtype(int subtype) {
  TES_ASSERT(subtype < 0xFFFF);
  // The assertion covers the field width, and this check keeps subtypes within 0..kMtsMax.
  if (subtype < 0 || subtype > kMtsMax) return false;
  _subtype = static_cast<uint16_t>(subtype);
  return true;
}

bool Any::isNumber() const {
  return !_encoded && (_type == kAnyInt32 || _type == kAnyInt64 || _type == kAnyFloat ||
                       _type == kAnyDouble);
}

bool Any::holdsObject() const {
  return !_encoded && (_type == kAnyArrayType || (_type > kAnyUndefined && _type <= kAnyMaxType));
}

Translatable* Any::objectPtr() const { return holdsObject() ? _v.obj : nullptr; }

Translatable* Any::getRefTarget() const {
  ObjRef* ref = getRef();
  return ref != nullptr ? ref->get() : nullptr;
}

AnyArray* Any::getArray() const {
  return _type == kAnyArrayType && !_encoded ? static_cast<AnyArray*>(_v.obj) : nullptr;
}

int Any::liveValues() { return g_liveValues.load(std::memory_order_relaxed); }

// ---- objects

// Decodes encoded bytes with the translator of the type code (a reference
// names its object's code in the bytes). Returns the new object or none.
Translatable* Any::decodeBytes(int* type) const {
  *type = _type == kAnyReference ? encodedTypeCode(_v.bytes, _encodedLength) : _type;
  Translatable* obj = nullptr;
  if (*type > 0) {
    Message m(_v.bytes, _encodedLength);
    if (m.readObject(*type, &obj) != 0) obj = nullptr;
  }
  if (obj == nullptr) log(0, "Warning: decode of object type: %d failed", *type);
  return obj;
}

bool Any::decode() const {
  int type;
  Translatable* obj = decodeBytes(&type);
  if (obj == nullptr) return false;
  // The bytes are freed only after a successful decode, so a failure leaves the encoded value
  // intact.
  MessageBase::freeOpaqueObjectBuffer(_v.bytes);
  _encoded = false;
  _encodedLength = 0;
  _subtype = 0;
  if (_type == kAnyReference) {
    _v.ref = new ObjRef(obj);
  } else {
    _v.obj = obj;
    holdRef(obj);
  }
  return true;
}

bool Any::getObject(Translatable** out) const {
  *out = nullptr;
  // Type codes below the reference code, together with char and undefined, carry no object.
  if (_type < kAnyReference || _type == kAnyChar || _type == kAnyUndefined) return false;
  if (_encoded && !decode()) return false;
  *out = _type == kAnyReference ? getRefTarget() : _v.obj;
  return *out != nullptr;
}

Translatable* Any::getObjectOf(int objectId) const {
  Translatable* obj = nullptr;
  // Only a matching type or a reference is looked at, and the decoded object's own id must match
  // too.
  if (_type == objectId || _type == kAnyReference) getObject(&obj);
  return obj != nullptr && obj->getObjectID() == objectId ? obj : nullptr;
}

bool Any::takeObject(Translatable** out) {
  *out = nullptr;
  // Encoded bytes are decoded into a fresh object for the caller; the value keeps its bytes and
  // stays encoded.
  if (_type < kAnyReference || _type == kAnyChar || _type == kAnyUndefined) return false;
  if (_encoded) {
    int type;
    *out = decodeBytes(&type);
    return *out != nullptr;
  }
  if (_type == kAnyReference) {
    Translatable* target = getRefTarget();
    // A count of 1 means this value is the only holder, so the object can leave it.
    if (target == nullptr || target->refCount() != 1) return false;
    // The caller takes the object over with no count on it.
    holdRef(target);
    delete _v.ref;
    _v.ref = nullptr;
    target->adjustRefCount(-1);
    *out = target;
    return true;
  }
  Translatable* obj = _v.obj;
  if (obj == nullptr || obj->refCount() != 1) return false;
  // Lowers the count to 0 without freeing, so the caller becomes the sole owner.
  obj->adjustRefCount(-1);
  _v.obj = nullptr;
  *out = obj;
  return true;
}

// ---- equality, hash, copy

bool Any::operator==(const Any& other) const {
  // Encoded values never compare equal, not even to an identical encoding, because comparing them
  // would require decoding.
  if (_encoded || other._encoded) return false;
  // Values of equal content but different subtype, such as a plain and a typed string, are
  // unequal.
  if (_type != other._type || _subtype != other._subtype) return false;
  switch (_type) {
    case kAnyNull:
    case kAnyUndefined:
      return true;
    case kAnyBool:
      return _v.b == other._v.b;
    case kAnyInt32:
      return _v.i == other._v.i;
    case kAnyInt64:
      return _v.l == other._v.l;
    case kAnyFloat:
      return _v.f == other._v.f;
    case kAnyDouble:
      return _v.d == other._v.d;
    case kAnyString:
    case kAnyChar:
      if (_v.s == nullptr || other._v.s == nullptr) return _v.s == other._v.s;
      return std::strcmp(_v.s, other._v.s) == 0;
    case kAnyReference: {
      Translatable* a = getRefTarget();
      Translatable* b = other.getRefTarget();
      if (a == nullptr || b == nullptr) return a == b;
      bool equal = false;
      // References compare by the targets' own isEqual, so two handles on equal objects are equal.
      return a->isEqual(nullptr, &equal, b) == 0 && equal;
    }
    case kAnyArrayType: {
      AnyArray* a = getArray();
      AnyArray* b = other.getArray();
      if (a == nullptr || b == nullptr) return a == b;
      return *a == *b;
    }
    // Objects held directly, other than arrays, always compare unequal.
    default:
      return false;
  }
}

int Any::isEqual(const Principal*, bool* out, const Translatable* other) const {
  // By exact type: prototypes of the expression language answer the value id too.
  *out = other != nullptr && typeid(*other) == typeid(Any) &&
         *this == *static_cast<const Any*>(other);
  return 0;
}

int Any::hashValue() const {
  // Types without a content hash give 0, which keeps equal values hashing alike.
  if (_encoded) return 0;
  switch (_type) {
    case kAnyBool:
      return _v.b ? 1 : 0;
    case kAnyInt32:
      return _v.i;
    case kAnyInt64: {
      auto bits = static_cast<uint64_t>(_v.l);
      // Folds the two halves together: 0x0000000100000002 gives 1 ^ 2 = 3.
      return static_cast<int>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
    }
    case kAnyFloat:
      return hashDouble(_v.f);
    case kAnyDouble:
      return hashDouble(_v.d);
    case kAnyString:
    case kAnyChar:
      return _v.s != nullptr ? getHashValue(_v.s) : 0;
    default:
      return 0;
  }
}

int Any::clone(const Principal*, Translatable** out) const {
  *out = new Any(*this);
  return 0;
}

int Any::getObjectID() const { return OBJ_ANY_ID; }

const char* Any::getTypeOf(Parser*) const {
  // Encoded values report the same name whatever their type, so they are never decoded just to be
  // named.
  if (_encoded) return "nativeJava";
  switch (_type) {
    case kAnyNull:
      return "object";
    case kAnyBool:
      return "boolean";
    case kAnyInt32:
    case kAnyFloat:
    case kAnyDouble:
      return "number";
    case kAnyInt64:
      // A 64-bit value with the date subtype reports "date"; getClassOf also reports "date" for
      // 32-bit dates.
      return _subtype == kMtsDate ? "date" : "number";
    case kAnyString:
    case kAnyChar:
      return "string";
    case kAnyReference: {
      Translatable* target = getRefTarget();
      // A reference reports "function" only when its target is a script function.
      return target != nullptr && target->getObjectID() == OBJ_SCRIPT_FUNCTION_ID ? "function"
                                                                                : "object";
    }
    case kAnyUndefined:
      return "undefined";
    default:
      return "object";
  }
}

const char* Any::getClassOf(Parser* parser) const {
  if (_encoded) return "nativeJava";
  switch (_type) {
    case kAnyNull:
      return "null";
    case kAnyBool:
      return "boolean";
    case kAnyInt32:
      return _subtype == kMtsDate ? "date" : "int32";
    case kAnyInt64:
      return _subtype == kMtsDate ? "date" : "int64";
    case kAnyFloat:
      return "float";
    case kAnyDouble:
      return "double";
    case kAnyString:
      return "string";
    case kAnyChar:
      return "char";
    case kAnyReference: {
      Translatable* target = getRefTarget();
      return target != nullptr ? target->getClassOf(parser) : "object";
    }
    case kAnyUndefined:
      return "undefined";
    case kAnyArrayType:
      return "array";
    default:
      return "nodef";
  }
}

// ---- expression-language support

Any* Any::createReference() const {
  // Encoded bytes are copied with the same type and subtype.
  if (_encoded) return createEncoded(_type, _v.bytes, _encodedLength, _subtype);
  if (_type == kAnyArrayType) {
    log(0, "Logic Error: OBJ_ANYARRAY_ID cannot be used in createReference()");
    return createUndefined();
  }
  if (holdsObject()) {
    log(0, "Logic Error: generic type cannot be used in createReference()");
    return createUndefined();
  }
  // Only scalars, texts, null, undefined and references reach this point; the copy constructor
  // gives their expression-visible copy.
  return new Any(*this);  // scalars and texts copied, references shared
}

Any* Any::createForVariableAssign(const Any* v) {
  if (v == nullptr) return nullptr;
  if (v->_type == kAnyInvalid) {
    log(0, "Any::createForVariableAssign called on bad object");
    TES_ASSERT(v->_type != kAnyInvalid);
    return nullptr;
  }
  // Object types are left for the caller, and an encoded value is copied only when its type is at
  // or below undefined.
  if (v->_type > kAnyUndefined) return nullptr;
  if (v->_encoded) return createEncoded(v->_type, v->_v.bytes, v->_encodedLength);
  switch (v->_type) {
    case kAnyBool:
    case kAnyInt32:
    case kAnyInt64:
    case kAnyFloat:
    case kAnyDouble: {
      // Scalars are copied without their subtype, so date numbers become plain numbers.
      auto* out = new Any();
      out->_type = v->_type;
      out->_v = v->_v;
      return out;
    }
    case kAnyString:
    case kAnyChar:
      // The text constructor sets the plain-string subtype, turning char values into strings.
      return new Any(v->_v.s);
    case kAnyReference:
      return new Any(new ObjRef(v->getRefTarget()));
    default:
      // Null and undefined both come out as null.
      return new Any();
  }
}

bool Any::purifyAssignable(Parser* parser, ObjRef* ref) const {
  Translatable* target = getRefTarget();
  if (target == nullptr || !target->isAssignable()) return false;
  // The resolver is a hook; when none is installed, nothing is resolved.
  AssignableResolver resolve = assignableResolver();
  return resolve != nullptr && resolve(parser, target, ref);
}

void Any::setSign(int s) {
  if (_encoded) return;
  switch (_type) {
    case kAnyInt32:
      // Multiplying in unsigned arithmetic wraps instead of overflowing; negating INT_MIN gives
      // INT_MIN again.
      _v.i = static_cast<int32_t>(static_cast<uint32_t>(_v.i) * static_cast<uint32_t>(s));
      break;
    case kAnyInt64:
      _v.l = static_cast<int64_t>(static_cast<uint64_t>(_v.l) * static_cast<uint64_t>(int64_t{s}));
      break;
    case kAnyFloat:
      _v.f *= static_cast<float>(s);
      break;
    case kAnyDouble:
      _v.d *= s;
      break;
    default:
      break;
  }
}

int Any::getField(Parser* parser, Any** out, const char* name) const {
  *out = nullptr;
  if (_encoded) return kErrTypeMismatch;
  if (_type == kAnyNull || _type == kAnyUndefined) return kErrReadOfUndefined;
  // length counts the bytes before the terminating NUL, and a string without text has length 0.
  if ((_type == kAnyString || _type == kAnyChar) && name != nullptr &&
      std::strcmp(name, "length") == 0) {
    *out = new Any(static_cast<int>(_v.s != nullptr ? std::strlen(_v.s) : 0));
    return 0;
  }
  // Every other field, and every field of a non-text value, goes through the base lookup.
  return Translatable::getField(parser, out, name);
}

}  // namespace tessary
