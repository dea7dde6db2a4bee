/*
 * Builds Asset and Endpoint records from a directory node's naming entry and its attribute list.
 * NodeReader reads each attribute by name. It accepts a string or an integer for text and either
 * an integer or decimal text for numbers. When the attributes lack an "id", it falls back to the
 * entry's own "id". assetFromNode fills the asset's text fields from a fixed table and then sets
 * port, ftport and masq. endpointFromNode reads five named fields and gives the endpoint its own
 * copy of every other attribute.
 */
#include "dir/memory_records.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "dir/asset.h"
#include "dir/endpoint.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name_entry.h"

namespace tessary {

namespace {

// A value as text: a string as it is, an integer in decimal; nothing for
// other values.
std::optional<std::string> textOf(const Any* v) {
  if (v == nullptr) return std::nullopt;
  // Text is preferred as it is; otherwise an integer such as 42 becomes "42". A value that is
  // neither text nor convertible to a 64-bit integer gives nothing.
  if (const char* text = v->getText()) return std::string(text);
  long long n = 0;
  if (v->convertToInt64(n)) return std::to_string(n);
  return std::nullopt;
}

// Reads the named attributes of one node. A null attribute list behaves as if every attribute were
// absent. It holds a reference and a pointer only, so the entry and list must outlive the reader.
class NodeReader {
 public:
  NodeReader(const DirNameEntry& entry, const Attributes* attrs) : _entry(entry), _attrs(attrs) {}

  std::optional<std::string> text(const char* name) const {
    return textOf(_attrs != nullptr ? _attrs->getAttribute(name) : nullptr);
  }
  std::optional<std::string> id() const {
    // The node's own "id" attribute wins. The naming entry's "id" is used only when the node's own
    // is absent or is neither text nor an integer.
    if (auto own = text("id")) return own;
    return textOf(_entry.getAttributeValue("id"));
  }
  int number(const char* name) const {
    long long v = 0;
    const Any* a = _attrs != nullptr ? _attrs->getAttribute(name) : nullptr;
    // A value convertible to an integer is used directly, narrowed to int. Otherwise its text is
    // parsed with atoi, so "8080" gives 8080 and "abc" gives 0. A missing attribute also gives 0.
    if (a != nullptr && a->convertToInt64(v)) return static_cast<int>(v);
    if (auto t = text(name)) return std::atoi(t->c_str());
    return 0;
  }
  bool flag(const char* name) const {
    const Any* a = _attrs != nullptr ? _attrs->getAttribute(name) : nullptr;
    bool v = false;
    if (a != nullptr && a->convertToBool(v)) return v;
    // Text fallback: only exactly "true" or "1" count as set. "TRUE", "yes" or a missing attribute
    // give false.
    auto t = text(name);
    return t && (*t == "true" || *t == "1");
  }

 private:
  const DirNameEntry& _entry;
  const Attributes* _attrs;
};

struct TextField {
  const char* attribute;
  Asset::Field field;
};

// Maps attribute names to Asset fields for the plain-text properties. "id" is absent because it
// needs the naming-entry fallback.
constexpr TextField kAssetTexts[] = {
    {"name", Asset::kName},           {"description", Asset::kDescription},
    {"hostname", Asset::kHostname},   {"key", Asset::kKey},
    {"sysname", Asset::kSysname},     {"release", Asset::kRelease},
    {"version", Asset::kVersion},     {"machine", Asset::kMachine},
    {"distro", Asset::kDistro},       {"agentVersion", Asset::kAgentVersion},
    {"auth", Asset::kAuth},           {"archTag", Asset::kArchTag},
    {"agentId", Asset::kAgentId},
};

// Attributes that endpointFromNode reads into dedicated setters. isEndpointField uses this list to
// leave them out of the endpoint's own attribute copy.
constexpr const char* kEndpointFields[] = {"id", "name", "description", "asset", "type"};

bool isEndpointField(const char* name) {
  for (const char* f : kEndpointFields)
    if (std::strcmp(f, name) == 0) return true;
  return false;
}

}  // namespace

std::unique_ptr<Asset> assetFromNode(const DirNameEntry& entry, const Attributes* attrs) {
  NodeReader node(entry, attrs);
  auto asset = std::make_unique<Asset>();
  // An absent attribute passes an empty optional to setText for that field.
  for (const TextField& t : kAssetTexts) asset->setText(t.field, node.text(t.attribute));
  asset->setText(Asset::kId, node.id());
  asset->setPort(node.number("port"));
  asset->setFtport(node.number("ftport"));
  asset->setMasq(node.flag("masq"));
  return asset;
}

std::unique_ptr<Endpoint> endpointFromNode(const DirNameEntry& entry, const Attributes* attrs) {
  NodeReader node(entry, attrs);
  auto endpoint = std::make_unique<Endpoint>();
  endpoint->setId(node.id());
  endpoint->setName(node.text("name"));
  endpoint->setDescription(node.text("description"));
  endpoint->setAsset(node.text("asset"));
  endpoint->setType(node.number("type"));
  // Each kept value is duplicated with new Any, a null value stays null, and the hint is carried
  // over.
  auto own = std::make_unique<Attributes>();
  if (attrs != nullptr) {
    for (const Attributes::AttrList* a = attrs->head(); a != nullptr; a = a->next()) {
      // Skips id, name, description, asset and type, which already went into dedicated fields.
      if (isEndpointField(a->name())) continue;
      own->appendAttribute(a->name(), a->value() != nullptr ? new Any(*a->value()) : nullptr,
                           a->hint());
    }
  }
  endpoint->setAttributes(std::move(own));
  return endpoint;
}

}  // namespace tessary
