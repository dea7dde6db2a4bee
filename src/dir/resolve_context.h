// ResolveContext: the state of one name resolution. It holds the session
// and the provider it is at (a held provider is never swept), the acting
// principal, a copy of the name, how many components are done, and the
// object reached so far.
#ifndef TESSARY_DIR_RESOLVE_CONTEXT_H_
#define TESSARY_DIR_RESOLVE_CONTEXT_H_

#include <memory>

#include "dir/directory_object.h"
#include "dir/endpoint.h"
#include "values/dir_name.h"

namespace tessary {

class Directory;
class DirectorySPI;
class Principal;

class ResolveContext {
 public:
  // Whether the context keeps a copy of the name or refers to the caller's,
  // which must then outlive it (a resolution on the caller's stack).
  enum class NameUse { kCopy, kBorrow };

  // Starts at the session's root provider and domain object, acting as p.
  ResolveContext(Directory* d, const DirName& name, std::shared_ptr<const Principal> p,
                 NameUse use = NameUse::kCopy);
  ~ResolveContext();
  ResolveContext(const ResolveContext&) = delete;
  ResolveContext& operator=(const ResolveContext&) = delete;

  // Moves to another provider: holds it and lets go of the previous one.
  // Never a provider marked for deletion.
  void setSPI(DirectorySPI* spi);
  void setCurrent(std::unique_ptr<DirectoryObject> current) { _current = std::move(current); }
  void setEndpoint(std::unique_ptr<Endpoint> endpoint) { _endpoint = std::move(endpoint); }
  void advance() { ++_count; }

  Directory* directory() const { return _directory; }
  DirectorySPI* rootSpi() const { return _rootSpi; }
  const DirectoryObject& rootObject() const { return _rootObject; }
  DirectorySPI* spi() const { return _spi; }
  const Principal* principal() const { return _principal.get(); }
  const DirName& name() const { return *_name; }
  // After resolveForSearch: the component left unresolved, the search's
  // filter; none when the domain step used the name up.
  const DirNameEntry* searchFilter() const {
    return _count < _name->count() ? _name->get(_name->count() - 1) : nullptr;
  }
  int count() const { return _count; }
  DirectoryObject* current() const { return _current.get(); }
  const Endpoint* endpoint() const { return _endpoint.get(); }

 private:
  Directory* const _directory;  // holds a reference
  DirectorySPI* const _rootSpi;
  const DirectoryObject _rootObject;
  DirectorySPI* _spi = nullptr;  // held (its lock count raised)
  const std::shared_ptr<const Principal> _principal;
  std::unique_ptr<const DirName> _ownName;  // with kCopy
  const DirName* _name;
  int _count = 0;
  std::unique_ptr<DirectoryObject> _current;
  std::unique_ptr<Endpoint> _endpoint;
};

}  // namespace tessary

#endif  // TESSARY_DIR_RESOLVE_CONTEXT_H_
