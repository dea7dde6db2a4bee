#include "dir/host_directory.h"

#include <algorithm>
#include <cstdlib>

#include "core/error_codes.h"
#include "dir/directory.h"
#include "dir/memory_provider.h"
#include "dir/resolve_context.h"
#include "dir/session_text.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"

namespace tessary {

HostDirectory::HostDirectory(const char* domain)
    : _tree(std::make_unique<MemoryProvider>(domain != nullptr ? domain : "")) {
  int err = 0;
  _session = Directory::startServerDirectoryService(_tree.get(), nullptr, nullptr, nullptr, &err);
}

HostDirectory::~HostDirectory() { Directory::dispose(_session); }

int HostDirectory::add(const char* parent, const char* entry, const AttributeList& attributes) {
  MemoryProvider::NodeId parentNode = MemoryProvider::kRoot;
  if (parent != nullptr && *parent != '\0' && std::string(parent) != "/") {
    int err = 0;
    std::unique_ptr<DirName> name(DirName::createFromString(parent, &err));
    if (!name) return err;
    ResolveContext ctx(_session, *name, _session->findPrincipal(),
                       ResolveContext::NameUse::kBorrow);
    if (int code = _session->resolveToObject(&ctx)) return code;
    parentNode = _tree->nodeOf(ctx.current());
  }
  int err = 0;
  DirNameEntry* e = DirNameEntry::createFromString(entry != nullptr ? entry : "", &err);
  if (e == nullptr) return err != 0 ? err : kErrIllegalArgument;
  auto* attrs = new Attributes();
  for (const auto& [key, value] : attributes) attrs->setAttribute(key.c_str(), value.c_str(), 0);
  return _tree->add(parentNode, e, attrs, nullptr) == MemoryProvider::kNoNode ? kErrAlreadyExists
                                                                              : 0;
}

std::string HostDirectory::attributesOf(const char* name, int* err) {
  return attributesText(_session, name, err);
}

std::vector<std::string> HostDirectory::search(const char* name, int* err) {
  return searchText(_session, name, err);
}

}  // namespace tessary
