/*
 * Lets a host program build and query an in-process directory tree using plain text. The
 * constructor creates a MemoryProvider for the domain (null becomes "") and starts a server
 * session over it. The destructor disposes the session first; `_tree` is a member, so it is
 * destroyed after the destructor body, and the provider therefore outlives the session. `add`
 * resolves the parent through the session but inserts directly into the provider. `attributesOf`
 * and `search` go only through the session and turn its results into text.
 */
#include "dir/host_directory.h"

#include <algorithm>
#include <cstdlib>

#include "core/error_codes.h"
#include "dir/directory.h"
#include "dir/directory_enumeration.h"
#include "dir/memory_provider.h"
#include "dir/resolve_context.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"
#include "values/string_builder.h"

namespace tessary {

HostDirectory::HostDirectory(const char* domain)
    : _tree(std::make_unique<MemoryProvider>(domain != nullptr ? domain : "")) {
  int err = 0;
  _session = Directory::startServerDirectoryService(_tree.get(), nullptr, nullptr, nullptr, &err);
}

HostDirectory::~HostDirectory() { Directory::dispose(_session); }

int HostDirectory::add(const char* parent, const char* entry, const AttributeList& attributes) {
  MemoryProvider::NodeId parentNode = MemoryProvider::kRoot;
  // Null, "" and "/" all mean the root and skip resolution; any other text is parsed as a DirName
  // and resolved through the session.
  if (parent != nullptr && *parent != '\0' && std::string(parent) != "/") {
    int err = 0;
    std::unique_ptr<DirName> name(DirName::createFromString(parent, &err));
    if (!name) return err;
    ResolveContext ctx(_session, *name, _session->findPrincipal(),
                       ResolveContext::NameUse::kBorrow);
    if (int code = _session->resolveToObject(&ctx)) return code;
    // `nodeOf` maps the resolved handle back to a provider node id; a handle that carries no id
    // maps to kRoot.
    parentNode = _tree->nodeOf(ctx.current());
  }
  int err = 0;
  DirNameEntry* e = DirNameEntry::createFromString(entry != nullptr ? entry : "", &err);
  // A failed parse that leaves `err` at 0 still returns kErrIllegalArgument, so a missing entry
  // never yields 0.
  if (e == nullptr) return err != 0 ? err : kErrIllegalArgument;
  // The provider's `add` takes ownership of the entry and of these attributes, including when it
  // rejects them.
  auto* attrs = new Attributes();
  for (const auto& [key, value] : attributes) attrs->setAttribute(key.c_str(), value.c_str(), 0);
  return _tree->add(parentNode, e, attrs, nullptr) == MemoryProvider::kNoNode ? kErrAlreadyExists
                                                                              : 0;
}

std::string HostDirectory::attributesOf(const char* name, int* err) {
  int code = 0;
  std::unique_ptr<DirName> parsed(DirName::createFromString(name != nullptr ? name : "", &code));
  std::unique_ptr<Attributes> attrs;
  if (parsed) attrs.reset(_session->getAttributes(*parsed, &code));
  // `*err` is written before the empty-result check, so it holds the parse or lookup code for both
  // outcomes.
  if (err != nullptr) *err = code;
  if (!attrs) return "";
  std::vector<std::string> items;
  for (const Attributes::AttrList* a = attrs->head(); a != nullptr; a = a->next()) {
    std::string value;
    // A text value is used as is; any other value is rendered by `toString`, whose buffer is
    // released here with `std::free`.
    if (a->value() != nullptr && a->value()->getText() != nullptr) {
      value = a->value()->getText();  // a string as it is, unquoted
    } else if (a->value() != nullptr) {
      char* text = a->value()->toString(nullptr);
      if (text != nullptr) value = text;
      std::free(text);
    }
    items.push_back(std::string(a->name()) + "=" + value);
  }
  // Sorting the joined strings orders them by attribute name; for example "os=Linux" and
  // "arch=x86" become "arch=x86, os=Linux".
  std::sort(items.begin(), items.end());
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::vector<std::string> HostDirectory::search(const char* name, int* err) {
  int code = 0;
  std::unique_ptr<DirName> parsed(DirName::createFromString(name != nullptr ? name : "", &code));
  std::unique_ptr<DirectoryEnumeration> rows;
  if (parsed) rows.reset(_session->search(*parsed, nullptr, &code));
  if (err != nullptr) *err = code;
  std::vector<std::string> found;
  if (!rows) return found;
  StringBuilder text;
  while (rows->next()) {
    if (rows->getName() == nullptr) continue;
    // One builder is reused for every row, so it is cleared first; the explicit length keeps the
    // whole text.
    text.clear();
    rows->getName()->appendText(text);
    found.emplace_back(text.get(), static_cast<size_t>(text.length()));
  }
  return found;
}

}  // namespace tessary
