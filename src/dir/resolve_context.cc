/*
 * Keeps one resolution's resources alive: the constructor takes a reference on the Directory and a
 * lock on its root provider, setSPI moves that lock between providers, and the destructor releases
 * both.
 */
#include "dir/resolve_context.h"

#include "dir/directory.h"
#include "dir/directory_spi.h"

namespace tessary {

ResolveContext::ResolveContext(Directory* d, const DirName& name,
                               std::shared_ptr<const Principal> p, NameUse use)
    : _directory(d), _rootSpi(d->rootProvider()), _rootObject(d->domainObject()),
      _principal(std::move(p)),
      _ownName(use == NameUse::kCopy ? std::make_unique<const DirName>(name) : nullptr),
      _name(_ownName ? _ownName.get() : &name) {
  _directory->ref();
  if (_rootSpi != nullptr) {
    _rootSpi->addLock();
    _spi = _rootSpi;
  }
}

ResolveContext::~ResolveContext() {
  if (_spi != nullptr) _spi->removeLock();
  _current.reset();
  _directory->unref();
}

void ResolveContext::setSPI(DirectorySPI* spi) {
  if (spi == _spi) return;
  // The new provider is locked before the old one is released, so some provider is always held.
  if (spi != nullptr) spi->addLock();
  if (_spi != nullptr) _spi->removeLock();
  _spi = spi;
}

}  // namespace tessary
