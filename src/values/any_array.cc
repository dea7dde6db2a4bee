/*
 * Implements AnyArray, a growable array of counted Any pointers in which a slot may be null. The
 * array holds one count on each element it stores: append, replace and the copy constructor take
 * that count, while clear and the destructor release it. replace gives the old element back with
 * its count handed over, and setArrayElement, getArrayElement and getField serve the expression
 * language. The text and JSON forms delegate each element to Any::appendText.
 */
#include "values/any_array.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "values/any.h"
#include "values/obj_ref.h"
#include "values/text_sink.h"

namespace tessary {

namespace {

std::atomic<int> g_liveArrays{0};

// calloc zeroes the slots so that unset elements read as null; a failed allocation throws.
Any** allocateSlots(int n) {
  auto** slots = static_cast<Any**>(std::calloc(static_cast<size_t>(n), sizeof(Any*)));
  if (slots == nullptr) throw std::bad_alloc();
  return slots;
}

// Lets go of an element the array no longer holds, without deleting it.
Any* handOver(Any* value) {
  // Drops the array's count without deleting, so the caller is responsible for what it receives.
  if (value != nullptr) value->adjustRefCount(-1);
  return value;
}

}  // namespace

AnyArray::AnyArray(int n) {
  g_liveArrays.fetch_add(1, std::memory_order_relaxed);
  if (n <= 0) return;
  _elements = allocateSlots(n);
  _count = _capacity = n;
}

// Null slots stay null, and each copied element gets a single count held by this array.
AnyArray::AnyArray(const AnyArray& other) : AnyArray(other._count) {
  for (int i = 0; i < _count; ++i) {
    if (other._elements[i] == nullptr) continue;
    _elements[i] = new Any(*other._elements[i]);
    holdRef(_elements[i]);
  }
}

AnyArray::~AnyArray() {
  clear();
  std::free(_elements);
  g_liveArrays.fetch_sub(1, std::memory_order_relaxed);
}

void AnyArray::append(Any* value) {
  if (_count == _capacity) {
    // Capacity grows 0→4→8→16, doubling once it reaches 4.
    int capacity = _capacity < 4 ? 4 : _capacity * 2;
    auto** slots = static_cast<Any**>(
        std::realloc(_elements, static_cast<size_t>(capacity) * sizeof(Any*)));
    if (slots == nullptr) {
      // The array consumes value even when growing fails, so the caller must not release it again.
      releaseRef(value);
      throw std::bad_alloc();
    }
    _elements = slots;
    _capacity = capacity;
  }
  holdRef(value);
  _elements[_count++] = value;
}

Any* AnyArray::replace(int i, Any* value) {
  // Does no bounds check, so i must lie within 0.._count-1; setArrayElement checks it before
  // calling. The new value is held before the old one is handed back.
  holdRef(value);
  Any* old = _elements[i];
  _elements[i] = value;
  return handOver(old);
}

void AnyArray::clear() {
  // Keeps the buffer and its capacity; only the destructor frees them.
  for (int i = 0; i < _count; ++i) releaseRef(_elements[i]);
  _count = 0;
}

bool AnyArray::operator==(const AnyArray& other) const {
  if (_count != other._count) return false;
  for (int i = 0; i < _count; ++i) {
    const Any* a = _elements[i];
    const Any* b = other._elements[i];
    // A null slot equals only another null slot.
    if (a == nullptr || b == nullptr) {
      if (a != b) return false;
    } else if (!(*a == *b)) {
      return false;
    }
  }
  return true;
}

int AnyArray::isEqual(const Principal*, bool* out, const Translatable* other) const {
  *out = other != nullptr && other->getObjectID() == OBJ_ANYARRAY_ID &&
         *this == *static_cast<const AnyArray*>(other);
  return 0;
}

int AnyArray::clone(const Principal*, Translatable** out) const {
  *out = new AnyArray(*this);
  return 0;
}

int AnyArray::getArrayElement(Parser*, Any** out, const Any* index) const {
  *out = nullptr;
  if (index == nullptr || index->isEncoded()) return kErrIllegalArgument;
  int i;
  if (index->getType() == kAnyInt32)
    i = index->getInt32();
  else if (index->getType() == kAnyInt64)
    i = static_cast<int>(static_cast<uint32_t>(index->getInt64()));
  else
    return kErrIllegalArgument;
  Any* element = get(i);
  *out = element != nullptr ? element->createReference() : Any::createUndefined();
  return 0;
}

int AnyArray::setArrayElement(Parser*, const Any* index, Any* value) {
  if (index == nullptr || index->isEncoded() || index->getType() != kAnyInt32) {
    // Value is released on every failure path, so the call always consumes it.
    releaseRef(value);
    return kErrIllegalArgument;
  }
  int i = index->getInt32();
  if (i < 0 || i >= _count) {
    releaseRef(value);
    return kErrIndexOutOfRange;
  }
  releaseRef(replace(i, value));
  return 0;
}

int AnyArray::getField(Parser* parser, Any** out, const char* name) const {
  if (name != nullptr && std::strcmp(name, "length") == 0) {
    *out = new Any(_count);
    return 0;
  }
  return Translatable::getField(parser, out, name);
}

void AnyArray::appendText(TextSink& sink, Parser* parser, bool json) {
  const Any::TextForm form = json ? Any::TextForm::kJson : Any::TextForm::kMember;
  sink.appendLiteral("[ ");
  for (int i = 0; i < _count; ++i) {
    if (i > 0) sink.appendLiteral(", ");
    Any* element = _elements[i];
    // Missing elements, and elements that have no text, are written as null, as in "[ 1, null ]".
    if (element == nullptr || !element->appendText(sink, parser, form)) sink.appendLiteral("null");
  }
  sink.appendLiteral(" ]");
}

char* AnyArray::toString(Parser* parser) {
  TextSink sink;
  appendText(sink, parser);
  return sink.take();
}

char* AnyArray::toJSON(Parser* parser) {
  TextSink sink;
  appendText(sink, parser, true);
  return sink.take();
}

int AnyArray::getObjectID() const { return OBJ_ANYARRAY_ID; }

int AnyArray::liveArrays() { return g_liveArrays.load(std::memory_order_relaxed); }

}  // namespace tessary
