// MemoryProvider: a provider whose tree lives in this process. Each node has
// a naming entry (its class and naming attributes, as a name component
// finds it), attributes and an ACL. It serves resolution, attributes and
// ACLs; it is the embedded default for host programs, the fixture of the
// directory's tests and the tree a directory server serves.
//
//   MemoryProvider tree("acme");                       // domain "acme"
//   auto hosts = tree.add(MemoryProvider::kRoot, DirNameEntry::createFromString("ou:name=hosts", nullptr), nullptr, nullptr);
//   tree.add(hosts, DirNameEntry::createFromString("host:name=web1", nullptr), attrs, acl);
//
// A server session over it: Directory::startServerDirectoryService(&tree,
// ...). The provider registers itself under its domain name, so that objects
// of domain "D" + name found elsewhere are resolved here.
//
// Thread-safe: the tree may change while sessions read it.
#ifndef TESSARY_DIR_MEMORY_PROVIDER_H_
#define TESSARY_DIR_MEMORY_PROVIDER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "dir/directory_spi.h"

namespace tessary {

class MemoryProvider : public DirectorySPI {
 public:
  using NodeId = int64_t;
  static constexpr NodeId kRoot = 0;
  static constexpr NodeId kNoNode = -1;

  explicit MemoryProvider(std::string domain);
  ~MemoryProvider() override;

  // Adds a child below `parent`, taking entry, attrs and acl (the last two
  // may be null). kNoNode when the parent does not exist, the entry is
  // missing, or a sibling already answers to the same name.
  NodeId add(NodeId parent, DirNameEntry* entry, Attributes* attrs, Acl* acl);
  // Removes the node and everything below it; 15 when it does not exist.
  int remove(NodeId node);
  // Replaces a node's attributes (taken); 15 when it does not exist.
  int setAttributes(NodeId node, Attributes* attrs);
  // The handle of a node, as resolution hands it out.
  std::unique_ptr<DirectoryObject> objectFor(NodeId node) const;
  // The node a handle of this provider stands for, or kNoNode.
  NodeId nodeOf(const DirectoryObject* obj) const;
  const std::string& domain() const { return _domain; }
  size_t size() const;

  int resolve(const Endpoint* ep, const Principal* p, DirectoryObject* cur, const DirNameEntry* e,
              DirectoryObject*& out) override;
  // Searches and operations need the query and execution layers, which
  // are not built yet: "Not Implemented" until then.
  int search(const Endpoint* ep, const Principal* p, SearchHelper* h, DirectoryObject* cur,
             const DirNameEntry* filter, const char* attrs, DirectoryEnumeration* out) override;
  int execute(const Principal* p, DirectoryObject* obj, const char* op, Any** args,
              FutureResult* fr) override;
  int getAttributes(const Principal* p, DirectoryObject* obj, Attributes*& out) override;
  int getAcl(const Principal* p, DirectoryObject* obj, Acl*& out) override;
  std::string toString() override;

 private:
  struct Node {
    NodeId parent;
    std::unique_ptr<DirNameEntry> entry;
    std::unique_ptr<Attributes> attrs;
    std::unique_ptr<Acl> acl;
    std::vector<NodeId> children;
  };

  // With the tree's lock held.
  const Node* nodeLocked(const DirectoryObject* obj) const;
  NodeId childNamed(const Node& parent, const DirNameEntry& name) const;
  void removeLocked(NodeId node);

  const std::string _domain;
  const std::string _domainId;  // "D" + domain
  mutable std::shared_mutex _lock;
  std::map<NodeId, Node> _nodes;
  NodeId _nextId = 1;
};

}  // namespace tessary

#endif  // TESSARY_DIR_MEMORY_PROVIDER_H_
