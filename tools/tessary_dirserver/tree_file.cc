/*
 * Builds the served tree from JSON text. parse requires a top-level object, picks the domain, and
 * hands the top's "children" to TreeReader. TreeReader walks them depth first and adds each node
 * under its parent with its attributes and ACL. The root attributes and domain attributes are read
 * before the children but applied afterwards, and the domain attributes always end up holding
 * "ftPort". load reads a file under a size limit and then calls parse.
 */
#include "tree_file.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "sel/parser.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/dir_name_entry.h"

namespace tessary::dirserver {

namespace {

// This raw literal has static storage, so the string_view returned by sampleJson stays valid for
// the whole program.
constexpr std::string_view kSample = R"({
  "domain": "tessary",
  "domainAttributes": { "ftPort": "14001", "description": "tessary-dirserver sample domain" },
  "attributes": { "description": "The sample tree of tessary-dirserver" },
  "children": [
    { "entry": "ou:name=hosts", "attributes": { "description": "Hosts" },
      "acl": "admin`Administrators```A,everyone@builtin/,read,list",
      "children": [
        { "entry": "host:name=web1",
          "attributes": { "os": "Linux", "cpu": "x86_64", "ip": "10.0.0.11", "memoryMb": 8192 } },
        { "entry": "host:name=web2",
          "attributes": { "os": "Linux", "cpu": "aarch64", "ip": "10.0.0.12", "memoryMb": 4096 } },
        { "entry": "host:name=db1",
          "attributes": { "os": "FreeBSD", "cpu": "x86_64", "ip": "10.0.0.21", "memoryMb": 32768 } },
        { "entry": "printer:name=lp1", "attributes": { "ip": "10.0.0.40" } }
      ] },
    { "entry": "ou:name=people", "attributes": { "description": "People" },
      "children": [
        { "entry": "user:name=alice", "attributes": { "fullName": "Alice Example", "shell": "/bin/sh" } },
        { "entry": "user:name=bob", "attributes": { "fullName": "Bob Example", "shell": "/bin/bash" } }
      ] },
    { "entry": "asset:id=a1",
      "attributes": { "name": "web1", "description": "The first web server", "hostname": "127.0.0.1",
                      "port": 14000, "ftport": 14001, "sysname": "Linux", "agentId": "agent-web1" } },
    { "entry": "endpoint:id=e1",
      "attributes": { "name": "web1-ssh", "description": "SSH on web1", "asset": "a1", "type": 1,
                      "port": "22" } }
  ]
})";

// Reads one node list into the tree; "where" names the place for errors.
class TreeReader {
 public:
  TreeReader(MemoryProvider* tree, std::string* error) : _tree(tree), _error(error) {}

  // A missing "children" counts as an empty list, and a present one must be an array of objects.
  // where grows into a path for messages: the third child of the first node becomes
  // "t.json/children[0](ou:name=hosts)/children[2]".
  bool children(const Attributes& parentJson, MemoryProvider::NodeId parent,
                const std::string& where) {
    const Any* list = parentJson.getAttribute("children");
    if (list == nullptr) return true;
    AnyArray* array = nullptr;
    if (!list->convertToArray(&array)) return fail(where + ": \"children\" is not an array");
    for (int i = 0; i < array->count(); ++i) {
      const std::string at = where + "/children[" + std::to_string(i) + "]";
      Attributes* node = nullptr;
      if (!array->get(i)->convertToAttributes(&node)) return fail(at + ": not an object");
      if (!add(*node, parent, at)) return false;
    }
    return true;
  }

  // A copy of the object member `name` (none when absent).
  bool attributesOf(const Attributes& json, const char* name, const std::string& where,
                    std::unique_ptr<Attributes>* out) {
    // A copy is needed because the parsed value is local to parse, while these attributes must
    // outlive it in the tree or in ServedTree.
    const Any* value = json.getAttribute(name);
    if (value == nullptr) return true;
    Attributes* object = nullptr;
    if (!value->convertToAttributes(&object))
      return fail(where + ": \"" + name + "\" is not an object");
    *out = std::make_unique<Attributes>(*object);
    return true;
  }

 private:
  // The entry, attributes and ACL are checked before the node is added. Children are read only
  // afterwards, because they need the new id as their parent.
  bool add(const Attributes& json, MemoryProvider::NodeId parent, const std::string& where) {
    const char* entryText = json.getStringAttribute("entry");
    if (entryText == nullptr) return fail(where + ": no \"entry\" text");
    int err = 0;
    std::unique_ptr<DirNameEntry> entry(DirNameEntry::createFromString(entryText, &err));
    if (!entry) return fail(where + ": malformed entry \"" + entryText + "\"");
    std::unique_ptr<Attributes> attrs;
    if (!attributesOf(json, "attributes", where, &attrs)) return false;
    std::unique_ptr<Acl> acl;
    if (const Any* aclValue = json.getAttribute("acl")) {
      if (aclValue->getText() == nullptr) return fail(where + ": \"acl\" is not a text");
      acl = std::make_unique<Acl>(aclValue->getText());
    }
    // The three objects are released, so these unique_ptrs no longer delete them after the call. A
    // kNoNode result is reported as the entry appearing twice.
    const MemoryProvider::NodeId id =
        _tree->add(parent, entry.release(), attrs.release(), acl.release());
    if (id == MemoryProvider::kNoNode)
      return fail(where + ": \"" + entryText + "\" is there twice");
    return children(json, id, where + "(" + entryText + ")");
  }

  bool fail(std::string text) {
    *_error = std::move(text);
    return false;
  }

  MemoryProvider* _tree;
  std::string* _error;
};

}  // namespace

bool TreeFile::parse(std::string_view json, const std::string& sourceName,
                     const std::optional<std::string>& domain, ServedTree* out,
                     std::string* error) {
  Parser parser(sourceName, json, 1, 1, false);
  ValuePtr value = parser.parseJSON();
  if (!value) {
    const ParseError* e = parser.error();
    *error =
        sourceName + (e != nullptr ? ":" + std::to_string(e->location.line()) + ": " + e->message
                                   : ": not JSON");
    return false;
  }
  Attributes* top = nullptr;
  if (!value->convertToAttributes(&top)) {
    *error = sourceName + ": the tree must be a JSON object";
    return false;
  }
  const char* named = top->getStringAttribute("domain");
  // The domain argument wins over the text's "domain", which wins over kDefaultDomain, and the
  // tree is made for the chosen domain.
  out->domain = domain ? *domain : named != nullptr ? named : kDefaultDomain;
  out->tree = std::make_unique<MemoryProvider>(out->domain);
  TreeReader reader(out->tree.get(), error);
  std::unique_ptr<Attributes> rootAttrs;
  // Root attributes are validated here but set on the tree only after every child has been read,
  // while domainAttributes goes straight into out.
  if (!reader.attributesOf(*top, "attributes", sourceName, &rootAttrs) ||
      !reader.attributesOf(*top, "domainAttributes", sourceName, &out->domainAttributes) ||
      !reader.children(*top, MemoryProvider::kRoot, sourceName))
    return false;
  if (rootAttrs) out->tree->setAttributes(MemoryProvider::kRoot, rootAttrs.release());
  // A text without "domainAttributes" gets an empty object, and an object without "ftPort" gets
  // kDefaultFtPort.
  if (!out->domainAttributes) out->domainAttributes = std::make_unique<Attributes>();
  if (!out->domainAttributes->hasAttribute("ftPort"))
    out->domainAttributes->setAttribute("ftPort", kDefaultFtPort, 0);
  return true;
}

bool TreeFile::load(const std::string& path, const std::optional<std::string>& domain,
                    ServedTree* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::string text;
  char buf[65536];
  // read fails on the final partial chunk, but gcount still reports its bytes, so they are kept.
  // The loop ends when a read returns nothing.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    // The size is checked after each 65,536-byte chunk, so reading stops once more than 67,108,864
    // bytes have arrived, without reading the rest.
    if (text.size() > kMaxFileBytes) {
      *error = path + ": larger than " + std::to_string(kMaxFileBytes) + " bytes";
      return false;
    }
  }
  return parse(text, path, domain, out, error);
}

std::string_view TreeFile::sampleJson() { return kSample; }

}  // namespace tessary::dirserver
