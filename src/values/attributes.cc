/*
 * Keeps named values in a singly linked list, newest first unless added at the tail, with a name
 * lookup that returns the first match from the head so a newer entry shadows older ones of the
 * same name. Each AttrList node takes its own count on its value; owned nodes release it when
 * dropped, not-owned nodes only give the count back. Every insert, lookup, removal, equality test,
 * expression access and text form walks the same head-to-tail chain, and _size and _tail must stay
 * in step with it. A process-wide atomic counts the maps currently alive.
 */
#include "values/attributes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/log.h"
#include "core/text_utils.h"
#include "values/any.h"
#include "values/number_text.h"
#include "values/obj_ref.h"
#include "values/text_sink.h"

namespace tessary {

namespace {

// The constructor adds one and the destructor subtracts one; relaxed ordering is enough because
// only the number is read, by liveMaps.
std::atomic<int> g_liveMaps{0};

// The first characters are compared before strcmp as a cheap early reject; both names must be
// non-null, which find and the constructor's "" fallback ensure.
bool sameName(const char* a, const char* b) { return a[0] == b[0] && std::strcmp(a, b) == 0; }

// Appends the URL-encoded text to sink.
void appendEncoded(TextSink& sink, const char* text) {
  char* encoded = urlEncode(text);
  // A failed encoding is treated as running out of memory rather than as an empty value.
  if (encoded == nullptr) throw std::bad_alloc();
  sink.append(encoded);
  std::free(encoded);
}

}  // namespace

// ---- entries

Attributes::AttrList::AttrList(const char* name, Any* value, int hint, bool owned)
    : _name(strdup(name != nullptr ? name : "")), _value(value), _hint(hint), _owned(owned) {
  // A missing name is stored as "", so every entry has a non-null name that sameName can read.
  if (_name == nullptr) throw std::bad_alloc();
  // The entry takes its own count whether owned or not; dropValue gives that count back in either
  // case.
  holdRef(_value);
}

Attributes::AttrList::~AttrList() {
  dropValue();
  std::free(_name);
}

void Attributes::AttrList::dropValue() {
  if (_value == nullptr) return;
  // An owned value goes through releaseRef, which may free it; a not-owned one only has the
  // entry's count taken back.
  if (_owned)
    releaseRef(_value);
  else
    _value->adjustRefCount(-1);  // the real owner still has it
  _value = nullptr;
}

void Attributes::AttrList::setValue(Any* value) {
  // Dropping the old value first could free the very value being stored, so the same value only
  // becomes owned and keeps its single count.
  if (value == _value) {
    _owned = true;
    return;
  }
  // The new value is counted before the old one is dropped, so the entry never points at a value
  // it does not hold.
  holdRef(value);
  dropValue();
  _value = value;
  _owned = true;
}

int Attributes::AttrList::getObjectID() const { return OBJ_ATTRIBUTE_ID; }

// ---- the map

Attributes::Attributes() { g_liveMaps.fetch_add(1, std::memory_order_relaxed); }

// Delegating to the default constructor makes the copy count among the live maps.
Attributes::Attributes(const Attributes& other) : Attributes() {
  for (const AttrList* e = other._head; e != nullptr; e = e->_next) {
    Any* copy = nullptr;
    if (e->_value != nullptr) {
      Translatable* cloned = nullptr;
      // A value that cannot be cloned is logged and replaced by a new default Any; an entry
      // without a value stays without one.
      if (e->_value->clone(nullptr, &cloned) == 0 && cloned != nullptr) {
        copy = static_cast<Any*>(cloned);
      } else {
        log(0, "Warning: object is not clonable in Attributes::Attributes(const Attributes &);");
        copy = new Any();
      }
    }
    // push inserts at the head, so a source of a, b, c is copied as c, b, a.
    push(new AttrList(e->_name, copy, e->_hint, true));
  }
}

Attributes::~Attributes() {
  clear();
  g_liveMaps.fetch_sub(1, std::memory_order_relaxed);
}

int Attributes::clone(const Principal*, Translatable** out) const {
  *out = new Attributes(*this);
  return 0;
}

void Attributes::push(AttrList* entry) {
  entry->_next = _head;
  _head = entry;
  if (_tail == nullptr) _tail = entry;
  ++_size;
}

void Attributes::appendAttribute(const char* name, Any* value, int hint) {
  auto* entry = new AttrList(name, value, hint, true);
  // Adding at the tail keeps entries in the order they are read; on an empty map the new entry is
  // both head and tail.
  if (_tail == nullptr)
    _head = entry;
  else
    _tail->_next = entry;
  _tail = entry;
  ++_size;
}

Attributes::AttrList* Attributes::find(const char* name) const {
  if (name == nullptr) return nullptr;
  for (AttrList* e = _head; e != nullptr; e = e->_next)
    if (sameName(e->_name, name)) return e;
  return nullptr;
}

void Attributes::addAttribute(const char* name, Any* value, int hint) {
  push(new AttrList(name, value, hint, true));
}

void Attributes::setAttributeDontFree(const char* name, Any* value, int hint) {
  push(new AttrList(name, value, hint, false));
}

void Attributes::addOrSetAttribute(const char* name, Any* value, int hint) {
  AttrList* e = find(name);
  // Only the newest entry of the name changes; the hint argument is used only when a new entry is
  // created.
  if (e != nullptr)
    e->setValue(value);
  else
    push(new AttrList(name, value, hint, true));
}

void Attributes::setAttribute(const char* name, bool v, int hint) {
  addOrSetAttribute(name, new Any(v), hint);
}

void Attributes::setAttribute(const char* name, int v, int hint) {
  addOrSetAttribute(name, new Any(v), hint);
}

void Attributes::setAttribute(const char* name, long long v, int hint) {
  addOrSetAttribute(name, new Any(v), hint);
}

void Attributes::setAttribute(const char* name, float v, int hint) {
  addOrSetAttribute(name, new Any(v), hint);
}

void Attributes::setAttribute(const char* name, double v, int hint) {
  addOrSetAttribute(name, new Any(v), hint);
}

void Attributes::setAttribute(const char* name, const char* text, int hint) {
  // This overload never replaces: the older entries of the name stay in the list and in the size,
  // shadowed by the new one.
  addAttribute(name, new Any(text), hint);
}

Any* Attributes::getAttribute(const char* name) {
  AttrList* e = find(name);
  return e != nullptr ? e->_value : nullptr;
}

const Any* Attributes::getAttribute(const char* name) const {
  AttrList* e = find(name);
  return e != nullptr ? e->_value : nullptr;
}

Any* Attributes::getAttributeOrUndefined(const char* name) const {
  const Any* v = getAttribute(name);
  return v != nullptr ? const_cast<Any*>(v) : Any::createUndefined();
}

int Attributes::getDisplayHint(const char* name) const {
  AttrList* e = find(name);
  // A missing name reports hint 0.
  return e != nullptr ? e->_hint : 0;
}

const char* Attributes::getStringAttribute(const char* name) const {
  if (name == nullptr) return nullptr;
  for (AttrList* e = _head; e != nullptr; e = e->_next) {
    // Entries of the name holding a value that is not an unencoded string are skipped, so the
    // search goes on to older entries of that name.
    if (!sameName(e->_name, name)) continue;
    if (e->_value == nullptr) return nullptr;
    if (e->_value->getType() == kAnyString && !e->_value->isEncoded()) return e->_value->getText();
  }
  return nullptr;
}

char** Attributes::getKeys() const {
  // calloc zeroes the extra slot, which ends the array for freeKeys.
  auto** keys = static_cast<char**>(std::calloc(static_cast<size_t>(_size) + 1, sizeof(char*)));
  if (keys == nullptr) throw std::bad_alloc();
  int i = 0;
  for (AttrList* e = _head; e != nullptr; e = e->_next) keys[i++] = strdup(e->_name);
  return keys;
}

void Attributes::freeKeys(char** keys) {
  if (keys == nullptr) return;
  for (char** k = keys; *k != nullptr; ++k) std::free(*k);
  std::free(keys);
}

void Attributes::clear() {
  AttrList* e = _head;
  while (e != nullptr) {
    // The next pointer is read before the node is deleted; deleting the node releases its value
    // through dropValue.
    AttrList* next = e->_next;
    delete e;
    e = next;
  }
  _head = _tail = nullptr;
  _size = 0;
}

// ---- equality

namespace {

bool sameValue(const Any* a, const Any* b) {
  // Two missing values are equal; a missing value never equals a present one.
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

}  // namespace

bool Attributes::operator==(const Attributes& other) const {
  // Each entry here must find at least one entry of its name in other, and every same-named entry
  // found there must match it in both value and hint.
  if (_size != other._size) return false;
  for (const AttrList* e = _head; e != nullptr; e = e->_next) {
    bool found = false;
    for (const AttrList* o = other._head; o != nullptr; o = o->_next) {
      if (!sameName(e->_name, o->_name)) continue;
      found = true;
      if (!sameValue(e->_value, o->_value) || e->_hint != o->_hint) return false;
    }
    if (!found) return false;
  }
  return true;
}

int Attributes::isEqual(const Principal*, bool* out, const Translatable* other) const {
  *out = other != nullptr && other->getObjectID() == OBJ_ATTRIBUTES_ID &&
         *this == *static_cast<const Attributes*>(other);
  return 0;
}

// ---- expression-language access

int Attributes::getField(Parser* parser, Any** out, const char* name) const {
  AttrList* e = find(name);
  // An unknown name falls back to the base class's field lookup.
  if (e == nullptr) return Translatable::getField(parser, out, name);
  *out = e->_value != nullptr ? e->_value->createReference() : new Any();
  return 0;
}

int Attributes::setField(Parser*, const char* name, Any* value) {
  addOrSetAttribute(name, value, 0);
  return 0;
}

int Attributes::getArrayElement(Parser* parser, Any** out, const Any* index) const {
  *out = nullptr;
  // Only an unencoded string with text can serve as a key; a number index is rejected.
  if (index == nullptr || index->isEncoded() || index->getType() != kAnyString ||
      index->getText() == nullptr)
    return kErrIllegalArgument;
  return getField(parser, out, index->getText());
}

int Attributes::setArrayElement(Parser* parser, const Any* index, Any* value) {
  if (index == nullptr || index->isEncoded() || index->getType() != kAnyString ||
      index->getText() == nullptr) {
    // The value is released here because, when rejected, nothing else takes it.
    releaseRef(value);
    return kErrIllegalArgument;
  }
  return setField(parser, index->getText(), value);
}

// ---- text forms

void Attributes::appendText(TextSink& sink, Parser* parser, bool json) const {
  // Members use kMember rather than kText, which Any::appendText passes on to appendFixed as a
  // different flag for float and double values.
  const Any::TextForm form = json ? Any::TextForm::kJson : Any::TextForm::kMember;
  sink.appendLiteral("{ ");
  for (const AttrList* e = _head; e != nullptr; e = e->_next) {
    if (e != _head) sink.appendLiteral(", ");
    sink.appendQuoted(e->_name);
    sink.appendLiteral(" : ");
    Any* v = e->_value;
    // A missing value, or one that cannot be written, appears as null.
    if (v == nullptr || !v->appendText(sink, parser, form)) sink.appendLiteral("null");
    // A value with a nonzero subtype, other than a plain string, gets a second member: for a name
    // "when" this writes "when" : <value>, "when_mts" : <subtype>.
    if (v == nullptr || v->getSubtype() == 0 ||
        (v->getType() == kAnyString && v->getSubtype() == kMtsPlainString))
      continue;
    sink.appendLiteral(", ");
    sink.appendQuoted(e->_name);
    // Dropping the closing quote added by appendQuoted lets the literal "_mts\"" finish the
    // member's name.
    sink.drop(1);  // the closing quote: the member's name goes on
    sink.appendLiteral("_mts\" : ");
    appendInt32(sink, v->getSubtype());
  }
  sink.appendLiteral(" }");
}

char* Attributes::toString(Parser* parser) {
  TextSink sink;
  appendText(sink, parser);
  return sink.take();
}

char* Attributes::toJSON(Parser* parser) {
  TextSink sink;
  appendText(sink, parser, true);
  return sink.take();
}

char* Attributes::toHTTPQuery() const {
  // An empty map yields none rather than an empty string.
  if (_head == nullptr) return nullptr;
  TextSink sink;
  for (const AttrList* e = _head; e != nullptr; e = e->_next) {
    if (e != _head) sink.push('&');
    appendEncoded(sink, e->_name);
    sink.push('=');
    Any* v = e->_value;
    // A missing or null value leaves "name=" with nothing after the '='.
    if (v == nullptr || v->getType() == kAnyNull) continue;
    if (v->getType() == kAnyString && !v->isEncoded()) {
      if (v->getText() != nullptr) appendEncoded(sink, v->getText());
      continue;
    }
    // Values other than plain strings use their text form with no parser; if that fails the value
    // is left empty.
    char* text = v->toString(nullptr);
    if (text != nullptr) {
      appendEncoded(sink, text);
      std::free(text);
    }
  }
  return sink.take();
}

int Attributes::getObjectID() const { return OBJ_ATTRIBUTES_ID; }

int Attributes::liveMaps() { return g_liveMaps.load(std::memory_order_relaxed); }

}  // namespace tessary
