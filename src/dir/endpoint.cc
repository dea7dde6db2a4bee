/*
 * Implements Endpoint's deep copy, equality, JSON text and message translator. Copy and equality
 * treat a missing attributes object as a value of its own. The copy rebuilds the attributes in
 * list order so it prints and compares like its source. EndpointXlator writes fields 1 to 6 in
 * order and reads them back into a new Endpoint. That endpoint is handed out only when fields 1 to
 * 5 all read.
 */
#include "dir/endpoint.h"

#include "core/error_codes.h"
#include "mesg/object_types.h"
#include "sel/build_json.h"
#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

// An absent text becomes a null pointer for the C-string writers.
const char* cText(const Endpoint::Text& t) { return t ? t->c_str() : nullptr; }

// Attributes' own copy reverses its entries; an endpoint's copy must print
// and look up the same as the original, so it is rebuilt in list order.
std::unique_ptr<Attributes> copyInOrder(const Attributes* source) {
  if (source == nullptr) return nullptr;
  auto copy = std::make_unique<Attributes>();
  for (const Attributes::AttrList* e = source->head(); e != nullptr; e = e->next()) {
    // Each value is copied, so the copy owns its own values; a null value stays null.
    Any* value = e->value() != nullptr ? new Any(*e->value()) : nullptr;
    copy->appendAttribute(e->name(), value, e->hint());
  }
  return copy;
}

bool sameAttributes(const Attributes* a, const Attributes* b) {
  // Two missing attribute objects are equal; one missing and one present are not.
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

int readText(MessageBase* m, int code, Endpoint::Text* out) {
  char* s = nullptr;
  // On a failed read `out` is left as it was.
  if (m->readStringField(code, s) != 0) return -1;
  *out = s != nullptr ? Endpoint::Text(s) : std::nullopt;
  MessageBase::freeString(s);
  return 0;
}

}  // namespace

Endpoint::Endpoint(const Endpoint& other)
    : Translatable(other),
      _name(other._name),
      _description(other._description),
      _asset(other._asset),
      _type(other._type),
      _attributes(copyInOrder(other._attributes.get())),
      _id(other._id) {}

const char* Endpoint::endpointForType(int type) {
  switch (type) {
    case 1: return "FTP";
    case 4: return "WEBSVC";
    case 5: return "SSH";
    default: return nullptr;
  }
}

bool Endpoint::operator==(const Endpoint& other) const {
  return _name == other._name && _description == other._description &&
         _asset == other._asset && _type == other._type && _id == other._id &&
         sameAttributes(_attributes.get(), other._attributes.get());
}

char* Endpoint::toString(Parser*) {
  // Keys and values alternate in the order id, name, description, asset, type, attributes; absent
  // texts go in as null.
  return buildJSON("ssssio", "id", cText(_id), "name", cText(_name), "description",
                   cText(_description), "asset", cText(_asset), "type", _type, "attributes",
                   static_cast<Translatable*>(_attributes.get()));
}

int Endpoint::getObjectID() const { return OBJ_ENDPOINT_ID; }

int Endpoint::clone(const Principal*, Translatable** out) const {
  *out = new Endpoint(*this);
  return 0;
}

int Endpoint::isEqual(const Principal*, bool* out, const Translatable* other) const {
  *out = other != nullptr && other->getObjectID() == OBJ_ENDPOINT_ID &&
         *this == *static_cast<const Endpoint*>(other);
  return 0;
}

int EndpointXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* e = static_cast<const Endpoint*>(*obj);
    m->writeStringField(Endpoint::kName, cText(e->name()));
    m->writeStringField(Endpoint::kDescription, cText(e->description()));
    m->writeStringField(Endpoint::kAsset, cText(e->asset()));
    m->writeInt32Field(Endpoint::kType, e->type());
    m->writeObjectField(Endpoint::kAttributes, OBJ_ATTRIBUTES_ID, e->attributes());
    m->writeStringField(Endpoint::kId, cText(e->id()));
    return 0;
  }
  *obj = nullptr;
  // `*obj` stays null on every failure, and the partly read endpoint is freed by the unique_ptr.
  auto e = std::make_unique<Endpoint>();
  Endpoint::Text text;
  if (readText(m, Endpoint::kName, &text) != 0) return -1;
  e->setName(std::move(text));
  if (readText(m, Endpoint::kDescription, &text) != 0) return -1;
  e->setDescription(std::move(text));
  if (readText(m, Endpoint::kAsset, &text) != 0) return -1;
  e->setAsset(std::move(text));
  int type = 0;
  if (m->readInt32Field(Endpoint::kType, type) != 0) return -1;
  e->setType(type);
  Translatable* attributes = nullptr;
  if (m->readObjectField(Endpoint::kAttributes, OBJ_ATTRIBUTES_ID, &attributes) != 0) {
    // Whatever the failed read left in `attributes` is released before failing.
    releaseRef(attributes);
    return -1;
  }
  e->setAttributes(std::unique_ptr<Attributes>(static_cast<Attributes*>(attributes)));
  // The id is read last, so a message without it still yields a complete endpoint with no id once
  // the reader recovers.
  if (readText(m, Endpoint::kId, &text) == 0) {
    e->setId(std::move(text));
  } else {
    m->recover();  // peers of older releases do not send it
  }
  *obj = e.release();
  return 0;
}

}  // namespace tessary
