/*
 * Keeps a directory tree in a map of nodes keyed by id, guarded by a shared_mutex. `add`,
 * `remove`, `setAttributes` and `setOperation` lock it exclusively; the DirectorySPI reads lock it
 * shared. Node 0 is the root, created by the constructor. Other nodes get ids counting up from 1,
 * and each node lists its children's ids in the order they were added. Handles carry the domain id
 * and, except for the root, the node id as an Int64; every SPI call goes from handle through
 * `nodeOf` and `nodeLocked` to a Node. Results are handed out as copies.
 */
#include "dir/memory_provider.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/error_codes.h"
#include "dir/asset.h"
#include "dir/class_enumeration.h"
#include "dir/directory_enumeration.h"
#include "dir/directory_object.h"
#include "dir/domain_registry.h"
#include "dir/endpoint.h"
#include "dir/future_result.h"
#include "dir/memory_records.h"
#include "dir/search_helper.h"
#include "mesg/object_types.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/value_types.h"
#include "values/dir_name_entry.h"

namespace tessary {
namespace {

template <class T>
T* cloneOf(const T* value) {
  // Null input gives null, and so does a nonzero `clone` code; callers turn a null result into
  // kErrSystemFailed.
  if (value == nullptr) return nullptr;
  Translatable* copy = nullptr;
  if (value->clone(nullptr, &copy) != 0) return nullptr;
  return static_cast<T*>(copy);
}

// The attributes a search row carries: those the helper asks for.
Attributes* selectedAttributes(const Attributes* attrs, const SearchHelper* h) {
  auto out = std::make_unique<Attributes>();
  // Absent attributes still give an empty list, so every row carries one.
  if (attrs == nullptr) return out.release();
  for (const Attributes::AttrList* a = attrs->head(); a != nullptr; a = a->next()) {
    // A null helper keeps every attribute; each kept value is copied together with its hint.
    if (h != nullptr && !h->shouldAddAttribute(a->name())) continue;
    out->appendAttribute(a->name(), a->value() != nullptr ? new Any(*a->value()) : nullptr,
                         a->hint());
  }
  return out.release();
}

}  // namespace

MemoryProvider::MemoryProvider(std::string domain)
    : _domain(std::move(domain)), _domainId("D" + _domain) {
  // The root has no parent, entry, attributes or ACL. It never appears in any `children` list, so
  // code that dereferences a child's entry never meets this null one.
  _nodes.emplace(kRoot, Node{kNoNode, nullptr, nullptr, nullptr, {}});
  DomainRegistry::registerProvider(_domain, this);
}

MemoryProvider::~MemoryProvider() { DomainRegistry::unregisterProvider(this); }

// This is a linear scan. `add` keeps names unique among siblings, so at most one child matches.
MemoryProvider::NodeId MemoryProvider::childNamed(const Node& parent,
                                                  const DirNameEntry& name) const {
  for (NodeId child : parent.children) {
    const Node& c = _nodes.at(child);
    if (name == *c.entry) return child;
  }
  return kNoNode;
}

MemoryProvider::NodeId MemoryProvider::add(NodeId parent, DirNameEntry* entry, Attributes* attrs,
                                           Acl* acl) {
  // Ownership is taken before any check, so the inputs are freed on every rejection path.
  std::unique_ptr<DirNameEntry> e(entry);
  std::unique_ptr<Attributes> a(attrs);
  std::unique_ptr<Acl> l(acl);
  std::unique_lock hold(_lock);
  auto found = _nodes.find(parent);
  // For example, adding "host:name=web1" twice under the same parent gives a new id the first time
  // and kNoNode the second.
  if (!e || found == _nodes.end() || childNamed(found->second, *e) != kNoNode) return kNoNode;
  // Ids are never reused; after a removal, numbering continues from the last id.
  const NodeId id = _nextId++;
  found->second.children.push_back(id);
  _nodes.emplace(id, Node{parent, std::move(e), std::move(a), std::move(l), {}});
  return id;
}

void MemoryProvider::removeLocked(NodeId node) {
  auto found = _nodes.find(node);
  if (found == _nodes.end()) return;
  // Descendants are erased depth-first before the node itself; their own `children` lists need no
  // update because all of them go.
  for (NodeId child : std::vector<NodeId>(found->second.children)) removeLocked(child);
  _nodes.erase(node);
}

int MemoryProvider::remove(NodeId node) {
  std::unique_lock hold(_lock);
  auto found = _nodes.find(node);
  // The root cannot be removed.
  if (node == kRoot || found == _nodes.end()) return kErrObjectNotFound;
  auto parent = _nodes.find(found->second.parent);
  // The node is unlinked from its parent's list before its subtree is erased.
  if (parent != _nodes.end()) std::erase(parent->second.children, node);
  removeLocked(node);
  return 0;
}

int MemoryProvider::setAttributes(NodeId node, Attributes* attrs) {
  std::unique_ptr<Attributes> a(attrs);
  std::unique_lock hold(_lock);
  auto found = _nodes.find(node);
  if (found == _nodes.end()) return kErrObjectNotFound;
  // The whole set is replaced. A null set makes `getAttributes` answer an empty list.
  found->second.attrs = std::move(a);
  return 0;
}

std::unique_ptr<DirectoryObject> MemoryProvider::objectFor(NodeId node) const {
  // The root is the domain itself: no id.
  if (node == kRoot) return std::make_unique<DirectoryObject>(_domainId.c_str(), nullptr);
  return std::make_unique<DirectoryObject>(_domainId.c_str(),
                                           new Any(static_cast<long long>(node)));
}

MemoryProvider::NodeId MemoryProvider::nodeOf(const DirectoryObject* obj) const {
  if (obj == nullptr) return kNoNode;
  const Any* id = obj->id();
  // Any handle without an id maps to the root, including one made by another provider.
  if (id == nullptr) return kRoot;  // the domain root, however it was reached
  if (id->getType() != kAnyInt64) return kNoNode;
  const long long node = id->getInt64();
  // An Int64 of 0 or below gives kNoNode, so the root is reached only through a handle with no id.
  return node > 0 ? node : kNoNode;
}

const MemoryProvider::Node* MemoryProvider::nodeLocked(const DirectoryObject* obj) const {
  // kNoNode is never a key, so an unknown handle yields null.
  auto found = _nodes.find(nodeOf(obj));
  return found == _nodes.end() ? nullptr : &found->second;
}

size_t MemoryProvider::size() const {
  std::shared_lock hold(_lock);
  return _nodes.size();
}

int MemoryProvider::resolve(const Endpoint*, const Principal*, DirectoryObject* cur,
                            const DirNameEntry* e, DirectoryObject*& out) {
  out = nullptr;
  if (e == nullptr) return kErrObjectNotFound;
  NodeId child;
  {
    // The lock covers only the lookup; `objectFor` reads `_domainId` and no tree state.
    std::shared_lock hold(_lock);
    const Node* parent = nodeLocked(cur);
    if (parent == nullptr) return kErrObjectNotFound;
    child = childNamed(*parent, *e);
  }
  if (child == kNoNode) return kErrObjectNotFound;
  out = objectFor(child).release();
  return 0;
}

int MemoryProvider::search(const Endpoint*, const Principal*, SearchHelper* h,
                           DirectoryObject* cur, const DirNameEntry*, const char*,
                           DirectoryEnumeration* out) {
  std::shared_lock hold(_lock);
  const Node* parent = nodeLocked(cur);
  if (parent == nullptr) return kErrObjectNotFound;
  for (NodeId id : parent->children) {
    const Node& child = _nodes.at(id);
    // The helper alone decides which children match, by class and then by entry and attributes.
    if (h != nullptr && (!h->classMatches(child.entry->getClassName()) ||
                         !h->attributesMatch(child.entry.get(), child.attrs.get())))
      continue;
    out->append(new DirNameEntry(*child.entry), selectedAttributes(child.attrs.get(), h),
                child.acl ? new Acl(*child.acl) : nullptr);
  }
  return 0;
}

int MemoryProvider::list(const Principal*, DirectoryObject* obj, ClassEnumeration* out) {
  std::shared_lock hold(_lock);
  const Node* node = nodeLocked(obj);
  if (node == nullptr) return kErrObjectNotFound;
  // Each class once, in the order its first child was added.
  std::vector<std::string_view> seen;
  for (NodeId id : node->children) {
    const char* cls = _nodes.at(id).entry->getClassName();
    // For example, children of classes host, ou and host give "host" and then "ou".
    if (cls == nullptr || std::find(seen.begin(), seen.end(), cls) != seen.end()) continue;
    seen.emplace_back(cls);
    out->append(cls);
  }
  return 0;
}

void MemoryProvider::setOperation(const std::string& name, Operation op) {
  std::unique_lock hold(_lock);
  _operations[name] = std::move(op);
}

int MemoryProvider::execute(const Principal* p, DirectoryObject* obj, const char* op,
                            Any** args, FutureResult* fr) {
  if (op == nullptr || fr == nullptr) return kErrIllegalArgument;
  Operation handler;
  Translatable* record = nullptr;
  int recordType = 0;
  NodeId id;
  {
    std::shared_lock hold(_lock);
    const Node* node = nodeLocked(obj);
    if (node == nullptr) return kErrObjectNotFound;
    // The id is captured under the lock so the handler can receive it after the lock is released.
    id = nodeOf(obj);
    const char* cls = node->entry->getClassName();
    const std::string_view operation(op);
    // The built-in answers apply only to a node of the matching class; for instance, "getAsset" on
    // any other node falls through to the host's handlers.
    if (operation == "getAsset" && cls != nullptr && std::strcmp(cls, "asset") == 0) {
      record = assetFromNode(*node->entry, node->attrs.get()).release();
      recordType = OBJ_ASSET_ID;
    } else if (operation == "getEndpointData" && cls != nullptr &&
               std::strcmp(cls, "endpoint") == 0) {
      record = endpointFromNode(*node->entry, node->attrs.get()).release();
      recordType = OBJ_ENDPOINT_ID;
    } else if (auto found = _operations.find(operation); found != _operations.end()) {
      // The handler is copied out so it runs after the lock is released, and a concurrent
      // `setOperation` does not affect this call.
      handler = found->second;
    } else {
      return kErrNotImplemented;
    }
  }
  if (record != nullptr) {
    // The record is wrapped with its type id and completes `fr` before the call returns.
    fr->completeWith(new Any(recordType, record));
    return 0;
  }
  return handler(p, id, args, fr);
}

int MemoryProvider::getAttributes(const Principal*, DirectoryObject* obj, Attributes*& out) {
  out = nullptr;
  std::shared_lock hold(_lock);
  const Node* node = nodeLocked(obj);
  if (node == nullptr) return kErrObjectNotFound;
  // A node without attributes answers an empty list rather than an error.
  out = node->attrs ? cloneOf(node->attrs.get()) : new Attributes();
  return out != nullptr ? 0 : kErrSystemFailed;
}

int MemoryProvider::getAcl(const Principal*, DirectoryObject* obj, Acl*& out) {
  out = nullptr;
  std::shared_lock hold(_lock);
  const Node* node = nodeLocked(obj);
  if (node == nullptr) return kErrObjectNotFound;
  // A missing ACL returns the same code as a missing node.
  if (!node->acl) return kErrObjectNotFound;
  out = cloneOf(node->acl.get());
  return out != nullptr ? 0 : kErrSystemFailed;
}

std::string MemoryProvider::toString() { return "memory SPI " + _domain; }

}  // namespace tessary
