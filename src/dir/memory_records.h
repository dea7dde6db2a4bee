// The records a memory tree's nodes stand for: an "asset" node describes an
// Asset and an "endpoint" node an Endpoint, by attribute names:
//
//   asset:    id name description hostname port ftport key sysname release
//             version machine distro agentVersion auth archTag masq agentId
//   endpoint: id name description asset type; every other attribute is the
//             endpoint's own
//
// A missing "id" attribute is taken from the node's naming attribute "id".
// Numbers may be given as integers or as decimal text; texts as strings
// or integers.
#ifndef TESSARY_DIR_MEMORY_RECORDS_H_
#define TESSARY_DIR_MEMORY_RECORDS_H_

#include <memory>

namespace tessary {

class Asset;
class Attributes;
class DirNameEntry;
class Endpoint;

std::unique_ptr<Asset> assetFromNode(const DirNameEntry& entry, const Attributes* attrs);
std::unique_ptr<Endpoint> endpointFromNode(const DirNameEntry& entry, const Attributes* attrs);

}  // namespace tessary

#endif  // TESSARY_DIR_MEMORY_RECORDS_H_
