// HostDirectory: a directory tree a host program keeps in its own process,
// served by an in-memory provider through a server session, behind a small
// interface of texts (names in their usual form, attributes as name=value).
//
//   tessary::HostDirectory dir("lab");
//   dir.add("", "ou:name=hosts", {});
//   dir.add("/ou:name=hosts", "host:name=web1", {{"os", "Linux"}});
//   int err;
//   std::string attrs = dir.attributesOf("/ou:name=hosts/host:name=web1", &err);
//   std::vector<std::string> found = dir.search("/ou:name=hosts/host:os=<Lin.*>", &err);
#ifndef TESSARY_DIR_HOST_DIRECTORY_H_
#define TESSARY_DIR_HOST_DIRECTORY_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/host_api.h"

namespace tessary {

class Directory;
class MemoryProvider;

class TES_HOST_API HostDirectory {
 public:
  using AttributeList = std::vector<std::pair<std::string, std::string>>;

  explicit HostDirectory(const char* domain);
  ~HostDirectory();
  HostDirectory(const HostDirectory&) = delete;
  HostDirectory& operator=(const HostDirectory&) = delete;

  // Adds the node named by `entry` ("class:attr=value,...") below the node
  // `parent` resolves to ("" or "/" for the root), with string attributes.
  // 0 or a directory code (15: no such parent; 33: the name is taken;
  // 1-8: a malformed text).
  int add(const char* parent, const char* entry, const AttributeList& attributes);
  // The attributes of the node `name` resolves to, "name=value" joined by
  // ", " in name order; "" with *err set when the name does not resolve.
  std::string attributesOf(const char* name, int* err);
  // The children a search name finds ("parent/filter", as in
  // "/ou:name=hosts/host:os=<Lin.*>"), each as its name component's text,
  // in the order they were added; empty with *err set on failure.
  std::vector<std::string> search(const char* name, int* err);

 private:
  std::unique_ptr<MemoryProvider> _tree;
  Directory* _session;
};

}  // namespace tessary

#endif  // TESSARY_DIR_HOST_DIRECTORY_H_
