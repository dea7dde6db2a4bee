// MemoryProvider: a provider whose tree lives in this process. Each node has
// a naming entry (its class and naming attributes, as a name component
// finds it), attributes and an ACL. It serves resolution, attributes and
// ACLs, searches, listings and operations (the asset and endpoint records
// resolution fetches, and operations a host adds); it is the embedded
// default for host programs, the fixture of the directory's tests and the
// tree a directory server serves.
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
#include <functional>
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
  // The children of `cur` the helper accepts, with the attributes it asks
  // for; they are copies, so the rows outlive later changes of the tree.
  int search(const Endpoint* ep, const Principal* p, SearchHelper* h, DirectoryObject* cur,
             const DirNameEntry* filter, const char* attrs, DirectoryEnumeration* out) override;
  // Runs `op` on a node: "getAsset" on an "asset" node and
  // "getEndpointData" on an "endpoint" node answer their record (see
  // memory_records.h); any other operation runs the handler set for it, or
  // answers 21. Completes `fr` before returning unless a handler keeps it
  // for later.
  int execute(const Principal* p, DirectoryObject* obj, const char* op, Any** args,
              FutureResult* fr) override;

  // A host's operation on this tree's nodes. The handler runs without the
  // tree's lock held (it may read or change the tree) and returns a
  // directory code; it completes `fr` now or later.
  using Operation = std::function<int(const Principal* p, NodeId node, Any** args,
                                      FutureResult* fr)>;
  void setOperation(const std::string& name, Operation op);
  int getAttributes(const Principal* p, DirectoryObject* obj, Attributes*& out) override;
  // Each class of the object's children once, in the order first added.
  int list(const Principal* p, DirectoryObject* obj, ClassEnumeration* out) override;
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
  std::map<std::string, Operation, std::less<>> _operations;  // guarded by _lock
};

}  // namespace tessary

#endif  // TESSARY_DIR_MEMORY_PROVIDER_H_
