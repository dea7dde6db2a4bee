// The tree a server serves, read from JSON text:
//
//   {
//     "domain": "example",                       // the domain served
//     "domainAttributes": { "ftPort": "14001" },  // sent to clients on connect
//     "attributes": { ... },                      // the root's attributes
//     "children": [
//       { "entry": "ou:name=hosts",               // the node's name component
//         "attributes": { "description": "Hosts" },
//         "acl": "admin`Administrators```A,everyone@builtin/,read",
//         "children": [ { "entry": "host:name=web1", ... } ] },
//       { "entry": "asset:id=a1", "attributes": { "hostname": "10.0.0.5", "port": 14000 } },
//       { "entry": "endpoint:id=e1", "attributes": { "asset": "a1", "type": "ssh" } }
//     ]
//   }
//
// Every member is optional but a node's "entry". Asset and endpoint records
// are nodes of class "asset" and "endpoint" at the root, with the attribute
// names of dir/memory_records.h: the operations "getAsset" and
// "getEndpointData" answer them.
#ifndef TESSARY_TOOLS_DIRSERVER_TREE_FILE_H_
#define TESSARY_TOOLS_DIRSERVER_TREE_FILE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dir/memory_provider.h"
#include "values/attributes.h"

namespace tessary::dirserver {

struct ServedTree {
  std::string domain;
  std::unique_ptr<MemoryProvider> tree;
  // Always holds "ftPort" ("14001" unless the text gives one).
  std::unique_ptr<Attributes> domainAttributes;
};

class TreeFile {
 public:
  static constexpr const char* kDefaultDomain = "tessary";
  static constexpr const char* kDefaultFtPort = "14001";
  // Tree files larger than this are refused.
  static constexpr size_t kMaxFileBytes = 64u << 20;

  // Reads the tree; `domain`, when given, replaces the text's. False with
  // *error ("where: what") on a malformed text.
  static bool parse(std::string_view json, const std::string& sourceName,
                    const std::optional<std::string>& domain, ServedTree* out, std::string* error);
  static bool load(const std::string& path, const std::optional<std::string>& domain,
                   ServedTree* out, std::string* error);
  // The tree served without --tree: a few hosts, people, an asset and an
  // endpoint.
  static std::string_view sampleJson();
};

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_TREE_FILE_H_
